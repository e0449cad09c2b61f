#include "view/IndexListSql.h"

#include "db/SqlText.h"
#include "search/LinkedServerText.h"
#include "search/SqlLabel.h"
#include "search/TypeLabels.h"

namespace view {

using namespace Qt::StringLiterals;
using search::SqlLabel;

QStringList QIdxSql()
{
    // The key and included columns of the index, each followed by ",".
    const QString keys = u"(select c.name + ',' as 'data()' from sys.index_columns ic join sys.columns c"_s
                         u" on c.object_id = ic.object_id and c.column_id = ic.column_id"_s
                         u" where ic.object_id = i.id and ic.index_id = i.indid for xml path(''))"_s;
    // A line of the description, left out when its value is null.
    auto piece = [](const QString &label, const QString &value) {
        return u"isnull("_s + SqlLabel(label) + u" + "_s + value + u" + char(13), '')"_s;
    };
    // Pages of the table's data for a heap or clustered index, of the index itself otherwise.
    auto pages = [](const QString &dataLabel, const QString &indexLabel, const QString &column) {
        return u"isnull(case when i.indid <= 1 then "_s + SqlLabel(dataLabel) + u" else "_s +
               SqlLabel(indexLabel) + u" end + convert(varchar(10), i."_s + column + u") + char(13), '')"_s;
    };
    return {
        u"select :db db, null crdate, "_s + SqlLabel(search::TypeLabel::Index) +
            u" xt, i.name xn, o.name parent_table, i.rowcnt rows,"_s,
        u"  "_s + piece(u"Статус: "_s, u"convert(varchar(10), i.status)"_s),
        u"  + "_s + piece(u"Количество ключей: "_s, u"convert(varchar(3), i.keycnt)"_s),
        u"  + "_s + piece(u"Поля: "_s, keys),
        u"  + "_s + piece(u"Минимальный размер строки: "_s, u"convert(varchar(5), i.minlen)"_s),
        u"  + "_s + piece(u"Максимальный размер строки: "_s, u"convert(varchar(5), i.xmaxlen)"_s),
        u"  + "_s +
            piece(u"Максимальный размер неконечных индексных строк: "_s, u"convert(varchar(5), i.maxirow)"_s),
        u"  + "_s +
            piece(u"Тип индекса: "_s, u"case i.indid when 0 then "_s + SqlLabel(u"Куча"_s) +
                                          u" when 1 then "_s + SqlLabel(u"Кластеризованный индекс"_s) +
                                          u" else "_s + SqlLabel(u"Некластеризованный индекс"_s) + u" end"_s),
        u"  + "_s + pages(u"Количество используемых страниц данных:"_s,
                          u"Число используемых страниц индекса: "_s, u"dpages"_s),
        u"  + "_s +
            pages(u"Зарезервированное число страниц, выделенных для всех индексов и табличных данных: "_s,
                  u"Число страниц, выделенных для индекса: "_s, u"reserved"_s),
        u"  + "_s + pages(u"Общее количество страниц, используемых для всех данных индекса и таблицы: "_s,
                          u"Число страниц, используемых для индекса: "_s, u"used"_s),
        u"  + "_s +
            piece(
                u"Общее количество вставленных, удаленных или обновленных строк, начиная с момента последнего обновления статистики для таблицы: "_s,
                u"convert(varchar(12), i.rowmodctr)"_s) +
            u" main_text,"_s,
        u"  convert(nvarchar(200), isnull("_s + SqlLabel(u"Поля: "_s) + u" + "_s + keys +
            u", '')) Description"_s,
        u"from sysobjects o join sysindexes i on o.id = i.id"_s,
        u"where o.xtype = 'U' and i.indid between 1 and 254 and INDEXPROPERTY(i.id, i.name, 'isStatistics') = 0"_s,
        u"  and o.name = :tablename"_s,
        // sysobjects.uid is the schema: two schemas may hold tables of one name. Without the
        // row's schema, the table the bare name resolves to.
        u"  and o.uid = schema_id(isnull(nullif(:sch, N''), object_schema_name(object_id(quotename(o.name)))))"_s,
        u"order by i.indid"_s,
    };
}

QStringList LinkedMySqlIndexesSql(const QString &server, const QString &schemaTable)
{
    const QString remote = u"SELECT * FROM `INFORMATION_SCHEMA`.`KEY_COLUMN_USAGE` "
                           u"WHERE CONCAT(`TABLE_SCHEMA`, \".\", `TABLE_NAME`) = "_s +
                           search::MySqlStringLiteral(schemaTable, QLatin1Char('"')) + u";"_s;
    return {
        u"select "_s + db::sqlLiteral(server) + u" db, null crdate, "_s + SqlLabel(search::TypeLabel::Index) +
            u" xt, CONSTRAINT_NAME xn, TABLE_SCHEMA + '.' + TABLE_NAME parent_table, null rows, "
            u"COLUMN_NAME Description, null main_text"_s,
        u"from "_s + search::OpenQueryCall(server, remote),
    };
}

QStringList LinkedPostgresIndexesSql(const QString &server, const QString &rowDb, const QString &table)
{
    const QString remote = u"SELECT tablespace, schemaname, tablename, indexname, indexdef FROM pg_indexes "
                           u"WHERE tablename = "_s +
                           search::PostgresStringLiteral(table);
    return {
        u"select "_s + db::sqlLiteral(rowDb) + u" db, null crdate, "_s + SqlLabel(search::TypeLabel::Index) +
            u" xt, indexname xn, tablename parent_table, null rows, schemaname Description, indexdef main_text"_s,
        u"from "_s + search::OpenQueryCall(server, remote),
    };
}

} // namespace view
