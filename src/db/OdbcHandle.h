#pragma once

#include "db/DiagnosticRecord.h"

#include <QString>

#include <sql.h>
#include <sqlext.h>

namespace db {

// Owns one ODBC handle (environment, connection or statement) and frees it when destroyed.
class OdbcHandle
{
public:
    OdbcHandle() = default;
    // Allocates a handle of the given type under parent; throws DatabaseError on failure.
    OdbcHandle(SQLSMALLINT type, SQLHANDLE parent);
    ~OdbcHandle() { reset(); }
    OdbcHandle(const OdbcHandle &) = delete;
    OdbcHandle &operator=(const OdbcHandle &) = delete;
    OdbcHandle(OdbcHandle &&other) noexcept;
    OdbcHandle &operator=(OdbcHandle &&other) noexcept;

    SQLHANDLE get() const { return m_handle; }
    SQLSMALLINT type() const { return m_type; }
    explicit operator bool() const { return m_handle != SQL_NULL_HANDLE; }
    void reset();

    QList<DiagnosticRecord> diagnostics() const;
    // Throws the error described by the diagnostics when rc is SQL_ERROR (or SQL_SUCCESS_WITH_INFO
    // with a non-informational record); "what" names the step for a driver that gives no record.
    void check(SQLRETURN rc, const char *what) const;

private:
    SQLSMALLINT m_type = 0;
    SQLHANDLE m_handle = SQL_NULL_HANDLE;
};

QList<DiagnosticRecord> readDiagnostics(SQLSMALLINT type, SQLHANDLE handle);

inline const SQLWCHAR *sqlText(const QString &text)
{
    static_assert(sizeof(SQLWCHAR) == sizeof(char16_t), "the ODBC wide character must be UTF-16");
    return reinterpret_cast<const SQLWCHAR *>(text.utf16());
}

} // namespace db
