#include "db/Connection.h"
#include "db/DatabaseError.h"
#include "db/Query.h"
#include "support/ScriptedTdsServer.h"

#include <QElapsedTimer>
#include <QtTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using namespace Qt::StringLiterals;
using db::ParamType;
using testsupport::ScriptedTdsServer;
using testsupport::TdsColumn;
using testsupport::TdsReply;
using testsupport::TdsRequest;
using testsupport::TdsType;

namespace {

// A loopback socket that accepts connections into its backlog but never answers.
class SilentListener
{
public:
    SilentListener()
    {
        m_socket = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_socket, reinterpret_cast<sockaddr *>(&address), sizeof address);
        ::listen(m_socket, 4);
        socklen_t length = sizeof address;
        ::getsockname(m_socket, reinterpret_cast<sockaddr *>(&address), &length);
        m_port = ntohs(address.sin_port);
    }
    ~SilentListener() { ::close(m_socket); }
    quint16 port() const { return m_port; }

private:
    int m_socket = -1;
    quint16 m_port = 0;
};

quint16 closedPort()
{
    SilentListener listener; // bound, then closed when it goes out of scope
    return listener.port();
}

QString connectionStringTo(quint16 port, const QString &password = u"secret"_s)
{
    return u"Provider=SQLOLEDB.1;Password=%1;Persist Security Info=True;User ID=sa;Initial Catalog=master;"
           "Data Source=127.0.0.1,%2;Use Procedure for Prepare=1;Auto Translate=True;Packet Size=4096;"
           "Use Encryption for Data=False;Tag with column collation when possible=False"_s.arg(password)
               .arg(port);
}

// The error that f raises; an error of another class or none at all comes back as an Error with
// an empty state and a message saying so, which the checks that follow reject.
template <class Error, class F> Error expectError(F &&f)
{
    try {
        f();
    } catch (const db::DatabaseError &error) {
        if (const auto *expected = dynamic_cast<const Error *>(&error))
            return *expected;
        return Error(u"unexpected %1: %2"_s.arg(error.className(), error.message()));
    }
    return Error(u"no error was raised"_s);
}

} // namespace

class tst_Query : public QObject
{
    Q_OBJECT

private slots:
    void loginSucceedsAndAQueryOpensAClosedConnection()
    {
        ScriptedTdsServer server;
        server.setDatabases({u"master"_s, u"Sales"_s});
        server.answer(u"select 1"_s, TdsReply().resultSet({{u"n"_s, TdsType::Int}}, {{1}}));
        db::Connection connection(server.oledbConnectionString(u"Sales"_s));
        QVERIFY(!connection.isOpen());
        QCOMPARE(connection.currentDatabase(), u"Sales"_s);
        db::Query query(connection);
        query.addLine(u"select 1"_s);
        db::ResultSet &result = query.open();
        QVERIFY(connection.isOpen());
        QVERIFY(query.isActive());
        QCOMPARE(result.rowCount(), 1);
        QCOMPARE(result.field(u"N"_s), QVariant(1));
        QCOMPARE(connection.currentDatabase(), u"Sales"_s);
        QCOMPARE(server.requests().last().database, u"Sales"_s);
        QCOMPARE(server.requests().last().sql, u"select 1"_s);
        QVERIFY(!server.requests().last().rpc);
        // The session carries the program's name (the test's here).
        QVERIFY(!QCoreApplication::applicationName().isEmpty());
        QCOMPARE(server.connections().last().application, QCoreApplication::applicationName());
    }

    void passwordWithSeparatorsLogsIn()
    {
        ScriptedTdsServer server;
        server.setLogin(u"sa"_s, u"p;a\"s}s{=w Ё "_s);
        db::Connection connection(server.oledbConnectionString());
        connection.open();
        QVERIFY(connection.isOpen());
    }

    void failedLoginIsAConnectionErrorWithTheServerText()
    {
        ScriptedTdsServer server;
        db::Connection connection(connectionStringTo(server.port(), u"wrong"_s));
        const auto error = expectError<db::ConnectionError>([&] { connection.open(); });
        QCOMPARE(error.className(), u"ConnectionError"_s);
        QCOMPARE(error.nativeError(), 18456);
        QCOMPARE(error.sqlState(), u"42000"_s);
        QVERIFY2(error.message().startsWith(u"Login failed for user 'sa'."_s), qPrintable(error.message()));
        QVERIFY2(!error.message().contains(u"[FreeTDS]"_s), qPrintable(error.message()));
        QVERIFY(!connection.isOpen());
    }

