#pragma once

#include <QString>

namespace db {
class DatabaseError;
}

namespace app {

// The common message of a command whose query failed: the translated lead-in, the error's class
// name, CR LF, the translated caption of the message and the error's message.
QString QueryErrorMessage(const db::DatabaseError &error);
QString QueryErrorMessage(const QString &className, const QString &message);

} // namespace app
