#include "db/Connection.h"
#include "db/DatabaseError.h"
#include "db/Query.h"
#include "support/ScriptedTdsServer.h"

#include <QtTest>

using namespace Qt::StringLiterals;
using testsupport::ScriptedTdsServer;
using testsupport::TdsColumn;
using testsupport::TdsReply;
using testsupport::TdsType;

namespace {

const QString kDenied =
    u"The SELECT permission was denied on the object 'sysjobs', database 'msdb', schema 'dbo'."_s;

// The server's error for running sql on the connection (with :name parameters, if any, bound as
// Unicode text): its number and text, or 0 and an empty text when it ran.
std::pair<int, QString> errorOf(db::Connection &connection, const QString &sql,
                                const QVariantMap &parameters = {})
{
    db::Query query(connection);
    query.setSql({sql});
    for (auto it = parameters.cbegin(); it != parameters.cend(); ++it)
        query.setParameter(it.key(), it.value());
    try {
        query.execute();
    } catch (const db::DatabaseError &error) {
        return {error.nativeError(), error.message()};
    }
    return {0, QString()};
}

} // namespace

// The rules by which the scripted server refuses what SQL Server refuses, through the real driver.
class tst_ScriptedServerRules : public QObject
{
    Q_OBJECT

private slots:
    void severalLoginsAndWhichOneConnected()
    {
        ScriptedTdsServer server;
        server.addLogin(u"Reader"_s, u"r3ad"_s);
        db::Connection reader(server.oledbConnectionStringFor(u"reader"_s));
        reader.open();
        db::Connection admin(server.oledbConnectionString());
        admin.open();
        QCOMPARE(server.connections().value(0).user, u"reader"_s);
        QCOMPARE(server.connections().value(1).user, u"sa"_s);

        db::Connection wrong(server.oledbConnectionStringFor(u"reader"_s).replace(u"r3ad"_s, u"secret"_s));
        try {
            wrong.open();
            QFAIL("a login with another login's password was accepted");
        } catch (const db::DatabaseError &error) {
            QCOMPARE(error.nativeError(), 18456);
        }
    }

