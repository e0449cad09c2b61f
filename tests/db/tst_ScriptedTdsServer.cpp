#include "support/ScriptedTdsServer.h"

#include <QtTest>

#include <atomic>
#include <sql.h>
#include <sqlext.h>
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

    bool connect(const QString &connectionString, int loginTimeout = 10)
    {
        SQLSetConnectAttr(m_dbc, SQL_ATTR_LOGIN_TIMEOUT, reinterpret_cast<SQLPOINTER>(qintptr(loginTimeout)),
                          0);
        std::u16string text = toSqlWChar(connectionString);
        SQLWCHAR out[1024];
        SQLSMALLINT outLength = 0;
        const SQLRETURN rc =
            SQLDriverConnectW(m_dbc, nullptr, reinterpret_cast<SQLWCHAR *>(text.data()),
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
        return record(
            SQLExecDirectW(m_stmt, reinterpret_cast<SQLWCHAR *>(text.data()), SQLINTEGER(text.size())));
    }
    SQLRETURN prepare(const QString &sql)
    {
        std::u16string text = toSqlWChar(sql);
        return record(
            SQLPrepareW(m_stmt, reinterpret_cast<SQLWCHAR *>(text.data()), SQLINTEGER(text.size())));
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

QStringList texts(std::initializer_list<const char *> items)
{
    QStringList out;
    for (const char *item : items)
        out.append(QString::fromUtf8(item));
    return out;
}

QString joined(const QList<Diagnostic> &list)
{
    QStringList parts;
    for (const Diagnostic &d : list)
        parts.append(QStringLiteral("%1/%2: %3").arg(d.sqlState).arg(d.native).arg(d.message));
    return parts.join(QStringLiteral(" | "));
}

// Walks every result of the statement just executed: "rows a,b: 1|x; 2|y", "count n", "error STATE/native:
// text".
QStringList walkResults(OdbcClient &client, SQLRETURN rc)
{
    QStringList out;
    for (int guard = 0; guard < 50; ++guard) {
        if (rc == SQL_NO_DATA)
            break;
        if (rc == SQL_ERROR) {
            for (const Diagnostic &d : client.lastDiagnostics)
                out.append(QStringLiteral("error %1/%2: %3").arg(d.sqlState).arg(d.native).arg(d.message));
        } else {
            const QStringList names = client.columnNames();
            if (names.isEmpty()) {
                out.append(QStringLiteral("count %1").arg(client.rowCount()));
            } else {
                QStringList rows;
                for (const QStringList &row : client.fetchAll())
                    rows.append(row.join(QLatin1Char('|')));
                out.append(QStringLiteral("rows %1: %2")
                               .arg(names.join(QLatin1Char(',')), rows.join(QStringLiteral("; "))));
            }
        }
        rc = client.moreResults();
    }
    return out;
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
        // Encryption is requested as the data layer does; the server declines it and the login goes on in
        // clear.
        QVERIFY2(client.connect(server.odbcConnectionString() + QStringLiteral(";Encryption=request")),
                 qPrintable(joined(client.lastDiagnostics)));
        QVERIFY(SQL_SUCCEEDED(client.execute(QStringLiteral("select 1"))));
        QCOMPARE(client.fetchAll(), (QList<QStringList>{{QStringLiteral("1")}}));
        const QList<TdsRequest> requests = server.requests();
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests[0].sql, QStringLiteral("select 1"));
        QCOMPARE(requests[0].database, QStringLiteral("Склад"));
        QCOMPARE(server.loginCount(), 1);
    }

    void loginFailures_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("database");
        QTest::addColumn<int>("native");
        QTest::addColumn<QString>("message");
        QTest::newRow("wrong password")
            << QStringLiteral("sa") << QStringLiteral("wrong") << QStringLiteral("") << 18456
            << QStringLiteral("Login failed for user 'sa'.");
        QTest::newRow("unknown user")
            << QStringLiteral("bob") << QStringLiteral("secret") << QStringLiteral("") << 18456
            << QStringLiteral("Login failed for user 'bob'.");
        QTest::newRow("unknown database")
            << QStringLiteral("sa") << QStringLiteral("secret") << QStringLiteral("nowhere") << 4060
            << QStringLiteral("Cannot open database \"nowhere\" requested by the login.");
    }
    void loginFailures()
    {
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(QString, database);
        QFETCH(int, native);
        QFETCH(QString, message);
        ScriptedTdsServer server;
        server.setLogin(user == QLatin1String("bob") ? QStringLiteral("sa") : user, QStringLiteral("secret"));
        OdbcClient client;
        QString text =
            QStringLiteral("DRIVER={FreeTDS};SERVER=127.0.0.1;PORT=%1;UID=%2;PWD=%3;TDS_Version=7.4;"
                           "ClientCharset=UTF-8")
                .arg(server.port())
                .arg(user, password);
        if (!database.isEmpty())
            text += QStringLiteral(";DATABASE=") + database;
        QVERIFY(!client.connect(text));
        QVERIFY2(!client.lastDiagnostics.isEmpty(), "no diagnostics");
        const auto found = std::find_if(client.lastDiagnostics.cbegin(), client.lastDiagnostics.cend(),
                                        [&](const Diagnostic &d) { return d.native == native; });
        QVERIFY2(found != client.lastDiagnostics.cend(), qPrintable(joined(client.lastDiagnostics)));
        QVERIFY2(found->message.contains(message), qPrintable(found->message));
        QVERIFY2(joined(client.lastDiagnostics).contains(QLatin1String("18456")),
                 qPrintable(joined(client.lastDiagnostics)));
        QCOMPARE(server.loginCount(), 0);
    }

    void silentServerLetsTheLoginTimeOut()
    {
        ScriptedTdsServer server;
        server.setSilent(true);
        OdbcClient client;
        QElapsedTimer timer;
        timer.start();
        QVERIFY(!client.connect(server.odbcConnectionString(), 1));
        QVERIFY2(timer.elapsed() < 5000, "the login did not time out");
        QVERIFY2(joined(client.lastDiagnostics).contains(QLatin1String("HYT00")),
                 qPrintable(joined(client.lastDiagnostics)));
    }

    void passwordWithSeparatorsInBothConnectionStringForms()
    {
        ScriptedTdsServer server;
        server.setLogin(QStringLiteral("Пользователь"), QStringLiteral("p;a\"s}s{=w Ё"));
        const QString oledb = server.oledbConnectionString(QStringLiteral("master"));
        QVERIFY2(oledb.startsWith(QString::fromUtf8("Provider=SQLOLEDB.1;Password=\"p;a\"\"s}s{=w Ё\";")),
                 qPrintable(oledb));
        QVERIFY2(oledb.endsWith(
                     QStringLiteral(
                         "Initial Catalog=master;Data Source=127.0.0.1,%1;Use Encryption for Data=False")
                         .arg(server.port())),
                 qPrintable(oledb));
        OdbcClient client;
        QVERIFY2(client.connect(server.odbcConnectionString(QStringLiteral("master"))),
                 qPrintable(joined(client.lastDiagnostics)));
    }

    void everyColumnTypeWithNullsAndCyrillic()
    {
        ScriptedTdsServer server;
        const QList<TdsColumn> columns = {
            {QStringLiteral("i"), TdsType::Int},
            {QStringLiteral("b"), TdsType::BigInt},
            {QStringLiteral("bit"), TdsType::Bit},
            {QStringLiteral("f"), TdsType::Float},
            {QStringLiteral("d"), TdsType::Decimal, 0, 18, 2},
            {QStringLiteral("dt"), TdsType::DateTime},
            {QStringLiteral("Имя"), TdsType::NVarChar, 128},
            {QStringLiteral("v"), TdsType::VarChar, 50},
            {QStringLiteral("nm"), TdsType::NVarCharMax},
            {QStringLiteral("vm"), TdsType::VarCharMax},
            {QStringLiteral("si"), TdsType::SmallInt},
            {QStringLiteral("day"), TdsType::Date},
            {QStringLiteral("dt2"), TdsType::DateTime2, 0, 0, 3},
        };
        const QString longText = QString(6000, QChar(u'Ж')) + QStringLiteral("конец");
        const QList<QVariantList> rows = {
            {-7, Q_INT64_C(9000000000), true, 1.5, QStringLiteral("-1234.56"),
             QDateTime(QDate(2024, 2, 29), QTime(23, 59, 58, 997)), QStringLiteral("Привет, мир"),
             QStringLiteral("Ёлка ъ"), longText, QStringLiteral("Шкаф"), 12, QDate(1000, 1, 1),
             QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59, 999))},
            {QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(),
             QVariant(), QVariant(), QVariant(), QVariant(), QVariant()},
            {0, 0, false, -0.25, 0.5, QDateTime(QDate(1900, 1, 1), QTime(0, 0)), QStringLiteral(""),
             QStringLiteral(""), QStringLiteral(""), QStringLiteral(""), -1, QDate(2000, 3, 1),
             QDateTime(QDate(2000, 1, 1), QTime(0, 0))},
        };
        server.answer(QStringLiteral("SELECT * FROM types"), TdsReply().resultSet(columns, rows));
        OdbcClient client;
        QVERIFY(client.connect(server.odbcConnectionString()));
        QVERIFY2(SQL_SUCCEEDED(client.execute(QStringLiteral("SELECT * FROM types"))),
                 qPrintable(joined(client.lastDiagnostics)));
        QCOMPARE(client.columnNames(),
                 texts({"i", "b", "bit", "f", "d", "dt", "Имя", "v", "nm", "vm", "si", "day", "dt2"}));
        const QList<SQLSMALLINT> types = {SQL_INTEGER,       SQL_BIGINT,         SQL_BIT,      SQL_DOUBLE,
                                          SQL_NUMERIC,       SQL_TYPE_TIMESTAMP, SQL_WVARCHAR, SQL_VARCHAR,
                                          SQL_WVARCHAR,      SQL_VARCHAR,        SQL_SMALLINT, SQL_TYPE_DATE,
                                          SQL_TYPE_TIMESTAMP};
        for (int c = 0; c < types.size(); ++c)
            QCOMPARE(client.columnType(c + 1), types[c]);
        const QList<QStringList> fetched = client.fetchAll();
        QCOMPARE(fetched.size(), 3);
        QCOMPARE(fetched[0], texts({"-7", "9000000000", "1", "1.5", "-1234.56", "2024-02-29 23:59:58.997",
                                    "Привет, мир", "Ёлка ъ"}) +
                                 QStringList{longText} +
                                 texts({"Шкаф", "12", "1000-01-01", "9999-12-31 23:59:59.999"}));
        for (const QString &value : fetched[1])
            QVERIFY(value.isNull());
        QCOMPARE(fetched[2], texts({"0", "0", "0", "-0.25", "0.50", "1900-01-01 00:00:00.000", "", "", "", "",
                                    "-1", "2000-03-01", "2000-01-01 00:00:00.000"}));
    }

    // Linked servers hand their long columns over as text / ntext.
    void textAndNtextColumns()
    {
        ScriptedTdsServer server;
        const QList<TdsColumn> columns = {{QStringLiteral("t"), TdsType::Text},
                                          {QStringLiteral("nt"), TdsType::NText}};
        const QString longText = QString(9000, QChar(u'Ж')) + QStringLiteral("конец");
        server.answer(QStringLiteral("SELECT * FROM linked"),
                      TdsReply().resultSet(columns, {{QStringLiteral("Ёлка"), longText},
                                                     {QVariant(), QVariant()},
                                                     {QStringLiteral(""), QStringLiteral("")}}));
        OdbcClient client;
        QVERIFY(client.connect(server.odbcConnectionString()));
        QVERIFY2(SQL_SUCCEEDED(client.execute(QStringLiteral("SELECT * FROM linked"))),
                 qPrintable(joined(client.lastDiagnostics)));
        QCOMPARE(client.columnType(1), SQLSMALLINT(SQL_LONGVARCHAR));
        QCOMPARE(client.columnType(2), SQLSMALLINT(SQL_WLONGVARCHAR));
        const QList<QStringList> fetched = client.fetchAll();
        QCOMPARE(fetched.size(), 3);
        QCOMPARE(fetched[0], (QStringList{QStringLiteral("Ёлка"), longText}));
        QVERIFY(fetched[1][0].isNull() && fetched[1][1].isNull());
        QCOMPARE(fetched[2], (QStringList{QString(), QString()}));
        QVERIFY(!fetched[2][0].isNull());
    }

    // char(n) / nchar(n) come back blank-padded to the column's width.
    void charAndNcharColumnsArriveBlankPadded()
    {
        ScriptedTdsServer server;
        const QList<TdsColumn> columns = {{QStringLiteral("c"), TdsType::Char, 6},
                                          {QStringLiteral("nc"), TdsType::NChar, 4}};
        server.answer(QStringLiteral("SELECT * FROM fixed"),
                      TdsReply().resultSet(columns, {{QStringLiteral("Ёж"), QStringLiteral("Жук")},
                                                     {QVariant(), QVariant()},
                                                     {QStringLiteral("abcdefgh"), QStringLiteral("")}}));
        OdbcClient client;
        QVERIFY(client.connect(server.odbcConnectionString()));
        QVERIFY2(SQL_SUCCEEDED(client.execute(QStringLiteral("SELECT * FROM fixed"))),
                 qPrintable(joined(client.lastDiagnostics)));
        QCOMPARE(client.columnType(1), SQLSMALLINT(SQL_CHAR));
        QCOMPARE(client.columnType(2), SQLSMALLINT(SQL_WCHAR));
        const QList<QStringList> fetched = client.fetchAll();
        QCOMPARE(fetched.size(), 3);
        QCOMPARE(fetched[0], (QStringList{QStringLiteral("Ёж    "), QStringLiteral("Жук ")}));
        QVERIFY(fetched[1][0].isNull() && fetched[1][1].isNull());
        QCOMPARE(fetched[2], (QStringList{QStringLiteral("abcdef"), QStringLiteral("    ")}));
    }

    void parametersArriveDecodedWithTheirDeclaredTypes()
    {
        ScriptedTdsServer server;
        server.answer(QStringLiteral("INSERT INTO t"), TdsReply().rowCount(1));
        OdbcClient client;
        QVERIFY(client.connect(server.odbcConnectionString()));
        SQLHSTMT stmt = client.statement();

        SQLINTEGER i = -42;
        SQLBIGINT big = Q_INT64_C(-9000000000);
        unsigned char bit = 1;
        double f = 2.25;
        SQL_TIMESTAMP_STRUCT ts{2023, 12, 31, 13, 14, 15, 120000000};
        std::u16string wide = toSqlWChar(QStringLiteral("Иван ъ's"));
        std::u16string longWide = toSqlWChar(QString(10000, QChar(u'я')));
        QByteArray narrow = QByteArrayLiteral("plain");
        char decimalText[] = "1234.5678";
        SQLLEN wideLength = SQLLEN(wide.size() * 2), longLength = SQLLEN(longWide.size() * 2),
               narrowLength = narrow.size(), decimalLength = SQL_NTS, nullIndicator = SQL_NULL_DATA;
        SQLLEN zero = 0;

        QVERIFY(SQL_SUCCEEDED(
            SQLBindParameter(stmt, 1, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &i, 0, &zero)));
        QVERIFY(SQL_SUCCEEDED(
            SQLBindParameter(stmt, 2, SQL_PARAM_INPUT, SQL_C_SBIGINT, SQL_BIGINT, 0, 0, &big, 0, &zero)));
        QVERIFY(SQL_SUCCEEDED(
            SQLBindParameter(stmt, 3, SQL_PARAM_INPUT, SQL_C_BIT, SQL_BIT, 0, 0, &bit, 0, &zero)));
        QVERIFY(SQL_SUCCEEDED(
            SQLBindParameter(stmt, 4, SQL_PARAM_INPUT, SQL_C_DOUBLE, SQL_DOUBLE, 0, 0, &f, 0, &zero)));
        QVERIFY(SQL_SUCCEEDED(SQLBindParameter(stmt, 5, SQL_PARAM_INPUT, SQL_C_TYPE_TIMESTAMP,
                                               SQL_TYPE_TIMESTAMP, 23, 3, &ts, 0, &zero)));
        QVERIFY(SQL_SUCCEEDED(SQLBindParameter(stmt, 6, SQL_PARAM_INPUT, SQL_C_WCHAR, SQL_WVARCHAR, 100, 0,
                                               wide.data(), wideLength, &wideLength)));
        QVERIFY(SQL_SUCCEEDED(SQLBindParameter(stmt, 7, SQL_PARAM_INPUT, SQL_C_WCHAR, SQL_WLONGVARCHAR, 10000,
                                               0, longWide.data(), longLength, &longLength)));
        QVERIFY(SQL_SUCCEEDED(SQLBindParameter(stmt, 8, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 50, 0,
                                               narrow.data(), narrowLength, &narrowLength)));
        QVERIFY(SQL_SUCCEEDED(SQLBindParameter(stmt, 9, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_DECIMAL, 18, 4,
                                               decimalText, 0, &decimalLength)));
        QVERIFY(SQL_SUCCEEDED(SQLBindParameter(stmt, 10, SQL_PARAM_INPUT, SQL_C_WCHAR, SQL_WVARCHAR, 10, 0,
                                               nullptr, 0, &nullIndicator)));
        QVERIFY2(SQL_SUCCEEDED(client.execute(QStringLiteral("INSERT INTO t VALUES (?,?,?,?,?,?,?,?,?,?)"))),
                 qPrintable(joined(client.lastDiagnostics)));
        QCOMPARE(client.rowCount(), 1);

        const TdsRequest request = server.requests().last();
        QVERIFY(request.rpc);
        QCOMPARE(request.procedure, QStringLiteral("sp_executesql"));
        QCOMPARE(request.sql,
                 QStringLiteral("INSERT INTO t VALUES (@P1,@P2,@P3,@P4,@P5,@P6,@P7,@P8,@P9,@P10)"));
        QCOMPARE(request.parameters.size(), 10);
        QStringList names, declared;
        for (const auto &p : request.parameters) {
            names.append(p.name);
            declared.append(p.declaredType);
        }
        QCOMPARE(names, texts({"@P1", "@P2", "@P3", "@P4", "@P5", "@P6", "@P7", "@P8", "@P9", "@P10"}));
        QVERIFY2(declared[0] == QLatin1String("INT") || declared[0] == QLatin1String("int"),
                 qPrintable(declared.join(QLatin1Char(','))));
        QCOMPARE(request.parameters[0].value, QVariant(-42));
        QCOMPARE(request.parameters[1].value.toLongLong(), Q_INT64_C(-9000000000));
        QCOMPARE(request.parameters[2].value, QVariant(true));
        QCOMPARE(request.parameters[3].value.toDouble(), 2.25);
        QCOMPARE(request.parameters[4].value.toDateTime(),
                 QDateTime(QDate(2023, 12, 31), QTime(13, 14, 15, 120)));
        QCOMPARE(request.parameters[5].value.toString(), QStringLiteral("Иван ъ's"));
        QCOMPARE(request.parameters[6].value.toString(), QString(10000, QChar(u'я')));
        QVERIFY2(declared[6].contains(QLatin1String("max"), Qt::CaseInsensitive) ||
                     declared[6].contains(QLatin1String("ntext"), Qt::CaseInsensitive),
                 qPrintable(declared[6]));
        QCOMPARE(request.parameters[7].value.toString(), QStringLiteral("plain"));
        QCOMPARE(request.parameters[8].value.toString(), QStringLiteral("1234.5678"));
        QVERIFY(!request.parameters[9].value.isValid());
    }

    void severalResultsWithRowCountsAndAnErrorInTheMiddle()
    {
        ScriptedTdsServer server;
        const QList<TdsColumn> a = {{QStringLiteral("a"), TdsType::Int}};
        const QList<TdsColumn> b = {{QStringLiteral("b"), TdsType::NVarChar, 20}};
        server.answer(QRegularExpression(QStringLiteral("^UPDATE t")),
                      TdsReply()
                          .rowCount(3)
                          .resultSet(a, {{1}, {2}})
                          .info(0, QStringLiteral("напечатано"))
                          .error(50001, QStringLiteral("Ошибка посередине"), 16, 1)
                          .resultSet(b, {{QStringLiteral("x")}}));
        OdbcClient client;
        QVERIFY(client.connect(server.odbcConnectionString()));
        const QStringList results =
            walkResults(client, client.execute(QStringLiteral("UPDATE t SET a = 1; SELECT a")));
        // The message printed before the error belongs to the same statement, so it comes with the error.
        QCOMPARE(results, texts({"count 3", "rows a: 1; 2",
                                 "error 42000/50001: [FreeTDS][SQL Server]Ошибка посередине",
                                 "error 01000/0: [FreeTDS][SQL Server]напечатано", "rows b: x"}));
    }

    void unmatchedRequestGetsAnErrorButSessionOptionsPass()
    {
        ScriptedTdsServer server;
        OdbcClient client;
        QVERIFY(client.connect(server.odbcConnectionString()));
        QCOMPARE(client.execute(QStringLiteral("SET NOCOUNT ON; SET LOCK_TIMEOUT 5000")), SQL_NO_DATA);
        QCOMPARE(server.requests().value(0).sql, QStringLiteral("SET NOCOUNT ON; SET LOCK_TIMEOUT 5000"));
        QCOMPARE(client.execute(QStringLiteral("SELECT nothing")), SQL_ERROR);
        QVERIFY2(
            joined(client.lastDiagnostics).contains(QLatin1String("no scripted answer for: SELECT nothing")),
            qPrintable(joined(client.lastDiagnostics)));
    }

    void useSwitchesTheDatabaseForLaterRequests()
    {
        ScriptedTdsServer server;
        server.setDatabases({QStringLiteral("first"), QStringLiteral("Второй")});
        server.answer(QStringLiteral("SELECT 2"), TdsReply().rowCount(0));
        OdbcClient client;
        QVERIFY(client.connect(server.odbcConnectionString()));
        QVERIFY(SQL_SUCCEEDED(client.execute(QStringLiteral("USE [второй]"))));
        QVERIFY(SQL_SUCCEEDED(client.execute(QStringLiteral("SELECT 2"))));
        QCOMPARE(server.requests().last().database, QStringLiteral("Второй"));
        SQLWCHAR catalog[128];
        SQLINTEGER length = 0;
        SQLGetConnectAttrW(client.connection(), SQL_ATTR_CURRENT_CATALOG, catalog, sizeof catalog, &length);
        QCOMPARE(fromSqlWChar(catalog, length / 2), QStringLiteral("Второй"));

        QCOMPARE(client.execute(QStringLiteral("USE [nowhere]")), SQL_ERROR);
        QCOMPARE(client.lastDiagnostics.value(0).native, 911);
        QVERIFY(SQL_SUCCEEDED(client.execute(QStringLiteral("SELECT 2"))));
        QCOMPARE(server.requests().last().database, QStringLiteral("Второй"));
    }

    void timeOutSendsAttentionAndTheConnectionStaysUsable()
    {
        ScriptedTdsServer server;
        server.answer(QStringLiteral("slow"), TdsReply().delay(5000).rowCount(1));
        server.answer(QStringLiteral("quick"),
                      TdsReply().resultSet({{QStringLiteral("n"), TdsType::Int}}, {{7}}));
        OdbcClient client;
        QVERIFY(client.connect(server.odbcConnectionString()));
        SQLSetStmtAttr(client.statement(), SQL_ATTR_QUERY_TIMEOUT, reinterpret_cast<SQLPOINTER>(1), 0);
        QElapsedTimer timer;
        timer.start();
        QCOMPARE(client.execute(QStringLiteral("EXEC slow")), SQL_ERROR);
        QVERIFY2(timer.elapsed() < 4000, "the time-out did not end the wait");
        QCOMPARE(client.lastDiagnostics.value(0).sqlState, QStringLiteral("HYT00"));
        QCOMPARE(server.attentionCount(), 1);
        QVERIFY2(SQL_SUCCEEDED(client.execute(QStringLiteral("SELECT quick"))),
                 qPrintable(joined(client.lastDiagnostics)));
        QCOMPARE(client.fetchAll(), (QList<QStringList>{{QStringLiteral("7")}}));
    }

    void cancelFromAnotherThread()
    {
        ScriptedTdsServer server;
        server.answer(QStringLiteral("slow"), TdsReply().delay(5000).rowCount(1));
        server.answer(QStringLiteral("quick"), TdsReply().rowCount(2));
        OdbcClient client;
        QVERIFY(client.connect(server.odbcConnectionString()));
        std::thread canceller([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            SQLCancel(client.statement());
        });
        QElapsedTimer timer;
        timer.start();
        const SQLRETURN rc = client.execute(QStringLiteral("EXEC slow"));
        canceller.join();
        QCOMPARE(rc, SQL_ERROR);
        QVERIFY2(timer.elapsed() < 4000, "the cancel did not end the wait");
        QCOMPARE(client.lastDiagnostics.value(0).sqlState, QStringLiteral("HY008"));
        QVERIFY2(SQL_SUCCEEDED(client.execute(QStringLiteral("EXEC quick"))),
                 qPrintable(joined(client.lastDiagnostics)));
        QCOMPARE(client.rowCount(), 2);
    }

    void droppedConnectionIsAnError()
    {
        ScriptedTdsServer server;
        server.answer(QStringLiteral("drop"), TdsReply().dropConnection());
        OdbcClient client;
        QVERIFY(client.connect(server.odbcConnectionString()));
        QCOMPARE(client.execute(QStringLiteral("EXEC drop")), SQL_ERROR);
        QCOMPARE(client.lastDiagnostics.value(0).native, 20017); // unexpected EOF from the server
        QCOMPARE(client.execute(QStringLiteral("EXEC drop")), SQL_ERROR);
        QCOMPARE(client.lastDiagnostics.value(0).sqlState, QStringLiteral("08S01"));
    }

    void largeResultInSmallPacketsAndAClosedCursorWithUnreadRows()
    {
        ScriptedTdsServer server;
        const QList<TdsColumn> columns = {{QStringLiteral("id"), TdsType::Int},
                                          {QStringLiteral("name"), TdsType::NVarChar, 50}};
        const auto generator = [](qint64 row) {
            return QVariantList{int(row), QStringLiteral("строка %1").arg(row)};
        };
        server.answer(QStringLiteral("all"), TdsReply().generatedRows(columns, 20000, generator));
        server.answer(QStringLiteral("after"), TdsReply().rowCount(5));
        OdbcClient client;
        SQLSetConnectAttr(client.connection(), SQL_ATTR_PACKET_SIZE, reinterpret_cast<SQLPOINTER>(512), 0);
        QVERIFY(client.connect(server.odbcConnectionString()));

        QVERIFY(SQL_SUCCEEDED(client.execute(QStringLiteral("SELECT all"))));
        const QList<QStringList> rows = client.fetchAll();
        QCOMPARE(rows.size(), 20000);
        QCOMPARE(rows.last(), texts({"19999", "строка 19999"}));

        QVERIFY(SQL_SUCCEEDED(client.execute(QStringLiteral("SELECT all"))));
        QCOMPARE(client.fetchAll(3).size(), 3);
        client.closeCursor();
        QCOMPARE(server.attentionCount(), 1);
        QVERIFY2(SQL_SUCCEEDED(client.execute(QStringLiteral("EXEC after"))),
                 qPrintable(joined(client.lastDiagnostics)));
        QCOMPARE(client.rowCount(), 5);
    }

    void preparedStatementIsPreparedOnceAndExecutedByHandle()
    {
        ScriptedTdsServer server;
        server.answer(QRegularExpression(QStringLiteral("FROM people")), [](const TdsRequest &request) {
            const QString name = QStringLiteral("Ann %1").arg(request.parameters.value(0).value.toInt());
            return TdsReply().resultSet({{QStringLiteral("name"), TdsType::NVarChar, 30}}, {{name}});
        });
        OdbcClient client;
        QVERIFY(client.connect(server.odbcConnectionString()));
        SQLINTEGER id = 1;
        SQLLEN zero = 0;
        QVERIFY(SQL_SUCCEEDED(client.prepare(QStringLiteral("SELECT name FROM people WHERE id = ?"))));
        SQLBindParameter(client.statement(), 1, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &id, 0,
                         &zero);
        for (id = 1; id <= 2; ++id) {
            QVERIFY2(SQL_SUCCEEDED(client.executePrepared()), qPrintable(joined(client.lastDiagnostics)));
            QCOMPARE(client.fetchAll(), (QList<QStringList>{{QStringLiteral("Ann %1").arg(id)}}));
            client.closeCursor();
        }
        const QList<TdsRequest> requests = server.requests();
        QCOMPARE(requests.size(), 2);
        QCOMPARE(requests[0].procedure, QStringLiteral("sp_prepexec"));
        QCOMPARE(requests[1].procedure, QStringLiteral("sp_execute"));
        for (int i = 0; i < 2; ++i) {
            QVERIFY(requests[i].rpc);
            QCOMPARE(requests[i].sql, QStringLiteral("SELECT name FROM people WHERE id = @P1"));
            QCOMPARE(requests[i].parameters.value(0).value, QVariant(i + 1));
        }
    }

    void transactionRequestsAreAnswered()
    {
        ScriptedTdsServer server;
        server.answer(QStringLiteral("write"), TdsReply().rowCount(1));
        OdbcClient client;
        QVERIFY(client.connect(server.odbcConnectionString()));
        QVERIFY(SQL_SUCCEEDED(SQLSetConnectAttr(client.connection(), SQL_ATTR_AUTOCOMMIT,
                                                reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), 0)));
        QVERIFY(SQL_SUCCEEDED(client.execute(QStringLiteral("EXEC write"))));
        QVERIFY(SQL_SUCCEEDED(SQLEndTran(SQL_HANDLE_DBC, client.connection(), SQL_ROLLBACK)));
        QVERIFY(SQL_SUCCEEDED(client.execute(QStringLiteral("EXEC write"))));
        QVERIFY(SQL_SUCCEEDED(SQLEndTran(SQL_HANDLE_DBC, client.connection(), SQL_COMMIT)));
        QStringList log;
        for (const TdsRequest &request : server.requests())
            log.append(request.sql);
        // The rollback asks the server to begin the next transaction at once, as the driver does.
        QCOMPARE(log, texts({"BEGIN TRANSACTION", "EXEC write", "ROLLBACK TRANSACTION", "EXEC write",
                             "COMMIT TRANSACTION"}));
    }

private:
};

QTEST_GUILESS_MAIN(TestScriptedTdsServer)
#include "tst_ScriptedTdsServer.moc"