    void closedPortNamesHostAndPort()
    {
        const quint16 port = closedPort();
        db::Connection connection(connectionStringTo(port));
        const auto error = expectError<db::ConnectionError>([&] { connection.open(); });
        QVERIFY2(error.message().contains(u"127.0.0.1"_s) && error.message().contains(QString::number(port)),
                 qPrintable(error.message()));
        QVERIFY2(error.sqlState().startsWith(u"08"_s), qPrintable(error.sqlState()));
    }

    void silentServerTimesOutAtLogin()
    {
        SilentListener listener;
        db::Connection connection(connectionStringTo(listener.port()));
        connection.setLoginTimeout(1);
        QElapsedTimer timer;
        timer.start();
        const auto error = expectError<db::ConnectionError>([&] { connection.open(); });
        QVERIFY2(timer.elapsed() < 10000, "the login time-out did not end the wait");
        QVERIFY(!error.message().isEmpty());
        QVERIFY(!connection.isOpen());
    }

    void everyCommonTypeWithNullsAndNonAsciiText()
    {
        ScriptedTdsServer server;
        const QList<TdsColumn> columns = {
            {u"i"_s, TdsType::Int},
            {u"b"_s, TdsType::BigInt},
            {u"bit"_s, TdsType::Bit},
            {u"f"_s, TdsType::Float},
            {u"d"_s, TdsType::Decimal, 0, 18, 2},
            {u"dt"_s, TdsType::DateTime},
            {u"Имя"_s, TdsType::NVarChar, 128},
            {u"v"_s, TdsType::VarChar, 50},
            {u"nm"_s, TdsType::NVarCharMax},
            {u"vm"_s, TdsType::VarCharMax},
            {u"si"_s, TdsType::SmallInt},
            {u"day"_s, TdsType::Date},
            {u"money"_s, TdsType::Decimal, 0, 19, 4},
            {u"wide"_s, TdsType::Decimal, 0, 38, 10},
        };
        const QString longText = QString(9000, QChar(u'Ж')) + u"конец"_s;
        const QList<QVariantList> rows = {
            {-7, Q_INT64_C(9000000000), true, 1.5, u"-1234.56"_s,
             QDateTime(QDate(2024, 2, 29), QTime(23, 59, 58, 997)), u"Привет, мир ☺ 𝄞"_s, u"Ёлка ъ"_s,
             longText, u"Шкаф"_s, 12, QDate(1000, 1, 1), u"12.3456"_s,
             u"1234567890123456789012345678.0123456789"_s},
            {QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(),
             QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant()},
            {0, 0, false, -0.25, u"0.5"_s, QDateTime(QDate(1900, 1, 1), QTime(0, 0)), u""_s, u""_s, u""_s,
             u""_s, -1, QDate(2000, 3, 1), u"0"_s, u"0"_s},
        };
        server.answer(u"SELECT * FROM types"_s, TdsReply().resultSet(columns, rows));
        db::Connection connection(server.oledbConnectionString());
        db::Query query(connection);
        query.setSql({u"SELECT * FROM types"_s});
        const db::ResultSet &result = query.open();
        QCOMPARE(result.columnCount(), columns.size());
        QCOMPARE(result.rowCount(), 3);
        QCOMPARE(result.columnName(6), u"Имя"_s);

        const QList<QMetaType::Type> types = {QMetaType::Int,     QMetaType::LongLong, QMetaType::Bool,
                                              QMetaType::Double,  QMetaType::QString,  QMetaType::QDateTime,
                                              QMetaType::QString, QMetaType::QString,  QMetaType::QString,
                                              QMetaType::QString, QMetaType::Int,      QMetaType::QDate,
                                              QMetaType::QString, QMetaType::QString};
        for (int c = 0; c < types.size(); ++c) {
            QCOMPARE(result.column(c).valueType, types[c]);
            QCOMPARE(result.value(0, c).typeId(), int(types[c]));
            QVERIFY2(!result.value(1, c).isValid(), qPrintable(result.columnName(c)));
        }
        QCOMPARE(result.value(0, 0), QVariant(-7));
        QCOMPARE(result.value(0, 1), QVariant(Q_INT64_C(9000000000)));
        QCOMPARE(result.value(0, 2), QVariant(true));
        QCOMPARE(result.value(0, 3), QVariant(1.5));
        QCOMPARE(result.value(0, 4), QVariant(u"-1234.56"_s)); // decimals exactly, as the server's text
        QCOMPARE(result.value(0, 5).toDateTime(), QDateTime(QDate(2024, 2, 29), QTime(23, 59, 58, 997)));
        QCOMPARE(result.value(0, 6), QVariant(u"Привет, мир ☺ 𝄞"_s));
        QCOMPARE(result.value(0, 7), QVariant(u"Ёлка ъ"_s));
        QCOMPARE(result.value(0, 8).toString(), longText);
        QCOMPARE(result.value(0, 9), QVariant(u"Шкаф"_s));
        QCOMPARE(result.value(0, 10), QVariant(12));
        QCOMPARE(result.value(0, 11), QVariant(QDate(1000, 1, 1)));
        QCOMPARE(result.value(0, 12), QVariant(u"12.3456"_s));
        QCOMPARE(result.value(0, 13), QVariant(u"1234567890123456789012345678.0123456789"_s));
        QCOMPARE(result.value(2, 6), QVariant(u""_s)); // empty, not NULL
        QCOMPARE(result.value(2, 8), QVariant(u""_s));
        QCOMPARE(result.value(2, 2), QVariant(false));
    }

