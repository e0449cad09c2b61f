#include "db/OdbcHandle.h"

#include "db/DatabaseError.h"

#include <vector>

namespace db {

OdbcHandle::OdbcHandle(SQLSMALLINT type, SQLHANDLE parent) : m_type(type)
{
    const SQLRETURN rc = SQLAllocHandle(type, parent, &m_handle);
    if (!SQL_SUCCEEDED(rc)) {
        m_handle = SQL_NULL_HANDLE;
        QList<DiagnosticRecord> records;
        if (parent != SQL_NULL_HANDLE)
            records = readDiagnostics(type == SQL_HANDLE_STMT ? SQL_HANDLE_DBC : SQL_HANDLE_ENV, parent);
        if (auto error = makeDatabaseError(records))
            error->raise();
        throw DatabaseError(QStringLiteral("Unable to allocate an ODBC handle"));
    }
}

OdbcHandle::OdbcHandle(OdbcHandle &&other) noexcept : m_type(other.m_type), m_handle(other.m_handle)
{
    other.m_handle = SQL_NULL_HANDLE;
}

OdbcHandle &OdbcHandle::operator=(OdbcHandle &&other) noexcept
{
    if (this != &other) {
        reset();
        m_type = other.m_type;
        m_handle = other.m_handle;
        other.m_handle = SQL_NULL_HANDLE;
    }
    return *this;
}

void OdbcHandle::reset()
{
    if (m_handle != SQL_NULL_HANDLE) {
        if (m_type == SQL_HANDLE_DBC)
            SQLDisconnect(m_handle);
        SQLFreeHandle(m_type, m_handle);
        m_handle = SQL_NULL_HANDLE;
    }
}

QList<DiagnosticRecord> OdbcHandle::diagnostics() const
{
    return readDiagnostics(m_type, m_handle);
}

void OdbcHandle::check(SQLRETURN rc, const char *what) const
{
    if (rc == SQL_SUCCESS || rc == SQL_NO_DATA || rc == SQL_NEED_DATA)
        return;
    if (rc == SQL_INVALID_HANDLE)
        throw DatabaseError(QStringLiteral("%1: invalid ODBC handle").arg(QLatin1String(what)));
    QList<DiagnosticRecord> records = diagnostics();
    if (auto error = makeDatabaseError(records))
        error->raise();
    if (rc != SQL_ERROR)
        return;
    // the call failed although the driver gave only informational states
    for (DiagnosticRecord &record : records)
        record.sqlState = QStringLiteral("HY000");
    if (auto error = makeDatabaseError(records))
        error->raise();
    throw DatabaseError(
        QStringLiteral("%1 failed without a message from the driver").arg(QLatin1String(what)));
}

QList<DiagnosticRecord> readDiagnostics(SQLSMALLINT type, SQLHANDLE handle)
{
    QList<DiagnosticRecord> records;
    if (handle == SQL_NULL_HANDLE)
        return records;
    for (SQLSMALLINT number = 1;; ++number) {
        SQLWCHAR state[6] = {};
        SQLINTEGER native = 0;
        std::vector<SQLWCHAR> text(1024);
        SQLSMALLINT length = 0;
        SQLRETURN rc = SQLGetDiagRecW(type, handle, number, state, &native, text.data(),
                                      SQLSMALLINT(text.size()), &length);
        if (rc == SQL_SUCCESS_WITH_INFO && length >= SQLSMALLINT(text.size())) {
            text.resize(size_t(length) + 1);
            rc = SQLGetDiagRecW(type, handle, number, state, &native, text.data(), SQLSMALLINT(text.size()),
                                &length);
        }
        if (!SQL_SUCCEEDED(rc))
            break;
        DiagnosticRecord record;
        record.sqlState = QString::fromUtf16(reinterpret_cast<const char16_t *>(state), 5);
        record.nativeError = int(native);
        record.message = QString::fromUtf16(reinterpret_cast<const char16_t *>(text.data()),
                                            std::min<qsizetype>(length, qsizetype(text.size()) - 1));
        records.append(normalizedDriverRecord(record));
    }
    return records;
}

} // namespace db
