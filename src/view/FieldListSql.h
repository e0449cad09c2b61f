#pragma once

#include <QString>
#include <QStringList>

namespace view {

// The field list of a table, in the columns of the result row (db, crdate, xt, xn, parent_table,
// main_text, Description; the linked lists also rows), so that it replaces the search result in
// the grid and is browsed the same way. Labels are in the interface language.

// SQL Server, in the current database; parameters :fldname (the table's name) and :sch (its
// schema; empty: the schema the bare name resolves to), both bound as Unicode. When the database
// keeps descriptions (FieldDescriptions), each column's note joins its text.
QStringList QFieldsSql();

// A table "schema.table" of the linked MySQL server `server`.
QStringList LinkedMySqlFieldsSql(const QString &server, const QString &schemaTable);

// A table of the linked PostgreSQL server `server`.
QStringList LinkedPostgresFieldsSql(const QString &server, const QString &table);

} // namespace view