    void deniedObjectInAnySpelling_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<bool>("denied");
        QTest::newRow("three parts") << u"select name from msdb.dbo.sysjobs"_s << true;
        QTest::newRow("bracketed, aliased")
            << u"select [j].[name] from [msdb].[dbo].[sysjobs] as [j]"_s << true;
        QTest::newRow("schema left out") << u"select * from MSDB..SysJobs"_s << true;
        QTest::newRow("after a USE in the batch") << u"use msdb\nselect * from dbo.sysjobs"_s << true;
        QTest::newRow("in a join after other statements")
            << u"select 1\nselect * from msdb.dbo.sysjobsteps s join msdb.dbo.sysjobs j on j.job_id = s.job_id"_s
            << true;
        QTest::newRow("dynamic SQL") << u"exec('select * from msdb.dbo.sysjobs')"_s << true;
        QTest::newRow("parameterised") << u"select * from msdb.dbo.sysjobs where name = :name"_s << true;
        QTest::newRow("another table") << u"select * from msdb.dbo.sysjobsteps"_s << false;
        QTest::newRow("another database") << u"select * from master.dbo.sysjobs"_s << false;
        QTest::newRow("a literal names nothing")
            << u"select 'msdb.dbo.sysjobs' -- msdb.dbo.sysjobs"_s << false;
    }

    void deniedObjectInAnySpelling()
    {
        QFETCH(QString, sql);
        QFETCH(bool, denied);
        ScriptedTdsServer server;
        // Spellings a case-insensitive server resolves to the table: the rights follow the
        // object, not how it is written.
        server.setCaseSensitiveCatalog(false);
        server.addLogin(u"reader"_s, u"r3ad"_s);
        server.denySelect(u"READER"_s, u"msdb.dbo.sysjobs"_s);
        server.answer(QRegularExpression(u"."_s), TdsReply().rowCount(1));
        const QVariantMap parameters{{u"name"_s, u"backup"_s}};

        db::Connection reader(server.oledbConnectionStringFor(u"reader"_s));
        const auto [number, message] = errorOf(reader, sql, parameters);
        QCOMPARE(number, denied ? 229 : 0);
        QCOMPARE(message, denied ? kDenied : QString());

        db::Connection admin(server.oledbConnectionString());
        QCOMPARE(errorOf(admin, sql, parameters).first, 0);
    }

    void permissionQueryIsAnsweredByTheServer()
    {
        ScriptedTdsServer server;
        server.addLogin(u"reader"_s, u"r3ad"_s);
        server.denySelect(u"reader"_s, u"[msdb].[dbo].[sysjobs]"_s);
        const QString sql =
            u"select HAS_PERMS_BY_NAME('msdb.dbo.sysjobs', 'OBJECT', 'SELECT') jobs,\n"
            "       has_perms_by_name(N'msdb.dbo.sysjobsteps', N'OBJECT', N'SELECT') as [steps]"_s;
        for (const auto &[user, jobs] : {std::pair{u"reader"_s, 0}, std::pair{u"sa"_s, 1}}) {
            db::Connection connection(server.oledbConnectionStringFor(user));
            db::Query query(connection);
            query.setSql({sql});
            const db::ResultSet &result = query.open();
            QCOMPARE(result.rowCount(), 1);
            QCOMPARE(result.columnName(0), u"jobs"_s);
            QCOMPARE(result.columnName(1), u"steps"_s);
            QCOMPARE(result.value(0, 0), QVariant(jobs));
            QCOMPARE(result.value(0, 1), QVariant(1));
        }
    }

    void useAndDateFormatPersistOnlyFromPlainBatches()
    {
        ScriptedTdsServer server;
        server.setDatabases({u"master"_s, u"Sales"_s});
        server.answer(QRegularExpression(u"select"_s), TdsReply().rowCount(1));
        db::Connection connection(server.oledbConnectionString());
        auto record = [&server] { return server.connections().value(0); };

        QCOMPARE(errorOf(connection, u"set dateformat dmy;\nselect 1\nUSE [sales];\nselect 2"_s).first, 0);
        QCOMPARE(connection.currentDatabase(), u"Sales"_s); // the driver saw the change as well
        QCOMPARE(record().currentDatabase, u"Sales"_s);
        QCOMPARE(record().dateFormat, u"dmy"_s);
        QCOMPARE(record().database, u"master"_s);
        QCOMPARE(server.requests().last().dateFormat, u"mdy"_s); // as it arrived

        // Inside sp_executesql both end with the request.
        QCOMPARE(errorOf(connection, u"set dateformat ymd use master select :n"_s, {{u"n"_s, 1}}).first, 0);
        QVERIFY(server.requests().last().rpc);
        QCOMPARE(errorOf(connection, u"select 3"_s).first, 0);
        QCOMPARE(server.requests().last().dateFormat, u"dmy"_s);
        QCOMPARE(server.requests().last().database, u"Sales"_s);
        QCOMPARE(record().currentDatabase, u"Sales"_s);

        // An unknown database ends the batch at its USE; the USE before it stays.
        QCOMPARE(errorOf(connection, u"use master\nuse [nowhere]\nselect 4"_s).first, 911);
        QCOMPARE(record().currentDatabase, u"master"_s);
        QCOMPARE(connection.currentDatabase(), u"master"_s);
        QCOMPARE(server.requests().last().sql, u"use master\nuse [nowhere]\nselect 4"_s);
    }

    void temporaryTablesThroughTheDriver()
    {
        ScriptedTdsServer server;
        server.answer(QRegularExpression(u"."_s), TdsReply().rowCount(1));
        db::Connection first(server.oledbConnectionString());
        db::Connection second(server.oledbConnectionString());

        QCOMPARE(errorOf(first, u"create table #t (a int)\ncreate table ##g (a int)"_s).first, 0);
        QCOMPARE(errorOf(first, u"insert #t values (:v)"_s, {{u"v"_s, 1}}).first, 0);
        QCOMPARE(errorOf(second, u"select * from #t"_s), std::pair(208, u"Invalid object name '#t'."_s));
        QCOMPARE(errorOf(second, u"insert ##g select a from ##g"_s).first, 0);

        // A #table that sp_executesql creates is gone when it returns.
        QCOMPARE(errorOf(second, u"create table #p (a int) insert #p values (:v)"_s, {{u"v"_s, 1}}).first, 0);
        QCOMPARE(errorOf(second, u"select * from #p"_s).first, 208);

        // The scripted answer never covers a refused request: the error is the reply.
        QCOMPARE(errorOf(first, u"create table #t (a int)"_s).first, 2714);
        QCOMPARE(errorOf(first, u"drop table #gone"_s).first, 3701);

        first.close();
        QTRY_COMPARE(server.openConnections(), 1);
        QCOMPARE(errorOf(second, u"select * from ##g"_s).first, 208);
    }
};

QTEST_GUILESS_MAIN(tst_ScriptedServerRules)
#include "tst_ScriptedServerRules.moc"
