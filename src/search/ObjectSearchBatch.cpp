#include "search/ObjectSearchBatch.h"

#include "search/KindFlags.h"
#include "search/SqlLabel.h"
#include "search/TypeLabels.h"

namespace search {

using namespace Qt::StringLiterals;

namespace {

QString L(const QString &label)
{
    return SqlLabel(label);
}

bool allDatabases(ObjectBatchVariant variant)
{
    return variant == ObjectBatchVariant::AllDatabases;
}

// The dates the batch admits: created within [@df, @dt + 1 day]; no date counts as @dt. The last
// day datetime holds has no day after it (dateadd would overflow and fail the search), so there
// the bound is that day's last moment.
QString dateFilter(const QString &column)
{
    return u"isnull("_s + column +
           u", @dt) between @df and case when @dt < '99991231' then dateadd(day, 1, @dt)"_s
           u" else '9999-12-31T23:59:59.997' end"_s;
}

// A time of day stored as the number hhmmss, written hh:mm:ss.
QString timeOfDay(const QString &column)
{
    return u"stuff(stuff(right('000000' + convert(varchar(6), "_s + column +
           u"), 6), 5, 0, ':'), 3, 0, ':')"_s;
}

// A duration stored as the number hhhmmss, written hhh:mm:ss.
QString duration(const QString &column)
{
    return u"stuff(stuff(right('0000000' + convert(varchar(7), "_s + column +
           u"), 7), 6, 0, ':'), 4, 0, ':')"_s;
}

// A source text as the LIKE test sees it. The search box gives LF line breaks, while sources saved
// from Windows clients hold CR LF: a pattern that spans lines is compared with the text's CR LF
// made LF, so it finds the text either way. Single-line patterns compare the text as stored.
QString searchedText(const QString &text)
{
    return u"case when charindex(char(10), @fstr) > 0 then replace("_s + text +
           u", char(13) + char(10), char(10)) else "_s + text + u" end"_s;
}

// The object's whole source: its syscomments chunks joined (one blank between them) and
// XML-escaped by "for xml", so a carriage return reads "&#x0D;" and "<" reads "&lt;".
const QString objectSource =
    u"(select sc2.text as 'data()' from syscomments sc2 where sc2.id = so.id for xml path(''))"_s;

// The description header: the text after the first "Description:" up to the next "--". Without a
// "--" after it the rest of the source is taken (a negative substring length would fail the
// whole search).
QStringList descriptionLines()
{
    const QString at = u"charindex('Description:', "_s + objectSource + u")"_s;
    return {
        u"  case when "_s + at + u" > 0 then"_s,
        u"    replace(replace(ltrim(convert(nvarchar(100), substring("_s + objectSource + u", "_s + at +
            u" + 12,"_s,
        u"      charindex('--', "_s + objectSource + u" + '--', "_s + at + u") - "_s + at + u" - 12))),"_s,
        u"      '&#x0D;', ''), '&lt;Description,,&gt;', '')"_s,
        u"  else null end Description"_s,
    };
}

QStringList columnListLines(ObjectBatchVariant variant)
{
    const QString precision = allDatabases(variant) ? u"' ' + "_s + L(u"Точность:"_s) : L(u" Точность: "_s);
    const QString defaultValue =
        allDatabases(variant) ? L(u"Значение по умолчанию:"_s) : L(u"Значение по умолчанию: "_s);
    return {
        u"    stuff((select char(10) + c.COLUMN_NAME + ' ' + c.DATA_TYPE"_s,
        u"      + case when c.DATA_TYPE like '%varchar' then '(' + convert(varchar, isnull(c.CHARACTER_MAXIMUM_LENGTH, 0)) + ') '"_s,
        u"          + isnull(c.CHARACTER_SET_NAME, '') + ' ' + isnull(c.COLLATION_NAME, '')"_s,
        u"        else isnull("_s + precision + u" + convert(varchar(4), c.NUMERIC_PRECISION), '') end"_s,
        u"      + ' ' + isnull("_s + defaultValue + u" + convert(nvarchar(4000), c.COLUMN_DEFAULT), '')"_s,
        u"      + ' ' + "_s + L(u"Обязательное поле: "_s) +
            u" + case when isnull(c.IS_NULLABLE, 'NO') = 'YES' then "_s + L(u"Нет"_s) + u" else "_s +
            L(u"Да"_s) + u" end"_s,
        u"      from INFORMATION_SCHEMA.COLUMNS c where c.TABLE_NAME = so.name for xml path('')), 1, 1, '')"_s,
    };
}

QString typeLabelCase()
{
    QString text = u"  case so.xtype"_s;
    for (const ObjectTypeLabel &type : ObjectTypeLabels())
        text += u" when '"_s + type.code + u"' then "_s + L(type.label);
    return text + u" else so.xtype end xt,"_s;
}

QString kindFilter()
{
    static const QList<std::pair<QString, QString>> pairs = {
        {u"TR"_s, u"tr"_s},  {u"U"_s, u"u"_s},   {u"P"_s, u"p"_s},   {u"FN"_s, u"fn"_s},
        {u"IF"_s, u"ifn"_s}, {u"TF"_s, u"tf"_s}, {u"V"_s, u"v"_s},   {u"C"_s, u"c"_s},
        {u"D"_s, u"d"_s},    {u"PK"_s, u"pk"_s}, {u"FK"_s, u"fk"_s}, {u"F"_s, u"f"_s},
        {u"UQ"_s, u"uq"_s},  {u"IT"_s, u"it"_s}, {u"SQ"_s, u"sq"_s}, {u"S"_s, u"s"_s},
    };
    QStringList tests;
    for (const auto &[code, flag] : pairs)
        tests << u"(so.xtype = '"_s + code + u"' and @"_s + flag + u" = 1)"_s;
    return u"  and (@all = 1 or "_s + tests.join(u" or "_s) + u")"_s;
}

} // namespace

namespace ObjectSearchBatch {

QStringList DeclarationLines(ObjectBatchVariant variant)
{
    QStringList lines = {
        u"declare @fstr nvarchar(max) = :fstr"_s,
        u"declare @db sysname = :db"_s,
        u"declare @wf int = :wf"_s,
        u"declare @all bit = :all"_s,
    };
    QStringList flags;
    for (const KindFlag &flag : KindFlags())
        flags << flag.parameter;
    if (allDatabases(variant)) {
        // The all-databases batch declares the index flag after the column flag.
        flags.removeOne(u"idx"_s);
        flags.insert(flags.indexOf(u"fld"_s) + 1, u"idx"_s);
    }
    for (const QString &flag : flags)
        lines << u"declare @"_s + flag + u" bit = :"_s + flag;
    lines << u"declare @df datetime = :df"_s << u"declare @dt datetime = :dt"_s;
    return lines;
}

QStringList RoleTableLines()
{
    return {
        u"if object_id('tempdb..#f') is not null drop table #f"_s,
        u"create table #f (Rolename sysname, Roleid int, isAppRole bit)"_s,
        u"insert into #f exec('exec sp_helprole')"_s,
    };
}

QStringList ObjectsBranch(ObjectBatchVariant variant)
{
    const bool all = allDatabases(variant);
    QStringList lines;
    lines << u"select distinct @db db,"_s;
    lines << (all ? u"  so.crdate crdate,"_s : u"  convert(varchar, so.crdate, 104) crdate,"_s);
    lines << typeLabelCase();
    lines << u"  so.name xn, tr.name parent_table,"_s;
    lines << u"  case when so.xtype = 'U' then max(itbl.rows) else null end rows,"_s;
    if (all) {
        lines << u"  convert(nvarchar(4000), case when so.xtype = 'U' then"_s;
        lines << columnListLines(variant);
        lines << u"  else sc.text end) main_text,"_s;
    } else {
        // Other objects get an empty text, not NULL: selecting their row loads the source.
        lines << u"  case when so.xtype = 'U' then"_s;
        lines << columnListLines(variant);
        lines << u"  else '' end main_text,"_s;
    }
    lines << descriptionLines();
    lines.last() += u","_s;
    lines << u"  schema_name(so.uid) sch"_s;
    lines << u"from syscomments sc right join sysobjects so on sc.id = so.id"_s;
    lines << u"  left join sysobjects tr on so.parent_obj = tr.id"_s;
    lines << u"  left join sysindexes itbl on so.id = itbl.id"_s;
    // A chunk of syscomments holds at most 4000 characters, so a text split over two chunks is
    // found only in the object's whole definition.
    const QString chunkTest = searchedText(u"sc.text"_s) + u" like @fstr"_s;
    const QString definitionTest = searchedText(u"OBJECT_DEFINITION(so.id)"_s) + u" like @fstr"_s;
    if (all) {
        // Here every joined chunk is a row of its own: an object found by its text keeps the
        // chunks that hold the text, or, when only the whole definition does, its first chunk.
        lines << u"where (((("_s + chunkTest + u")"_s;
        lines << u"    or ("_s + definitionTest;
        lines << u"      and not exists (select * from syscomments sc3 where sc3.id = so.id and "_s +
                     searchedText(u"sc3.text"_s) + u" like @fstr)"_s;
        lines << u"      and not exists (select * from syscomments sc4 where sc4.id = so.id"_s
                 u" and (sc4.number < sc.number or (sc4.number = sc.number and sc4.colid < sc.colid)))))"_s;
        lines << u"  and @wf <> 1) or (so.name like @fstr and @wf <> 2))"_s;
    } else {
        lines << u"where ((("_s + chunkTest + u" or "_s + definitionTest +
                     u") and @wf <> 1)"_s
                     u" or (so.name like @fstr and @wf <> 2))"_s;
    }
    lines << kindFilter();
    lines << u"  and "_s + dateFilter(u"so.crdate"_s);
    lines << (all ? u"group by so.xtype, so.crdate, so.name, so.id, so.uid, tr.name, sc.text"_s
                  : u"group by so.xtype, so.crdate, so.name, so.id, so.uid, tr.name"_s);
    return lines;
}

QStringList ColumnMainTextLines()
{
    return {
        u"  "_s + L(u"Тип данных: "_s) + u" + DATA_TYPE"_s,
        u"  + case when DATA_TYPE = 'varchar' then '(' + convert(varchar, isnull(CHARACTER_MAXIMUM_LENGTH, 0)) + ')'"_s,
        u"      + char(13) + "_s + L(u"Кодовая страница: "_s) + u" + isnull(CHARACTER_SET_NAME, '')"_s,
        u"      + char(13) + "_s + L(u"Набор символов: "_s) + u" + isnull(COLLATION_NAME, '')"_s,
        u"    else isnull(char(13) + "_s + L(u"Точность: "_s) +
            u" + convert(varchar, NUMERIC_PRECISION), '') end"_s,
        u"  + char(13) + "_s + L(u"Значение по умолчанию: "_s) +
            u" + isnull(convert(nvarchar(4000), COLUMN_DEFAULT), '')"_s,
        u"  + char(13) + "_s + L(u"Обязательное поле: "_s) +
            u" + case when isnull(IS_NULLABLE, 'NO') = 'YES' then "_s + L(u"Нет"_s) + u" else "_s +
            L(u"Да"_s) + u" end"_s,
    };
}

QString ColumnTypeText()
{
    return u"DATA_TYPE + case when DATA_TYPE like '%char' then '(' + convert(varchar(5), CHARACTER_MAXIMUM_LENGTH) + ')' else '' end"_s;
}

QStringList ColumnsBranch()
{
    QStringList lines = {u"select TABLE_CATALOG, null, "_s + L(TypeLabel::Column) +
                         u", COLUMN_NAME, TABLE_NAME, null,"_s};
    lines << ColumnMainTextLines();
    lines.last() += u","_s;
    lines << u"  "_s + ColumnTypeText() + u", TABLE_SCHEMA"_s;
    lines << u"from INFORMATION_SCHEMA.COLUMNS"_s;
    lines << u"where COLUMN_NAME like @fstr and @wf <> 2 and (@all = 1 or @fld = 1)"_s;
    return lines;
}

QStringList LoginsBranch(ObjectBatchVariant variant)
{
    const bool all = allDatabases(variant);
    QStringList lines = {
        all ? u"select @db, sp.create_date, "_s + L(TypeLabel::Login) + u", sp.name, null, null,"_s
            : u"select @db, convert(varchar, sp.create_date, 104), "_s + L(TypeLabel::Login) +
                  u", sp.name, null, null,"_s,
        u"  isnull("_s + L(u"Идентификатор участника: "_s) +
            u" + convert(varchar, sp.principal_id) + char(13), '')"_s,
        u"  + isnull("_s + L(u"Язык: "_s) + u" + sp.default_language_name + char(13), '')"_s,
        u"  + case when isnull(sp.[is_disabled], 0) = 1 then "_s + L(u"Статус: неактивен"_s) + u" else "_s +
            L(u"Статус: активен"_s) + u" end + char(13)"_s,
        u"  + isnull("_s + L(u"Изменён: "_s) + u" + convert(varchar, sp.modify_date, 104) + char(13), '')"_s,
        u"  + case when is_srvrolemember('sysadmin', sp.name) = 1 then "_s + L(u"Администратор"_s) +
            u" + char(13) else '' end"_s,
    };
    if (all) {
        lines
            << u"  + case when IS_ROLEMEMBER('db_owner', sp.name) = 1 then 'db_owner' + char(13) else '' end,"_s;
    } else {
        // A login that belongs to none of the roles gets no content at all (the role list is null).
        lines << u"  + char(13) + "_s + L(u"Роли:"_s);
        lines
            << u"  + (select f.Rolename + ', ' from #f f where IS_ROLEMEMBER(f.Rolename, sp.name) = 1 for xml path('')),"_s;
    }
    lines << u"  null, null"_s;
    lines << u"from master.sys.server_principals sp"_s;
    lines
        << u"where sp.name like @fstr and @wf <> 2 and sp.type_desc = 'SQL_LOGIN' and sp.default_database_name = @db"_s;
    lines << u"  and (@all = 1 or @login = 1) and "_s + dateFilter(u"sp.create_date"_s);
    return lines;
}

QStringList IndexesBranch()
{
    // K: the key and included columns of the index, each followed by ",", joined by blanks.
    const QString keys = u"(select c.name + ',' as 'data()' from sys.index_columns ic join sys.columns c"_s
                         u" on c.object_id = ic.object_id and c.column_id = ic.column_id"_s
                         u" where ic.object_id = i.id and ic.index_id = i.indid for xml path(''))"_s;
    auto piece = [](const QString &expression) { return u"isnull("_s + expression + u" + char(13), '')"_s; };
    auto pages = [](const QString &dataLabel, const QString &indexLabel, const QString &column) {
        return u"isnull(case when i.indid <= 1 then "_s + L(dataLabel) + u" else "_s + L(indexLabel) +
               u" end + convert(varchar(10), i."_s + column + u") + char(13), '')"_s;
    };
    return {
        u"select @db, null, "_s + L(TypeLabel::Index) + u", i.name, o.name, i.rowcnt,"_s,
        u"  "_s + piece(L(u"Статус: "_s) + u" + convert(varchar(10), i.status)"_s),
        u"  + "_s + piece(L(u"Количество ключей: "_s) + u" + convert(varchar(3), i.keycnt)"_s),
        u"  + "_s + piece(L(u"Поля: "_s) + u" + "_s + keys),
        u"  + "_s + piece(L(u"Минимальный размер строки: "_s) + u" + convert(varchar(5), i.minlen)"_s),
        u"  + "_s + piece(L(u"Максимальный размер строки: "_s) + u" + convert(varchar(5), i.xmaxlen)"_s),
        u"  + "_s + piece(L(u"Максимальный размер неконечных индексных строк: "_s) +
                          u" + convert(varchar(5), i.maxirow)"_s),
        u"  + "_s + piece(L(u"Тип индекса: "_s) + u" + case when i.indid = 1 then "_s +
                          L(u"Кластеризованный индекс"_s) + u" else "_s + L(u"Некластеризованный индекс"_s) +
                          u" end"_s),
        u"  + "_s + pages(u"Количество используемых страниц данных:"_s,
                          u"Число используемых страниц индекса: "_s, u"dpages"_s),
        u"  + "_s +
            pages(u"Зарезервированное число страниц, выделенных для всех индексов и табличных данных: "_s,
                  u"Число страниц, выделенных для индекса: "_s, u"reserved"_s),
        u"  + "_s + pages(u"Общее количество страниц, используемых для всех данных индекса и таблицы: "_s,
                          u"Число страниц, используемых для индекса: "_s, u"used"_s),
        u"  + "_s +
            piece(
                L(u"Общее количество вставленных, удаленных или обновленных строк, начиная с момента последнего обновления статистики для таблицы: "_s) +
                u" + convert(varchar(12), i.rowmodctr)"_s),
        u"  , convert(nvarchar(200), isnull("_s + L(u"Поля: "_s) + u" + "_s + keys + u", '')), schema_name(o.uid)"_s,
        u"from sysobjects o join sysindexes i on o.id = i.id"_s,
        u"where o.xtype = 'U' and i.indid > 0 and i.indid < 255 and INDEXPROPERTY(i.id, i.name, 'isStatistics') = 0"_s,
        u"  and i.name like @fstr and @wf <> 2 and (@all = 1 or @idx = 1)"_s,
    };
}

QStringList JobsBranch(ObjectBatchVariant variant)
{
    const QString separator = u" + '&#x14;'"_s;
    auto interval = [](const QString &column) {
        return u"convert(varchar(3), [sSCH].["_s + column + u"])"_s;
    };
    auto subday = [&](const QString &unitLabel) {
        return L(u"Выполняется каждые "_s) + u" + "_s + interval(u"freq_subday_interval"_s) + u" + "_s +
               L(unitLabel) + u" + "_s + timeOfDay(u"[sSCH].[active_start_time]"_s) + u" + "_s + L(u" & "_s) +
               u" + "_s + timeOfDay(u"[sSCH].[active_end_time]"_s);
    };
    const QString runDate = u"convert(datetime, convert(varchar(8), [h].[run_date]) + ' ' + "_s +
                            timeOfDay(u"[h].[run_time]"_s) + u")"_s;
    // next_run_date is 0 while the agent has not computed it yet: no date is shown then.
    const QString nextRun =
        u"case when [sJOBSCH].[next_run_date] > 0 then convert(varchar(10), convert(datetime, "_s
        u"convert(varchar(8), [sJOBSCH].[next_run_date])), 104) + ' ' + "_s +
        timeOfDay(u"[sJOBSCH].[next_run_time]"_s) + u" end"_s;
    QStringList lines = {
        (allDatabases(variant) ? u"select null, "_s : u"select @db, "_s) + u"[sJOB].[date_created], "_s +
            L(TypeLabel::Job) + u", [sJOB].[name], null, null,"_s,
        u"  "_s + L(u"Владелец: "_s) + u" + isnull([sDBP].[name], '')"_s + separator,
        u"  + "_s + L(u"Категория: "_s) + u" + isnull([sCAT].[name], '')"_s + separator,
        u"  + "_s + L(u"Шаг: "_s) +
            u" + isnull(convert(varchar(3), [sJSTP].[step_id]), '') + ' ' + isnull([sJSTP].[step_name], '')"_s +
            separator,
        u"  + "_s + L(u"Дата последнего изменения: "_s) +
            u" + convert(varchar, [sJOB].[date_modified], 104)"_s + separator,
        u"  + "_s + L(u"Включена: "_s) + u" + case [sJOB].[enabled] when 1 then "_s + L(u"да"_s) +
            u" when 0 then "_s + L(u"нет"_s) + u" end"_s + separator,
        u"  + "_s + L(u"Установлено расписание: "_s) +
            u" + case when [sJOBSCH].[schedule_id] is null then "_s + L(u"нет"_s) + u" else "_s + L(u"да"_s) +
            u" end"_s + separator,
        u"  + "_s + L(u"Тип расписания: "_s) + u" + case when [sSCH].[freq_type] = 64 then "_s +
            L(u"Запускается автоматически вместе с SQL Server Agent"_s) +
            u" when [sSCH].[freq_type] = 128 then "_s +
            L(u"Запускается при бездействии центрального процессора"_s) +
            u" when [sSCH].[freq_type] in (4, 8, 16, 32) then "_s + L(u"Повторяемая"_s) +
            u" when [sSCH].[freq_type] = 1 then "_s + L(u"Разовая"_s) + u" end"_s + separator,
        u"  + "_s + L(u"Частота повторения: "_s) + u" + case [sSCH].[freq_type] when 1 then "_s +
            L(u"Разовая"_s) + u" when 4 then "_s + L(u"Ежедневная"_s) + u" when 8 then "_s +
            L(u"Еженедельная"_s) + u" when 16 then "_s + L(u"Ежемесячная"_s) + u" when 32 then "_s +
            L(u"Ежемесячная - Относительно интервала частоты"_s) + u" when 64 then "_s +
            L(u"Запускается автоматически вместе с SQL Server Agent"_s) + u" when 128 then "_s +
            L(u"Запускается при бездействии центрального процессора"_s) + u" end"_s + separator,
        u"  + "_s + L(u"График выполнения: "_s) + u" + case [sSCH].[freq_type]"_s,
        u"    when 4 then "_s + L(u"Выполняется каждые "_s) + u" + "_s + interval(u"freq_interval"_s) +
            u" + "_s + L(u" дней "_s),
        u"    when 8 then "_s + L(u"Выполняется каждые "_s) + u" + "_s +
            interval(u"freq_recurrence_factor"_s) + u" + "_s + L(u" недель в "_s),
        u"      + case when [sSCH].[freq_interval] & 1 = 1 then "_s + L(u"Вс"_s) + u" else '' end"_s,
        u"      + case when [sSCH].[freq_interval] & 2 = 2 then "_s + L(u", Пн"_s) + u" else '' end"_s,
        u"      + case when [sSCH].[freq_interval] & 4 = 4 then "_s + L(u", Вт"_s) + u" else '' end"_s,
        u"      + case when [sSCH].[freq_interval] & 8 = 8 then "_s + L(u", Ср"_s) + u" else '' end"_s,
        u"      + case when [sSCH].[freq_interval] & 16 = 16 then "_s + L(u", Чт"_s) + u" else '' end"_s,
        u"      + case when [sSCH].[freq_interval] & 32 = 32 then "_s + L(u", Пт"_s) + u" else '' end"_s,
        u"      + case when [sSCH].[freq_interval] & 64 = 64 then "_s + L(u", Сб"_s) + u" else '' end"_s,
        u"    when 16 then "_s + L(u"Выполняется в день "_s) + u" + "_s + interval(u"freq_interval"_s) +
            u" + "_s + L(u" из каждых "_s) + u" + "_s + interval(u"freq_recurrence_factor"_s) + u" + "_s +
            L(u" месяцев"_s),
        u"    when 32 then "_s + L(u"Выполняется "_s) +
            u" + case [sSCH].[freq_relative_interval] when 1 then "_s + L(u"первым"_s) + u" when 2 then "_s +
            L(u"вторым"_s) + u" when 4 then "_s + L(u"третьим"_s) + u" when 8 then "_s + L(u"четвертым"_s) +
            u" when 16 then "_s + L(u"последним"_s) + u" end + ' '"_s,
        u"      + case [sSCH].[freq_interval] when 1 then "_s + L(u"вс"_s) + u" when 2 then "_s + L(u"пн"_s) +
            u" when 3 then "_s + L(u"вт"_s) + u" when 4 then "_s + L(u"ср"_s) + u" when 5 then "_s +
            L(u"чт"_s) + u" when 6 then "_s + L(u"пт"_s) + u" when 7 then "_s + L(u"сб"_s) +
            u" when 8 then "_s + L(u"день"_s) + u" when 9 then "_s + L(u"день недели"_s) +
            u" when 10 then "_s + L(u"выходной день"_s) + u" end"_s,
        u"      + "_s + L(u" каждые "_s) + u" + "_s + interval(u"freq_recurrence_factor"_s) + u" + "_s +
            L(u" месяцев"_s),
        u"    end"_s,
        u"  + case [sSCH].[freq_subday_type] when 1 then "_s + L(u"Выполняется однократно в "_s) + u" + "_s +
            timeOfDay(u"[sSCH].[active_start_time]"_s),
        u"    when 2 then "_s + subday(u" секунд в интервале "_s),
        u"    when 4 then "_s + subday(u" минут в интервале "_s),
        u"    when 8 then "_s + subday(u" часов в интервале "_s),
        u"    end"_s + separator,
        u"  + "_s + L(u"Расписание задач: "_s) + u" + isnull([sSCH].[name], '')"_s + separator,
        u"  + "_s + L(u"Последний запуск и его результат:"_s) + u" + isnull(convert(varchar(10), "_s +
            runDate + u", 104), '')"_s,
        u"    + isnull(case [sJSTP].[last_run_outcome] when 0 then "_s + L(u" Не успешно"_s) +
            u" when 1 then "_s + L(u" Успешно"_s) + u" when 2 then "_s + L(u" Повторная попытка"_s) +
            u" when 3 then "_s + L(u" Отменен"_s) + u" when 5 then "_s + L(u" Неизвестно"_s) +
            u" end, '')"_s + separator,
        u"  + "_s + L(u"Длительность последнего запуска: "_s) + u" + isnull("_s +
            duration(u"[sJSTP].[last_run_duration]"_s) + u", '')"_s + separator,
        u"  + "_s + L(u"Максимальная длительность: "_s) + u" + isnull("_s +
            duration(u"[l].[run_duration]"_s) + u", '')"_s + separator,
        u"  + "_s + L(u"Следующий запуск: "_s) + u" + isnull("_s + nextRun + u", '')"_s + separator,
        u"  + "_s + L(u"Критерий удаления: "_s) + u" + case [sJOB].[delete_level] when 0 then "_s +
            L(u"Не удалять"_s) + u" when 1 then "_s + L(u"Удалить при успешном выполнении"_s) +
            u" when 2 then "_s + L(u"Удалить при неудаче"_s) + u" when 3 then "_s +
            L(u"Удалить по завершению"_s) + u" end"_s + separator,
        u"  + "_s + L(u"Сервер: "_s) + u" + isnull([sSVR].[name], '')"_s + separator,
        u"  + "_s + L(u"Подсистема: "_s) + u" + isnull([sJSTP].[subsystem], '')"_s + separator,
        u"  + "_s + L(u"Команды:"_s) + separator + u" + isnull([sJSTP].[command], '')"_s + separator,
        u"  + "_s + L(u"Сообщение: "_s) + u" + isnull([h].[message], ''),"_s,
        u"  [sJOB].[description], null"_s,
        u"from [msdb].[dbo].[sysjobs] as [sJOB]"_s,
        u"  left join [msdb].[sys].[servers] as [sSVR] on [sJOB].[originating_server_id] = [sSVR].[server_id]"_s,
        u"  left join [msdb].[dbo].[syscategories] as [sCAT] on [sJOB].[category_id] = [sCAT].[category_id]"_s,
        u"  left join [msdb].[dbo].[sysjobsteps] as [sJSTP] on [sJOB].[job_id] = [sJSTP].[job_id]"_s
        u" and [sJOB].[start_step_id] = [sJSTP].[step_id]"_s,
        u"  left join [msdb].[sys].[database_principals] as [sDBP] on [sJOB].[owner_sid] = [sDBP].[sid]"_s,
        u"  left join [msdb].[dbo].[sysjobschedules] as [sJOBSCH] on [sJOB].[job_id] = [sJOBSCH].[job_id]"_s,
        u"  left join [msdb].[dbo].[sysschedules] as [sSCH] on [sJOBSCH].[schedule_id] = [sSCH].[schedule_id]"_s,
        u"  left join (select [job_id], max([instance_id]) as [instance_id], max([run_duration]) as [run_duration]"_s
        u" from [msdb].[dbo].[sysjobhistory] group by [job_id]) as [l] on [sJOB].[job_id] = [l].[job_id]"_s,
        u"  left join [msdb].[dbo].[sysjobhistory] as [h] on [h].[job_id] = [l].[job_id] and [h].[instance_id] = [l].[instance_id]"_s,
        u"where (@all = 1 or @job = 1)"_s,
        u"  and ((@wf in (0, 2) and ("_s + searchedText(u"[sJSTP].[command]"_s) + u" like @fstr or "_s +
            searchedText(u"[sJOB].[description]"_s) + u" like @fstr))"_s,
        u"    or (@wf in (0, 1) and [sJOB].[name] like @fstr))"_s,
        u"  and "_s + dateFilter(u"[sJOB].[date_created]"_s),
    };
    return lines;
}

QStringList BranchLines(ObjectBatchVariant variant, JobsPart jobs)
{
    QStringList lines = ObjectsBranch(variant);
    lines << u"union"_s << ColumnsBranch();
    lines << u"union"_s << LoginsBranch(variant);
    lines << u"union"_s << IndexesBranch();
    // The server checks the rights on every table of a statement, also of a branch that its
    // flags switch off: with the msdb job tables in the union a login without rights there would
    // get an error instead of its objects.
    if (jobs == JobsPart::Searched)
        lines << u"union"_s << JobsBranch(variant);
    return lines;
}

} // namespace ObjectSearchBatch

QStringList BuildQFO(JobsPart jobs)
{
    QStringList lines{u"set dateformat dmy"_s};
    lines << ObjectSearchBatch::DeclarationLines(ObjectBatchVariant::SingleDatabase);
    lines << ObjectSearchBatch::RoleTableLines();
    lines << ObjectSearchBatch::BranchLines(ObjectBatchVariant::SingleDatabase, jobs);
    return lines;
}

} // namespace search