    void eachParameterTypeAsTheServerReceivesIt()
    {
        ScriptedTdsServer server;
        server.answer(u"INSERT INTO t"_s, TdsReply().rowCount(1));
        db::Connection connection(server.oledbConnectionString());
        db::Query query(connection);
        query.addLine(u"INSERT INTO t VALUES (:u, :a, :i, :big,"_s);
        query.addLine(u" :flag, :at, :nothing, ':literal', :u, :long, :nulltext, :along)"_s);
        const QString longText = QString(10000, QChar(u'я')) + u"!"_s;
        const QString longAnsi = QString(9000, QChar(u'ж'));
        query.setParameter(u"u"_s, u"Иван ъ's ☺"_s, ParamType::Unicode);
        query.setParameter(u"A"_s, u"Шкаф"_s, ParamType::Ansi);
        query.setParameter(u"i"_s, -42, ParamType::Int);
        query.setParameter(u"big"_s, Q_INT64_C(-9000000000), ParamType::BigInt);
        query.setParameter(u"flag"_s, true, ParamType::Bool);
        query.setParameter(u"at"_s, QDateTime(QDate(2023, 12, 31), QTime(13, 14, 15, 120)),
                           ParamType::DateTime);
        query.setParameter(u"nothing"_s, QVariant(), ParamType::Null);
        query.setParameter(u"long"_s, longText, ParamType::Unicode);
        query.setParameter(u"nulltext"_s, QVariant(), ParamType::Unicode);
        query.setParameter(u"along"_s, longAnsi, ParamType::Ansi);
        QCOMPARE(query.execute(), 1);

        const TdsRequest request = server.requests().last();
        QVERIFY(request.rpc);
        QCOMPARE(request.sql,
                 u"INSERT INTO t VALUES (@P1, @P2, @P3, @P4,\r\n @P5, @P6, @P7, ':literal', @P8, @P9, "
                 "@P10, @P11)"_s);
        QCOMPARE(request.parameters.size(), 11);
        QStringList declared;
        for (const auto &parameter : request.parameters)
            declared << parameter.declaredType.toLower();
        const QString all = declared.join(u", "_s);
        QVERIFY2(declared[0].startsWith(u"nvarchar("_s), qPrintable(all));
        QVERIFY2(declared[1].startsWith(u"varchar("_s), qPrintable(all));
        QCOMPARE(declared[2], u"int"_s);
        QCOMPARE(declared[3], u"bigint"_s);
        QCOMPARE(declared[4], u"bit"_s);
        QVERIFY2(declared[5].startsWith(u"datetime"_s), qPrintable(all));
        QVERIFY2(declared[8] == u"nvarchar(max)"_s || declared[8] == u"ntext"_s, qPrintable(all));
        QVERIFY2(declared[10] == u"varchar(max)"_s || declared[10] == u"text"_s, qPrintable(all));

        QCOMPARE(request.parameters[0].value.toString(), u"Иван ъ's ☺"_s);
        QCOMPARE(request.parameters[1].value.toString(), u"Шкаф"_s);
        QCOMPARE(request.parameters[2].value, QVariant(-42));
        QCOMPARE(request.parameters[3].value.toLongLong(), Q_INT64_C(-9000000000));
        QCOMPARE(request.parameters[4].value, QVariant(true));
        QCOMPARE(request.parameters[5].value.toDateTime(),
                 QDateTime(QDate(2023, 12, 31), QTime(13, 14, 15, 120)));
        QVERIFY(!request.parameters[6].value.isValid());
        QCOMPARE(request.parameters[7].value.toString(), u"Иван ъ's ☺"_s);
        QCOMPARE(request.parameters[8].value.toString().size(), longText.size());
        QCOMPARE(request.parameters[8].value.toString(), longText);
        QVERIFY(!request.parameters[9].value.isValid());
        QCOMPARE(request.parameters[10].value.toString(), longAnsi);
    }

