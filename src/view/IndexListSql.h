#pragma once

#include <QString>
#include <QStringList>

namespace view {

// The index list of a table in the columns of the result row (see FieldListSql.h).

// SQL Server, in the current database; parameters :db (shown in the db column), :tablename and
// :sch (the table's schema; empty: the one the bare name resolves to).
// Statistics are left out; the heap (indid 0) and the text/image entry (255) are not indexes.
QStringList QIdxSql();

// A table "schema.table" of the linked MySQL server `server`: the columns of its keys.
QStringList LinkedMySqlIndexesSql(const QString &server, const QString &schemaTable);

// A table of the linked PostgreSQL server `server`; `rowDb` is shown in the db column.
QStringList LinkedPostgresIndexesSql(const QString &server, const QString &rowDb, const QString &table);

} // namespace view
