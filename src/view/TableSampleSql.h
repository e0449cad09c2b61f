#pragma once

#include <QString>
#include <QStringList>

namespace view {

// A first look into a table's data: the hundred most frequent values of a column with their
// counts, and the first hundred rows. Names become identifiers, never SQL text of their own.

// SQL Server, in the current database; the table as [schema].[table] (without a schema, the
// login's default schema decides). The count column is titled "Количество записей".
QStringList Top100ValuesSql(const QString &column, const QString &schema, const QString &table);
QStringList FirstRowsSql(const QString &schema, const QString &table);

// A linked MySQL server; the table is "schema.table" (split at its first point).
QStringList LinkedMySqlTop100ValuesSql(const QString &server, const QString &column,
                                       const QString &schemaTable);
QStringList LinkedMySqlFirstRowsSql(const QString &server, const QString &schemaTable);

// "schema.table" as a MySQL name: each part in backticks.
QString MySqlTableName(const QString &schemaTable);

} // namespace view