    void missingOrUnconvertibleParameterIsRefusedBeforeSending()
    {
        ScriptedTdsServer server;
        db::Connection connection(server.oledbConnectionString());
        db::Query query(connection);
        query.setSql({u"select :a, :b"_s});
        query.setParameter(u"a"_s, 1, ParamType::Int);
        QVERIFY_THROWS_EXCEPTION(db::DatabaseError, query.execute());
        query.setParameter(u"b"_s, u"abc"_s, ParamType::Int);
        QVERIFY_THROWS_EXCEPTION(db::DatabaseError, query.execute());
        QVERIFY(server.requests().isEmpty());
    }

    void rowCountsBeforeTheResultSetAndInformationalMessages()
    {
        ScriptedTdsServer server;
        server.answer(u"UPDATE t"_s, TdsReply()
                                         .rowCount(3)
                                         .info(0, u"напечатано"_s)
                                         .resultSet({{u"a"_s, TdsType::Int}}, {{1}, {2}})
                                         .resultSet({{u"b"_s, TdsType::Int}}, {{3}})
                                         .rowCount(5)
                                         .info(5701, u"Changed database context to 'x'."_s));
        db::Connection connection(server.oledbConnectionString());
        db::Query query(connection);
        query.setSql({u"UPDATE t SET a = 1"_s, u"SELECT a FROM t"_s, u"SELECT b FROM t"_s});
        const db::ResultSet &result = query.open();
        QCOMPARE(result.columnName(0), u"a"_s);
        QCOMPARE(result.rowCount(), 2);
        QCOMPARE(query.execute(), 5);
    }

    // A linked server's error only names the provider; the provider's reason (message 7412,
    // severity 0) comes before it and joins the error's text. Other messages stay out.
    void linkedServerErrorCarriesTheProvidersReason()
    {
        ScriptedTdsServer server;
        const QString reason = u"OLE DB provider \"MSDASQL\" for linked server \"my1\" returned message "
                               u"\"Access denied for user 'x'\"."_s;
        const QString failure =
            u"Cannot initialize the data source object of OLE DB provider \"MSDASQL\" for "
            u"linked server \"my1\"."_s;
        server.answer(u"openquery"_s, TdsReply()
                                          .info(5701, u"Changed database context to 'x'."_s)
                                          .info(7412, reason)
                                          .error(7303, failure));
        db::Connection connection(server.oledbConnectionString());
        db::Query query(connection);
        query.setSql({u"select * from openquery([my1], 'select 1')"_s});
        const auto error = expectError<db::DatabaseError>([&] { query.open(); });
        QCOMPARE(error.nativeError(), 7303);
        QCOMPARE(error.message(), failure + u"\n"_s + reason);
    }

