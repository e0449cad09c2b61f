#include "view/FieldListSql.h"

#include "db/SqlText.h"
#include "search/LinkedServerText.h"
#include "search/ObjectSearchBatch.h"
#include "search/SqlLabel.h"
#include "search/TypeLabels.h"

namespace view {

using namespace Qt::StringLiterals;
using search::SqlLabel;

namespace {

QString columnRowStart()
{
    return u"  select TABLE_CATALOG db, null crdate, "_s + SqlLabel(search::TypeLabel::Column) +
           u" xt, COLUMN_NAME xn, TABLE_NAME parent_table,"_s;
}

// A pair "label: value" of the PostgreSQL description, the line-break entity after it.
QString postgresPair(const QString &label, const QString &column)
{
    return search::PostgresStringLiteral(search::TranslatedLabel(label)) + u", "_s + column + u", '&#x14;'"_s;
}

} // namespace

QStringList QFieldsSql()
{
    QStringList lines = {
        // sysname: a name outside the database's code page keeps its letters.
        u"declare @fldname nvarchar(128) = :fldname"_s,
        // Two schemas may hold tables of one name: the row's schema, or, when the row does not
        // know it, the one the bare name resolves to.
        u"declare @sch sysname = isnull(nullif(:sch, N''), object_schema_name(object_id(quotename(@fldname))))"_s,
        u"if object_id('FieldDescriptions') is not null"_s,
        columnRowStart(),
    };
    lines << search::ObjectSearchBatch::ColumnMainTextLines();
    // char(255) pads the stored text with blanks.
    lines << u"  + char(13) + isnull("_s + SqlLabel(u"Описание поля: "_s) +
                 u" + rtrim(fd.Description), '') main_text,"_s;
    lines << u"  "_s + search::ObjectSearchBatch::ColumnTypeText() +
                 u" + isnull(': ' + left(rtrim(fd.Description), 100), '') Description"_s;
    lines << u"  from INFORMATION_SCHEMA.COLUMNS c"_s;
    lines
        << u"    left join FieldDescriptions fd on fd.TableName = c.TABLE_NAME and fd.FieldName = c.COLUMN_NAME"_s;
    lines << u"  where c.TABLE_NAME = @fldname and c.TABLE_SCHEMA = @sch"_s;
    lines << u"else"_s;
    lines << columnRowStart();
    lines << search::ObjectSearchBatch::ColumnMainTextLines();
    lines.last() += u" main_text,"_s;
    lines << u"  null Description"_s;
    lines << u"  from INFORMATION_SCHEMA.COLUMNS"_s;
    lines << u"  where TABLE_NAME = @fldname and TABLE_SCHEMA = @sch"_s;
    return lines;
}

QStringList LinkedMySqlFieldsSql(const QString &server, const QString &schemaTable)
{
    const QString remote = u"SELECT `TABLE_SCHEMA`, `TABLE_NAME`, `COLUMN_NAME`, `COLUMN_COMMENT` "
                           u"FROM `INFORMATION_SCHEMA`.`COLUMNS` "
                           u"WHERE CONCAT(`TABLE_SCHEMA`, \".\", `TABLE_NAME`) = "_s +
                           search::MySqlStringLiteral(schemaTable, QLatin1Char('"')) + u";"_s;
    return {
        u"select "_s + db::sqlLiteral(server) + u" db, null crdate, "_s +
            SqlLabel(search::TypeLabel::Column) +
            u" xt, COLUMN_NAME xn, TABLE_SCHEMA + '.' + TABLE_NAME parent_table, null rows, null main_text, "
            u"COLUMN_COMMENT Description"_s,
        u"from "_s + search::OpenQueryCall(server, remote),
    };
}

QStringList LinkedPostgresFieldsSql(const QString &server, const QString &table)
{
    const QStringList pairs = {
        postgresPair(u"База данных: "_s, u"table_catalog"_s),
        postgresPair(u"Схема данных: "_s, u"table_schema"_s),
        postgresPair(u"Таблица: "_s, u"table_name"_s),
        postgresPair(u"Столбец: "_s, u"column_name"_s),
        postgresPair(u"Значение по умолчанию: "_s, u"column_default"_s),
        postgresPair(u"Допустимы ли значения NULL: "_s, u"is_nullable"_s),
        postgresPair(u"Тип данных: "_s, u"data_type"_s),
        postgresPair(u"Макс. длина строки: "_s, u"character_maximum_length"_s),
        postgresPair(u"Точность: "_s, u"numeric_precision"_s),
        postgresPair(u"Ключевое поле: "_s, u"is_identity"_s),
        postgresPair(u"Разрешено обновление: "_s, u"is_updatable"_s),
    };
    const QString remote =
        u"select table_catalog, table_name, column_name, data_type, data_type as description, "
        u"concat("_s +
        pairs.join(u", "_s) + u") as main_text from information_schema.columns where table_name = "_s +
        search::PostgresStringLiteral(table);
    // PostgreSQL names its result columns in lower case; a case-sensitive database takes them so.
    return {
        u"select table_catalog db, null crdate, "_s + SqlLabel(search::TypeLabel::Column) +
            u" xt, column_name xn, table_name parent_table, null rows, main_text, description"_s,
        u"from "_s + search::OpenQueryCall(server, remote),
    };
}

} // namespace view
