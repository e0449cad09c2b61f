#pragma once

#include <QString>
#include <QStringList>

namespace tools {

// Batches that make the server write a script of one table as a single text column `qry`: the
// CREATE TABLE statement with its primary key, the head of an INSERT with the column list, a
// SELECT of all columns. The table name reaches the SQL only as a literal; every name the server
// puts into the script is bracketed with QUOTENAME. The lists cover the table's own schema only,
// so two tables of one name in two schemas do not merge. Run in the table's database.
//
// The column lists are concatenated with FOR XML PATH, which returns carriage returns and the
// characters <, > and & as XML escapes: DecodeScriptText turns them back.
QStringList CreateTableScriptLines(const QString &tableName);
QStringList InsertTableScriptLines(const QString &tableName);
QStringList SelectTableScriptLines(const QString &tableName);

// Every XML escape of the text in one pass: "&#x0D;" (any case) becomes CR LF, one line of the
// script; "&lt;", "&gt;", "&amp;", "&quot;", "&apos;" and other character references become
// their character. A "&" that starts no escape stays.
QString DecodeScriptText(const QString &text);

} // namespace tools
