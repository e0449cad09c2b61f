#pragma once

#include "search/LinkedSearchRequest.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace search {

// The searches of linked MySQL servers. Each part of the object search is a T-SQL select of the
// eight result columns over one OPENQUERY to the server; the remote text is built only through
// LinkedServerText.

enum class MySqlPart { Tables, Columns, Procedures, Functions, Triggers, KeyColumns, Users };

// The remote columns a part compares with the search text in a scope (0, 1 or 2).
QStringList MySqlFilterColumns(MySqlPart part, int scope);

// The parts of the object search for one server, joined by "UNION"; empty when the request
// asks for no part.
QStringList AppendMySqlServerQuery(const QString &server, const LinkedSearchRequest &request);
// The object search over the servers in order, a "UNION" line between servers; empty when there
// is nothing to ask.
QStringList MySqlObjectQuery(const QStringList &servers, const LinkedSearchRequest &request);

// Table contents: the character columns of the server's tables whose names match the mask
// (columns db, TABLE_SCHEMA, TABLE_NAME, COLUMN_NAME, COLUMN_COMMENT).
QStringList MySqlColumnListQuery(const QString &server, const LinkedSearchRequest &request);
// Table contents: how many rows of one column match the pattern (columns db, qty). The count is
// made on the linked server: only one number crosses the link.
QStringList MySqlCountQuery(const QString &server, const QString &schema, const QString &table,
                            const QString &column, const QString &pattern);

} // namespace search