    // The user's own text: colons of labels and strings are text, and it goes as a plain batch
    // (a parameterised request would run it inside sp_executesql).
    void rawTextGoesUnchangedAsAPlainBatch()
    {
        ScriptedTdsServer server;
        server.answer(u"retry:"_s, TdsReply().rowCount(1));
        db::Connection connection(server.oledbConnectionString());
        db::Query query(connection);
        const QString text = u"retry:BEGIN\r\nselect ':x', @a\u00a0:y"_s;
        query.setRaw(true);
        query.setSql({text});
        QCOMPARE(query.execute(), 1);
        const TdsRequest request = server.requests().constLast();
        QVERIFY(!request.rpc);
        QCOMPARE(request.sql, text);
    }

    // A text that selects rows and ends with "select @@ROWCOUNT cnt": the count comes from the last
    // result set, and the rows before it are not kept.
    void openLastRowKeepsOnlyTheLastResultSet()
    {
        ScriptedTdsServer server;
        server.answer(u"many"_s,
                      TdsReply()
                          .repeatedRows({{u"a"_s, TdsType::NVarChar, 20}}, {{u"x"_s}, {u"y"_s}}, 5000)
                          .rowCount(2)
                          .resultSet({{u"cnt"_s, TdsType::Int}}, {{5000}}));
        server.answer(u"none"_s, TdsReply().rowCount(3));
        db::Connection connection(server.oledbConnectionString());
        db::Query query(connection);
        query.setSql({u"select many"_s});
        const db::ResultSet &last = query.openLastRow();
        QCOMPARE(last.columnCount(), 1);
        QCOMPARE(last.columnName(0), u"cnt"_s);
        QCOMPARE(last.rowCount(), 1);
        QCOMPARE(last.value(0, 0), QVariant(5000));

        query.setSql({u"none"_s});
        QCOMPARE(query.openLastRow().columnCount(), 0);
    }

    void errorInTheMiddleOfABatch()
    {
        ScriptedTdsServer server;
        server.answer(u"SELECT a"_s, TdsReply()
                                         .resultSet({{u"a"_s, TdsType::Int}}, {{1}})
                                         .error(208, u"Invalid object name 'nosuch'."_s, 16, 1)
                                         .resultSet({{u"b"_s, TdsType::Int}}, {{2}}));
        server.answer(u"EXEC later"_s, TdsReply().resultSet({{u"n"_s, TdsType::Int}}, {{7}}));
        db::Connection connection(server.oledbConnectionString());
        db::Query query(connection);
        query.setSql({u"SELECT a FROM t; SELECT b FROM nosuch"_s});
        const auto error = expectError<db::DatabaseError>([&] { query.open(); });
        QCOMPARE(error.className(), u"DatabaseError"_s);
        QCOMPARE(error.nativeError(), 208);
        QVERIFY2(!error.sqlState().isEmpty() && !error.sqlState().startsWith(u"01"_s),
                 qPrintable(error.sqlState()));
        QCOMPARE(error.message(), u"Invalid object name 'nosuch'."_s);
        QVERIFY(!query.isActive());
        QVERIFY_THROWS_EXCEPTION(db::DatabaseError, query.execute());

        query.setSql({u"EXEC later"_s});
        QCOMPARE(query.open().value(0, 0), QVariant(7));
    }

    void timeOutThenTheDoubledTimeOutSucceeds()
    {
        ScriptedTdsServer server;
        server.answer(u"slow"_s, TdsReply().delay(1600).resultSet({{u"n"_s, TdsType::Int}}, {{1}}));
        db::Connection connection(server.oledbConnectionString());
        db::Query query(connection);
        QCOMPARE(query.timeout(), 30);
        query.setSql({u"EXEC slow"_s});
        query.setTimeout(1);
        QElapsedTimer timer;
        timer.start();
        const auto error = expectError<db::TimeoutError>([&] { query.open(); });
        QVERIFY2(timer.elapsed() < 1500, "the time-out did not end the wait");
        QCOMPARE(error.className(), u"TimeoutError"_s);
        QVERIFY(error.sqlState().startsWith(u"HYT"_s));
        QVERIFY(connection.isOpen());

        query.setTimeout(2 * query.timeout());
        QCOMPARE(query.open().value(0, 0), QVariant(1));
    }

