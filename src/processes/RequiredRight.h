#pragma once

#include <QString>

namespace db {
class DatabaseError;
}

namespace processes {

// The rights the reports read the server's state with, as T-SQL names them (GRANT VIEW SERVER
// STATE TO …): they stay untranslated in every message.
inline const QString ViewServerState = QStringLiteral("VIEW SERVER STATE");
inline const QString AlterServerState = QStringLiteral("ALTER SERVER STATE");
inline const QString ViewDatabaseState = QStringLiteral("VIEW DATABASE STATE");
inline const QString ViewAnyDefinition = QStringLiteral("VIEW ANY DEFINITION");

// Whether the server refused a statement for a permission the login lacks: 229 and 230 (an object
// or a column), 262 (in a database), 297 (an action such as DBCC … CLEAR), 300 (a server-level
// permission such as VIEW SERVER STATE), 2571 (DBCC), 15247 (a system procedure).
bool IsPermissionError(const db::DatabaseError &error);

// For a refusal, the translated sentence that names the right the report needs, with the server's
// own text on the line below; empty for any other error.
QString MissingRightText(const db::DatabaseError &error, const QString &right);

// The translated note of a report that came back without rows because the login may not see them
// (sys.master_files shows no file without VIEW ANY DEFINITION).
QString RowsHiddenText(const QString &right);

} // namespace processes
