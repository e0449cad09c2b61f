#pragma once

#include <QString>
#include <QStringList>

namespace tools {

// Batches that make the server write a script of one table as a single text column `qry`: the
// CREATE TABLE statement with its primary key, the head of an INSERT with the column list, a
// SELECT of all columns, each naming the table as [schema].[name]. The table is the one of
// `schema` (the result row's); an empty schema means the one the bare name resolves to. Names
// reach the SQL only as literals; every name the server puts into the script is bracketed with
// QUOTENAME. Run in the table's database.
//
// The column lists are concatenated with FOR XML PATH, which returns carriage returns and the
// characters <, > and & as XML escapes: DecodeScriptText turns them back.
QStringList CreateTableScriptLines(const QString &schema, const QString &tableName);
QStringList InsertTableScriptLines(const QString &schema, const QString &tableName);
QStringList SelectTableScriptLines(const QString &schema, const QString &tableName);

// Every XML escape of the text in one pass: "&#x0D;" (any case) becomes CR LF, one line of the
// script; "&lt;", "&gt;", "&amp;", "&quot;", "&apos;" and other character references become
// their character. A "&" that starts no escape stays.
QString DecodeScriptText(const QString &text);

} // namespace tools
