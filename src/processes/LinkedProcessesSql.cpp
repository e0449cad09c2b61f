#include "processes/LinkedProcessesSql.h"

#include "db/SqlText.h"
#include "search/LinkedServerText.h"

#include <functional>

namespace processes {

namespace {

QStringList unionOf(const QStringList &servers, const std::function<QString(const QString &)> &line)
{
    QStringList lines;
    for (const QString &server : servers) {
        if (!lines.isEmpty())
            lines << QStringLiteral("UNION ALL");
        lines << line(server);
    }
    return lines;
}

} // namespace

QStringList MySqlProcessesQuery(const QStringList &servers)
{
    // USER alone would be T-SQL's niladic function (the SQL Server user of the connection), not
    // the remote column: brackets make it the column.
    const QString remote = QStringLiteral("SELECT  *  FROM  ") +
                           search::MySqlName(QStringLiteral("INFORMATION_SCHEMA")) + QLatin1Char('.') +
                           search::MySqlName(QStringLiteral("PROCESSLIST"));
    return unionOf(servers, [&](const QString &server) {
        return QStringLiteral("SELECT  ") + db::sqlLiteral(server, false) +
               QStringLiteral(
                   " db, ID, [USER], HOST, DB, COMMAND, TIME, STATE, cast(INFO as varchar(max)) INFO from ") +
               search::OpenQueryCall(server, remote) + QLatin1Char(' ');
    });
}

QStringList PostgresProcessesQuery(const QStringList &servers)
{
    const QString remote = QStringLiteral("SELECT  *  FROM  pg_stat_activity");
    return unionOf(servers, [&](const QString &server) {
        return QStringLiteral("SELECT  ") + db::sqlLiteral(server, false) +
               QStringLiteral(
                   " datname, PID, USENAME, client_addr, client_port, QUERY, query_start, STATE from ") +
               search::OpenQueryCall(server, remote) + QLatin1Char(' ');
    });
}

} // namespace processes
