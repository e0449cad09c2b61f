#pragma once

#include <QString>

#include <stdexcept>

namespace db {

// A failure reported by the server or the ODBC driver. The message is the server's text without
// the driver's "[FreeTDS][SQL Server]" prefixes; several diagnostic records are joined by line
// breaks in the order the driver reported them. sqlState() and nativeError() belong to the first
// record.
class DatabaseError : public std::runtime_error
{
public:
    DatabaseError(const QString &message, const QString &sqlState = {}, int nativeError = 0);

    // Name of the error class as the common error message shows it ("DatabaseError",
    // "TimeoutError", ...).
    virtual QString className() const { return QStringLiteral("DatabaseError"); }
    QString sqlState() const { return m_sqlState; }
    int nativeError() const { return m_nativeError; }
    QString message() const { return m_message; }

    // Throws a copy of this error with its own class, for errors held by a base pointer.
    [[noreturn]] virtual void raise() const { throw *this; }

private:
    QString m_message;
    QString m_sqlState;
    int m_nativeError = 0;
};

// The command or login time-out ran out (SQLSTATE HYT00, HYT01). The connection stays usable.
class TimeoutError : public DatabaseError
{
public:
    using DatabaseError::DatabaseError;
    QString className() const override { return QStringLiteral("TimeoutError"); }
    [[noreturn]] void raise() const override { throw *this; }
};

// The statement was cancelled from another thread (SQLSTATE HY008).
class CancelledError : public DatabaseError
{
public:
    using DatabaseError::DatabaseError;
    QString className() const override { return QStringLiteral("CancelledError"); }
    [[noreturn]] void raise() const override { throw *this; }
};

// A cancel that the server never answered (a network stall): the connection was dropped to end
// the wait. The next statement connects anew; temporary tables and an open transaction are gone.
class ConnectionDroppedError : public CancelledError
{
public:
    using CancelledError::CancelledError;
    QString className() const override { return QStringLiteral("ConnectionDroppedError"); }
    [[noreturn]] void raise() const override { throw *this; }
};

// The connection could not be made or was lost (SQLSTATE class 08).
class ConnectionError : public DatabaseError
{
public:
    using DatabaseError::DatabaseError;
    QString className() const override { return QStringLiteral("ConnectionError"); }
    [[noreturn]] void raise() const override { throw *this; }
};

} // namespace db