    void cancelFromAnotherThread()
    {
        ScriptedTdsServer server;
        server.answer(u"slow"_s, TdsReply().delay(5000).rowCount(1));
        server.answer(u"quick"_s, TdsReply().rowCount(2));
        db::Connection connection(server.oledbConnectionString());
        db::Query query(connection);
        query.cancel(); // nothing runs: no effect
        query.setSql({u"EXEC slow"_s});
        std::thread canceller([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            query.cancel();
        });
        QElapsedTimer timer;
        timer.start();
        const auto error = expectError<db::CancelledError>([&] { query.execute(); });
        canceller.join();
        QVERIFY2(timer.elapsed() < 4000, "the cancel did not end the wait");
        QCOMPARE(error.sqlState(), u"HY008"_s);
        query.setSql({u"EXEC quick"_s});
        QCOMPARE(query.execute(), 2);
    }

    // A cancel that comes while no statement runs is not lost: the command's next statement, or
    // the USE of a database switch, stops without reaching the server.
    void connectionCancelWhileNothingRunsStopsTheNextStatement_data()
    {
        QTest::addColumn<bool>("databaseSwitch");
        QTest::newRow("statement") << false;
        QTest::newRow("USE") << true;
    }
    void connectionCancelWhileNothingRunsStopsTheNextStatement()
    {
        QFETCH(bool, databaseSwitch);
        ScriptedTdsServer server;
        server.setDatabases({u"master"_s, u"Sales"_s});
        server.answer(u"quick"_s, TdsReply().rowCount(2));
        db::Connection connection(server.oledbConnectionString());
        db::Query query(connection);
        query.setSql({u"EXEC quick"_s});
        QCOMPARE(query.execute(), 2);
        const qsizetype sent = server.requests().size();

        connection.cancel();
        QVERIFY(connection.cancelRequested());
        const auto error = expectError<db::CancelledError>([&] {
            if (databaseSwitch)
                connection.setCurrentDatabase(u"Sales"_s);
            else
                query.execute();
        });
        QCOMPARE(error.sqlState(), u"HY008"_s);
        QCOMPARE(server.requests().size(), sent);
        QCOMPARE(server.attentionCount(), 0);
        QCOMPARE(connection.currentDatabase(), u"master"_s);

        connection.clearCancel();
        connection.setCurrentDatabase(u"Sales"_s);
        QCOMPARE(query.execute(), 2);
        QCOMPARE(server.requests().last().database, u"Sales"_s);
    }

    void connectionCancelStopsTheRunningStatement()
    {
        ScriptedTdsServer server;
        server.answer(u"slow"_s, TdsReply().delay(10000).rowCount(1));
        db::Connection connection(server.oledbConnectionString());
        db::Query query(connection);
        query.setSql({u"EXEC slow"_s});
        std::thread canceller([&] {
            for (int wait = 0; wait < 500 && server.requests().isEmpty(); ++wait)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            connection.cancel();
        });
        QElapsedTimer timer;
        timer.start();
        expectError<db::CancelledError>([&] { query.execute(); });
        canceller.join();
        QVERIFY2(timer.elapsed() < 5000, "the cancel did not end the wait");
        QCOMPARE(server.attentionCount(), 1);
    }

    void useSwitchesTheDatabaseForTheFollowingQueries()
    {
        ScriptedTdsServer server;
        server.setDatabases({u"master"_s, u"Второй"_s, u"a]b"_s});
        server.answer(u"SELECT 2"_s, TdsReply().rowCount(0));
        db::Connection connection(server.oledbConnectionString());
        connection.open();
        connection.setCurrentDatabase(u"Второй"_s);
        QCOMPARE(connection.currentDatabase(), u"Второй"_s);
        db::Query query(connection);
        query.setSql({u"SELECT 2"_s});
        query.execute();
        QCOMPARE(server.requests().last().database, u"Второй"_s);

        connection.setCurrentDatabase(u"a]b"_s);
        QCOMPARE(connection.currentDatabase(), u"a]b"_s);
        const auto error =
            expectError<db::DatabaseError>([&] { connection.setCurrentDatabase(u"nowhere"_s); });
        QCOMPARE(error.nativeError(), 911);
        QCOMPARE(connection.currentDatabase(), u"a]b"_s);

        // a USE in a plain batch persists as well
        query.setSql({u"USE [master]"_s});
        query.execute();
        QCOMPARE(connection.currentDatabase(), u"master"_s);

        // chosen while closed: the next open starts there
        connection.close();
        connection.setCurrentDatabase(u"Второй"_s);
        query.setSql({u"SELECT 2"_s});
        query.execute();
        QCOMPARE(server.requests().last().database, u"Второй"_s);
    }

