#include "tools/TableScripts.h"

#include "db/ForXmlText.h"
#include "db/SqlText.h"


namespace tools {

using namespace Qt::StringLiterals;

namespace {

// The first lines of the insert and select scripts: the name, its schema, and the table's columns
// bracketed in their order, each followed by a comma ('data()' joins them with a blank). Only the
// columns of that schema's table are listed: two schemas may hold tables of one name.
QStringList columnListLines(const QString &schema, const QString &tableName)
{
    return {u"declare @table_name sysname = "_s + db::sqlLiteral(tableName),
            u"declare @schema_name sysname = "_s + db::sqlTableSchema(schema, tableName),
            u"declare @fld nvarchar(max) = (select QUOTENAME(COLUMN_NAME)+','  as 'data()' from "
            u"INFORMATION_SCHEMA.COLUMNS where TABLE_NAME=@table_name and "
            u"TABLE_SCHEMA=@schema_name ORDER BY ORDINAL_POSITION "
            u"for xml path(''))"_s};
}

} // namespace

QStringList CreateTableScriptLines(const QString &schema, const QString &tableName)
{
    // One column a line: the size only for the types that take one, (p, s) for decimal and
    // numeric; IDENT_SEED and IDENT_INCR are numeric and must become text before "+". Each
    // definition ends with ", " and a carriage return, which FOR XML returns as "&#x0D;": the
    // last 8 characters of the list are cut.
    return {
        u"SELECT 'create table ' + QUOTENAME(SCHEMA_NAME(so.uid)) + '.' + QUOTENAME(so.name) + ' (' + LEFT(o.list, LEN(o.list) - 8) + ')' +"_s,
        u"  CASE WHEN tc.CONSTRAINT_NAME IS NULL THEN '' ELSE CHAR(13) + 'ALTER TABLE ' + QUOTENAME(SCHEMA_NAME(so.uid)) + '.' + QUOTENAME(so.name) +"_s,
        u"    ' ADD CONSTRAINT ' + QUOTENAME(tc.CONSTRAINT_NAME) + ' PRIMARY KEY ' + ' (' + LEFT(j.list, LEN(j.list) - 1) + ')' END AS qry"_s,
        u"FROM sysobjects so"_s,
        u"CROSS APPLY (SELECT"_s,
        u"  '  ' + QUOTENAME(c.COLUMN_NAME) + ' ' + c.DATA_TYPE +"_s,
        u"  CASE WHEN c.DATA_TYPE IN ('char', 'varchar', 'nchar', 'nvarchar', 'binary', 'varbinary') THEN"_s,
        u"      '(' + CASE WHEN c.CHARACTER_MAXIMUM_LENGTH = -1 THEN 'MAX' ELSE CAST(c.CHARACTER_MAXIMUM_LENGTH AS varchar(11)) END + ')'"_s,
        u"    WHEN c.DATA_TYPE IN ('decimal', 'numeric') THEN"_s,
        u"      '(' + CAST(c.NUMERIC_PRECISION AS varchar(11)) + ', ' + CAST(c.NUMERIC_SCALE AS varchar(11)) + ')'"_s,
        u"    ELSE '' END + ' ' +"_s,
        u"  CASE WHEN COLUMNPROPERTY(so.id, c.COLUMN_NAME, 'IsIdentity') = 1 THEN"_s,
        u"      'IDENTITY(' + CAST(IDENT_SEED(QUOTENAME(SCHEMA_NAME(so.uid)) + '.' + QUOTENAME(so.name)) AS varchar(40)) + ',' +"_s,
        u"      CAST(IDENT_INCR(QUOTENAME(SCHEMA_NAME(so.uid)) + '.' + QUOTENAME(so.name)) AS varchar(40)) + ')'"_s,
        u"    ELSE '' END + ' ' +"_s,
        u"  CASE WHEN c.IS_NULLABLE = 'NO' THEN 'NOT ' ELSE '' END + 'NULL ' +"_s,
        u"  CASE WHEN c.COLUMN_DEFAULT IS NOT NULL THEN 'DEFAULT ' + c.COLUMN_DEFAULT ELSE '' END + ', ' + CHAR(13)"_s,
        u"  FROM INFORMATION_SCHEMA.COLUMNS c"_s,
        u"  WHERE c.TABLE_NAME = so.name AND c.TABLE_SCHEMA = SCHEMA_NAME(so.uid)"_s,
        u"  ORDER BY c.ORDINAL_POSITION"_s,
        u"  FOR XML PATH('')) o (list)"_s,
        u"LEFT JOIN INFORMATION_SCHEMA.TABLE_CONSTRAINTS tc ON tc.TABLE_NAME = so.name"_s,
        u"  AND tc.TABLE_SCHEMA = SCHEMA_NAME(so.uid) AND tc.CONSTRAINT_TYPE = 'PRIMARY KEY'"_s,
        u"CROSS APPLY (SELECT QUOTENAME(kcu.COLUMN_NAME) + ', '"_s,
        u"  FROM INFORMATION_SCHEMA.KEY_COLUMN_USAGE kcu"_s,
        u"  WHERE kcu.CONSTRAINT_NAME = tc.CONSTRAINT_NAME AND kcu.CONSTRAINT_SCHEMA = tc.CONSTRAINT_SCHEMA"_s,
        u"  ORDER BY kcu.ORDINAL_POSITION"_s,
        u"  FOR XML PATH('')) j (list)"_s,
        u"WHERE so.xtype = 'U'"_s,
        u"AND so.name = "_s,
        db::sqlLiteral(tableName),
        u"AND SCHEMA_NAME(so.uid) = "_s + db::sqlTableSchema(schema, tableName),
    };
}

QStringList InsertTableScriptLines(const QString &schema, const QString &tableName)
{
    return columnListLines(schema, tableName)
           << u"select 'insert '+QUOTENAME(@schema_name)+'.'+QUOTENAME(@table_name)+'('+ left(@fld,len(@fld)-1)+')' qry"_s;
}

QStringList SelectTableScriptLines(const QString &schema, const QString &tableName)
{
    return columnListLines(schema, tableName)
           << u"select 'select '+left(@fld,len(@fld)-1)+' from '+QUOTENAME(@schema_name)+'.'+QUOTENAME(@table_name) qry"_s;
}

QString DecodeScriptText(const QString &text)
{
    return db::UnescapeForXmlPath(text, u"\r\n");
}

} // namespace tools
