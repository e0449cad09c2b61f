#pragma once

#include <QStringList>

namespace processes {

// What a double click on a row of the table view looks at, told by the report's column names:
// the sixth column sql_statement (missing-index advice) or QUERY (PostgreSQL processes) is shown
// as text; a first column db (MySQL processes) shows the row's INFO; SPID (the server's
// processes) fetches the statement the session runs; any other report has its first column
// explained as a wait type.
enum class DrillDown { Nothing, SixthColumn, MySqlInfo, ServerStatement, WaitAdvice };

DrillDown DrillDownFor(const QStringList &columnNames);

// The statement a session runs now, by session id (parameter :spid, a text), in column text; for
// a session that runs nothing, the last statement its connection sent. sys.dm_exec_sql_text
// gives it as nvarchar(max), so every character comes through.
QStringList StatementBySpidQuery();

} // namespace processes
