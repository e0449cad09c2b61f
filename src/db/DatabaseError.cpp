#include "db/DatabaseError.h"

namespace db {

DatabaseError::DatabaseError(const QString &message, const QString &sqlState, int nativeError)
    : std::runtime_error(message.toStdString()), m_message(message), m_sqlState(sqlState),
      m_nativeError(nativeError)
{
}

} // namespace db
