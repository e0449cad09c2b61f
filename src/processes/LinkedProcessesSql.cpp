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
        // The server's name as a Unicode literal, the statement as nvarchar(max): names and
        // statements outside the server's code page keep their letters.
        return QStringLiteral("SELECT  ") + db::sqlLiteral(server) +
               QStringLiteral(" db, ID, [USER], HOST, DB, COMMAND, TIME, STATE, cast(INFO as nvarchar(max)) "
                              "INFO from ") +
               search::OpenQueryCall(server, remote) + QLatin1Char(' ');
    });
}

QStringList PostgresProcessesQuery(const QStringList &servers)
{
    const QString remote = QStringLiteral("SELECT  *  FROM  pg_stat_activity");
    return unionOf(servers, [&](const QString &server) {
        // PostgreSQL names its columns in lower case; a database with a case-sensitive collation
        // finds no "PID", so each is named as delivered and given the title the report shows.
        return QStringLiteral("SELECT  ") + db::sqlLiteral(server) +
               QStringLiteral(" datname, pid PID, usename USENAME, client_addr, client_port, query QUERY, "
                              "query_start, state STATE from ") +
               search::OpenQueryCall(server, remote) + QLatin1Char(' ');
    });
}

} // namespace processes