    void droppedConnectionReconnectsOnTheNextQuery()
    {
        ScriptedTdsServer server;
        server.answer(u"drop"_s, TdsReply().dropConnection());
        server.answer(u"quick"_s, TdsReply().rowCount(4));
        db::Connection connection(server.oledbConnectionString());
        db::Query query(connection);
        query.setSql({u"EXEC drop"_s});
        const auto error = expectError<db::ConnectionError>([&] { query.execute(); });
        QVERIFY2(error.sqlState().startsWith(u"08"_s), qPrintable(error.message()));
        QVERIFY(!connection.isOpen());
        query.setSql({u"EXEC quick"_s});
        QCOMPARE(query.execute(), 4);
        QCOMPARE(server.loginCount(), 2);
    }

    // The server restarted while the connection was idle: the first statement finds the link gone
    // and reports a lost connection, which closes the connection at once; the next statement logs
    // in anew, here at the restarted server's new address.
    void serverRestartedWhileIdle_data()
    {
        QTest::addColumn<bool>("parameters");
        QTest::newRow("plain batch") << false;
        QTest::newRow("parameterised request") << true;
    }
    void serverRestartedWhileIdle()
    {
        QFETCH(bool, parameters);
        auto before = std::make_unique<ScriptedTdsServer>();
        before->answer(u"quick"_s, TdsReply().rowCount(4));
        db::Connection connection(before->oledbConnectionString());
        db::Query query(connection);
        query.setSql({parameters ? u"EXEC quick :n"_s : u"EXEC quick"_s});
        query.setParameter(u"n"_s, 1, ParamType::Int);
        QCOMPARE(query.execute(), 4);

        before.reset();
        ScriptedTdsServer after;
        after.answer(u"quick"_s, TdsReply().rowCount(4));
        connection.setConnectionString(after.oledbConnectionString());
        const auto error = expectError<db::ConnectionError>([&] { query.execute(); });
        QVERIFY2(error.sqlState().startsWith(u"08"_s), qPrintable(error.message()));
        QVERIFY(!connection.isOpen());
        QCOMPARE(query.execute(), 4);
        QCOMPARE(after.loginCount(), 1);
    }

    void largeResultsAcrossManyFetches_data()
    {
        QTest::addColumn<bool>("unbounded");
        QTest::newRow("bound columns") << false;
        QTest::newRow("with a (max) column") << true;
    }
    void largeResultsAcrossManyFetches()
    {
        QFETCH(bool, unbounded);
        ScriptedTdsServer server;
        const QList<TdsColumn> columns = {
            {u"id"_s, TdsType::Int},
            {u"name"_s, unbounded ? TdsType::NVarCharMax : TdsType::NVarChar, 50},
            {u"at"_s, TdsType::DateTime}};
        const auto generator = [](qint64 row) {
            return QVariantList{int(row), row % 7 == 0 ? QVariant() : QVariant(u"строка %1"_s.arg(row)),
                                QDateTime(QDate(2020, 1, 1).addDays(row % 1000), QTime(1, 2, 3))};
        };
        server.answer(u"all"_s, TdsReply().generatedRows(columns, 5000, generator));
        db::Connection connection(server.oledbConnectionString());
        db::Query query(connection);
        query.setSql({u"SELECT all"_s});
        db::ResultSet &result = query.open();
        QCOMPARE(result.rowCount(), 5000);
        for (int row : {0, 1, 1023, 1024, 4999}) {
            QCOMPARE(result.value(row, 0), QVariant(row));
            QCOMPARE(result.value(row, 1), generator(row)[1]);
            QCOMPARE(result.value(row, 2).toDateTime(), generator(row)[2].toDateTime());
        }
        result.sort(u"name DESC"_s);
        QVERIFY(!result.value(4999, 1).isValid());
        QCOMPARE(result.value(0, 1), QVariant(u"строка 999"_s));
    }
};

QTEST_GUILESS_MAIN(tst_Query)
#include "tst_Query.moc"
