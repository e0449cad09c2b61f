#pragma once

#include <QString>
#include <QStringList>

namespace processes {

// The processes of linked servers, one pass-through query per server joined by UNION ALL. Each
// row starts with the linked server's name (column db / datname); the report drill-down knows
// the lists by that first column (MySQL) and by the sixth column QUERY (PostgreSQL).
// Empty for an empty list of servers.
QStringList MySqlProcessesQuery(const QStringList &servers);
QStringList PostgresProcessesQuery(const QStringList &servers);

} // namespace processes
