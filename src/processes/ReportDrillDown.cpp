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
    // server's code page arrive as "?".
    return {
        QStringLiteral("declare @SPID varchar(10) =  :spid"),
        QString(),
        QStringLiteral("select t.[text] text"),
        QStringLiteral("from sys.dm_exec_requests r"),
        QStringLiteral("cross apply sys.dm_exec_sql_text(r.sql_handle) t"),
        QStringLiteral("where r.session_id = cast(ltrim(rtrim(@SPID)) as int)"),
    };
}

} // namespace processes
