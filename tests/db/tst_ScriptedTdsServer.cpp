#include "support/ScriptedTdsServer.h"

#include <QtTest>

#include <sql.h>
#include <sqlext.h>

#include <atomic>
#include <thread>

using testsupport::ScriptedTdsServer;
using testsupport::TdsColumn;
using testsupport::TdsReply;
using testsupport::TdsRequest;
using testsupport::TdsType;

namespace {

QString fromSqlWChar(const SQLWCHAR *text, qsizetype units)
{
    return QString::fromUtf16(reinterpret_cast<const char16_t *>(text), units);
}

std::u16string toSqlWChar(const QString &text)
{
    return std::u16string(reinterpret_cast<const char16_t *>(text.utf16()), size_t(text.size()));
}

struct Diagnostic
{
    QString sqlState;
    int native = 0;
    QString message;
};

QList<Diagnostic> diagnostics(SQLSMALLINT handleType, SQLHANDLE handle)
{
    QList<Diagnostic> out;
    for (SQLSMALLINT i = 1;; ++i) {
        SQLWCHAR state[6] = {};
        SQLINTEGER native = 0;
        SQLWCHAR message[2048];
        SQLSMALLINT length = 0;
        if (!SQL_SUCCEEDED(SQLGetDiagRecW(handleType, handle, i, state, &native, message, 2048, &length)))
            break;
        out.append({fromSqlWChar(state, 5), int(native), fromSqlWChar(message, length)});
    }
    return out;
}

// A thin ODBC client: one environment, one connection, one statement, values read back as text.
class OdbcClient
{
public:
    OdbcClient()
    {
        SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &m_env);
        SQLSetEnvAttr(m_env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
        SQLAllocHandle(SQL_HANDLE_DBC, m_env, &m_dbc);
    }
    ~OdbcClient()
    {
        if (m_stmt)
            SQLFreeHandle(SQL_HANDLE_STMT, m_stmt);
        if (m_connected)
            SQLDisconnect(m_dbc);
        SQLFreeHandle(SQL_HANDLE_DBC, m_dbc);
        SQLFreeHandle(SQL_HANDLE_ENV, m_env);
    }

    bool connect(const QString &connectionString)
    {
        SQLSetConnectAttr(m_dbc, SQL_ATTR_LOGIN_TIMEOUT, reinterpret_cast<SQLPOINTER>(10), 0);
        std::u16string text = toSqlWChar(connectionString);
        SQLWCHAR out[1024];
        SQLSMALLINT outLength = 0;
        const SQLRETURN rc = SQLDriverConnectW(m_dbc, nullptr, reinterpret_cast<SQLWCHAR *>(text.data()),
                                               SQLSMALLINT(text.size()), out, 1024, &outLength, SQL_DRIVER_NOPROMPT);
        lastDiagnostics = diagnostics(SQL_HANDLE_DBC, m_dbc);
        m_connected = SQL_SUCCEEDED(rc);
        if (m_connected)
            SQLAllocHandle(SQL_HANDLE_STMT, m_dbc, &m_stmt);
        return m_connected;
    }

    SQLHSTMT statement() const { return m_stmt; }
    SQLHDBC connection() const { return m_dbc; }

    SQLRETURN execute(const QString &sql)
    {
        std::u16string text = toSqlWChar(sql);
        return record(SQLExecDirectW(m_stmt, reinterpret_cast<SQLWCHAR *>(text.data()), SQLINTEGER(text.size())));
    }
    SQLRETURN prepare(const QString &sql)
    {
        std::u16string text = toSqlWChar(sql);
        return record(SQLPrepareW(m_stmt, reinterpret_cast<SQLWCHAR *>(text.data()), SQLINTEGER(text.size())));
    }
    SQLRETURN executePrepared() { return record(SQLExecute(m_stmt)); }
    SQLRETURN moreResults() { return record(SQLMoreResults(m_stmt)); }
    void closeCursor() { SQLFreeStmt(m_stmt, SQL_CLOSE); }

    QStringList columnNames()
    {
        SQLSMALLINT count = 0;
        SQLNumResultCols(m_stmt, &count);
        QStringList names;
        for (SQLUSMALLINT c = 1; c <= count; ++c) {
            SQLWCHAR name[256];
            SQLSMALLINT length = 0, type = 0, digits = 0, nullable = 0;
            SQLULEN size = 0;
            SQLDescribeColW(m_stmt, c, name, 256, &length, &type, &size, &digits, &nullable);
            names.append(fromSqlWChar(name, length));
        }
        return names;
    }

