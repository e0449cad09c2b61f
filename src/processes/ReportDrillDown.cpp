#include "processes/ReportDrillDown.h"

namespace processes {

DrillDown DrillDownFor(const QStringList &columnNames)
{
    if (columnNames.isEmpty())
        return DrillDown::Nothing;
    if (columnNames.size() >= 6 &&
        (columnNames[5] == QLatin1String("sql_statement") || columnNames[5] == QLatin1String("QUERY")))
        return DrillDown::SixthColumn;
    if (columnNames[0] == QLatin1String("db"))
        return DrillDown::MySqlInfo;
    if (columnNames[0] == QLatin1String("SPID"))
        return DrillDown::ServerStatement;
    return DrillDown::WaitAdvice;
}

QStringList StatementBySpidQuery()
{
    // Not sys.fn_get_sql: it returns the legacy text type, in which characters outside the
    // server's code page arrive as "?". A sleeping session (a head blocker holding an open
    // transaction) has no request: its connection's last statement stands in.
    return {
        QStringLiteral("declare @SPID varchar(10) =  :spid"),
        QString(),
        QStringLiteral("select top (1) t.[text] text"),
        QStringLiteral("from (select r.sql_handle, 0 from sys.dm_exec_requests r"),
        QStringLiteral("      where r.session_id = cast(ltrim(rtrim(@SPID)) as int)"),
        QStringLiteral("      union all"),
        QStringLiteral("      select c.most_recent_sql_handle, 1 from sys.dm_exec_connections c"),
        QStringLiteral("      where c.session_id = cast(ltrim(rtrim(@SPID)) as int)) h (handle, preference)"),
        QStringLiteral("cross apply sys.dm_exec_sql_text(h.handle) t"),
        QStringLiteral("order by h.preference"),
    };
}

} // namespace processes
