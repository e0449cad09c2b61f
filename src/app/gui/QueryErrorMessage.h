#pragma once

#include <QString>

namespace db {
class DatabaseError;
}

namespace app {

// The common message of a command whose query failed: the translated lead-in, the error's class
// name, CR LF, the translated caption of the message and the error's message as ErrorText gives it.
QString QueryErrorMessage(const db::DatabaseError &error);
QString QueryErrorMessage(const QString &className, const QString &message);

// Where an error happened: the driver's words mean different things during a login and on a
// connection that was working.
enum class ErrorStage { Login, Command };

// The error as the user reads it. The driver's common answers (server unreachable, login refused,
// link lost, time-out) become a translated sentence that says what happened and what to do, with
// the driver's own text on the line below; any other error keeps its message.
QString ErrorText(const db::DatabaseError &error, ErrorStage stage);

// What the login dialog and the server profiles show of a failed login: ErrorText without any
// class name.
QString LoginErrorMessage(const db::DatabaseError &error);

} // namespace app