    SQLSMALLINT columnType(int column)
    {
        SQLWCHAR name[256];
        SQLSMALLINT length = 0, type = 0, digits = 0, nullable = 0;
        SQLULEN size = 0;
        SQLDescribeColW(m_stmt, SQLUSMALLINT(column), name, 256, &length, &type, &size, &digits, &nullable);
        return type;
    }

    // Rows of the current result as text; NULL reads as a null QString.
    QList<QStringList> fetchAll(int limit = -1)
    {
        SQLSMALLINT count = 0;
        SQLNumResultCols(m_stmt, &count);
        QList<QStringList> rows;
        while (limit < 0 || rows.size() < limit) {
            const SQLRETURN rc = record(SQLFetch(m_stmt));
            if (rc == SQL_NO_DATA || !SQL_SUCCEEDED(rc))
                break;
            QStringList row;
            for (SQLUSMALLINT c = 1; c <= count; ++c)
                row.append(text(c));
            rows.append(row);
        }
        return rows;
    }

    SQLLEN rowCount()
    {
        SQLLEN n = -2;
        SQLRowCount(m_stmt, &n);
        return n;
    }

    QList<Diagnostic> lastDiagnostics;

private:
    SQLRETURN record(SQLRETURN rc)
    {
        lastDiagnostics = rc == SQL_SUCCESS ? QList<Diagnostic>() : diagnostics(SQL_HANDLE_STMT, m_stmt);
        return rc;
    }

    QString text(SQLUSMALLINT column)
    {
        QString value;
        SQLWCHAR buffer[4096];
        for (;;) {
            SQLLEN indicator = 0;
            const SQLRETURN rc = SQLGetData(m_stmt, column, SQL_C_WCHAR, buffer, sizeof buffer, &indicator);
            if (rc == SQL_NO_DATA)
                break;
            if (!SQL_SUCCEEDED(rc) || indicator == SQL_NULL_DATA)
                return value.isEmpty() ? QString() : value;
            const qsizetype units = (indicator == SQL_NO_TOTAL || indicator >= SQLLEN(sizeof buffer))
                                        ? qsizetype(sizeof buffer / sizeof(SQLWCHAR)) - 1
                                        : qsizetype(indicator / SQLLEN(sizeof(SQLWCHAR)));
            value += fromSqlWChar(buffer, units);
            if (value.isNull())
                value = QStringLiteral("");
            if (rc == SQL_SUCCESS)
                break;
        }
        return value;
    }

    SQLHENV m_env = nullptr;
    SQLHDBC m_dbc = nullptr;
    SQLHSTMT m_stmt = nullptr;
    bool m_connected = false;
};

QString joined(const QList<Diagnostic> &list)
{
    QStringList parts;
    for (const Diagnostic &d : list)
        parts.append(QStringLiteral("%1/%2: %3").arg(d.sqlState).arg(d.native).arg(d.message));
    return parts.join(QStringLiteral(" | "));
}

} // namespace

class TestScriptedTdsServer : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void loginSucceedsWithTheScriptedCredentials()
    {
        ScriptedTdsServer server;
        server.setDatabases({QStringLiteral("Склад"), QStringLiteral("master")});
        server.answer(QStringLiteral("select 1"),
                      TdsReply().resultSet({{QStringLiteral("n"), TdsType::Int}}, {{1}}));
        OdbcClient client;
        QVERIFY2(client.connect(server.odbcConnectionString()), qPrintable(joined(client.lastDiagnostics)));
        QVERIFY(SQL_SUCCEEDED(client.execute(QStringLiteral("select 1"))));
        QCOMPARE(client.fetchAll(), (QList<QStringList>{{QStringLiteral("1")}}));
        const QList<TdsRequest> requests = server.requests();
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests[0].sql, QStringLiteral("select 1"));
        QCOMPARE(requests[0].database, QStringLiteral("Склад"));
        QCOMPARE(server.loginCount(), 1);
    }
};

QTEST_GUILESS_MAIN(TestScriptedTdsServer)
#include "tst_ScriptedTdsServer.moc"
