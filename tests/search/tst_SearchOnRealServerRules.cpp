#include "db/Connection.h"
#include "db/DatabaseError.h"
#include "db/Query.h"
#include "search/AllDatabasesSearch.h"
#include "search/DiskScriptSearchRun.h"
#include "search/JobsAccess.h"
#include "search/ObjectSearchRequest.h"
#include "search/ResultStore.h"
#include "search/Wildcards.h"
#include "support/ScriptedTdsServer.h"

#include <QtTest>

#include <thread>

using namespace search;
using namespace testsupport;
using namespace Qt::StringLiterals;

// The searches against a server that refuses what SQL Server refuses: a login without rights on
// the msdb job tables, session state that outlives a batch, temporary tables that belong to one
// session. Each case is one that a search got wrong before.

namespace {

const QString allBatchMarker = u"insert #db_search_res (db, crdate, type, name, tablename, rows"_s;

ObjectSearchRequest everything()
{
    ObjectSearchRequest request;
    request.pattern = u"%Orders%"_s;
    request.allKinds = true;
    request.createdFrom = QDateTime(QDate(1753, 1, 1), QTime(0, 0));
    request.createdTo = QDateTime(QDate(9999, 12, 31), QTime(0, 0));
    return request;
}

void bind(db::Query &query, const QString &database)
{
    ObjectSearchRequest request = everything();
    request.database = database;
    BindObjectSearchParameters(query, request);
}

// The server as a real one would answer the steps of the all-databases search.
void answerAllDatabasesSearch(ScriptedTdsServer &server)
{
    server.answer(u"create table #db_search_res"_s, TdsReply().rowCount(0));
    server.answer(allBatchMarker, TdsReply().rowCount(2));
    server.answer(QRegularExpression(u"^select db, convert"_s),
                  TdsReply().resultSet({{u"db"_s, TdsType::NVarChar, 258}}, {{u"Alpha"_s}}));
}

QString connectionString(const ScriptedTdsServer &server, const QString &user, const QString &password)
{
    QString text = server.oledbConnectionString();
    text.replace(QRegularExpression(u"User ID=[^;]*"_s), u"User ID="_s + user);
    text.replace(QRegularExpression(u"Password=[^;]*"_s), u"Password="_s + password);
    return text;
}

QList<TdsRequest> requestsContaining(const ScriptedTdsServer &server, const QString &text)
{
    QList<TdsRequest> found;
    for (const TdsRequest &request : server.requests()) {
        if (request.sql.contains(text))
            found << request;
    }
    return found;
}

TdsConnectionRecord lastConnection(const ScriptedTdsServer &server)
{
    return server.connections().last();
}

} // namespace

class TestSearchOnRealServerRules : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A login that is neither sysadmin nor in an msdb SQLAgent role may not read the job tables;
    // with them in the statement the server would refuse the whole search (error 229). The jobs
    // are left out for it, and said to be; a sysadmin gets them.
    void jobsOnlyWhereTheLoginMayReadThem_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<bool>("jobsSearched");
        QTest::newRow("sysadmin") << u"sa"_s << true;
        QTest::newRow("ordinary login") << u"clerk"_s << false;
    }

    void jobsOnlyWhereTheLoginMayReadThem()
    {
        QFETCH(QString, user);
        QFETCH(bool, jobsSearched);
        ScriptedTdsServer server;
        server.setDatabases({u"master"_s, u"Alpha"_s, u"Beta"_s});
        server.addLogin(u"clerk"_s, u"pw"_s);
        server.denySelect(u"clerk"_s, u"msdb.dbo.sysjobs"_s);
        server.denySelect(u"clerk"_s, u"msdb.dbo.sysjobhistory"_s);
        answerAllDatabasesSearch(server);
        db::Connection connection(connectionString(server, user, user == u"sa"_s ? u"secret"_s : u"pw"_s));
        connection.open();

        const JobsDecision jobs = DecideJobsPart(connection, everything());
        QCOMPARE(jobs.part == JobsPart::Searched, jobsSearched);
        QCOMPARE(jobs.leftOutForRights, !jobsSearched);

        db::Query create(connection);
        ResultStore::Recreate(create);
        db::Query qFindAll(connection);
        const QStringList searched =
            SearchAllDatabases(connection, qFindAll, {u"Alpha"_s, u"Beta"_s}, jobs.part, bind);
        QCOMPARE(searched, (QStringList{u"Alpha"_s, u"Beta"_s}));
        QCOMPARE(requestsContaining(server, u"[msdb].[dbo].[sysjobs]"_s).size(), jobsSearched ? 1 : 0);

        // A search that does not ask for jobs does not ask about the rights either.
        server.clearRequests();
        ObjectSearchRequest procedures = everything();
        procedures.allKinds = false;
        procedures.kinds.insert(u"p"_s, true);
        QCOMPARE(int(DecideJobsPart(connection, procedures).part), int(JobsPart::LeftOut));
        QVERIFY(server.requests().isEmpty());
        QVERIFY(!JobsLeftOutText().isEmpty());
    }

    // The disk search and the all-databases search leave the connection as they found it: the
    // user's next statements read dates and resolve names as before.
    void searchesLeaveTheConnectionAsTheyFoundIt()
    {
        ScriptedTdsServer server;
        server.setDatabases({u"Sales"_s, u"Alpha"_s, u"Beta"_s});
        answerAllDatabasesSearch(server);
        server.answer(u"object_id('tempdb..#db_search_res') is null"_s, TdsReply().rowCount(0));
        server.answer(u"insert #db_search_res"_s, TdsReply().rowCount(1));
        db::Connection connection(server.oledbConnectionString(u"Sales"_s));
        connection.open();

        QTemporaryDir folder;
        QFile script(folder.filePath(u"orders.sql"_s));
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write("select * from Orders\n");
        script.close();
        DiskScriptSearchRequest files;
        files.needle = DiskSearchNeedle(u"%Orders%"_s);
        files.from = QDateTime(QDate(2000, 1, 1), QTime(0, 0));
        files.to = QDateTime::currentDateTime();
        QCOMPARE(RunDiskScriptSearch(connection, folder.path(), files), 1);
        QCOMPARE(lastConnection(server).dateFormat, u"mdy"_s);
        QCOMPARE(lastConnection(server).currentDatabase, u"Sales"_s);

        db::Query create(connection);
        ResultStore::Recreate(create);
        db::Query qFindAll(connection);
        SearchAllDatabases(connection, qFindAll, {u"Alpha"_s, u"Beta"_s}, JobsPart::LeftOut, bind);
        QCOMPARE(lastConnection(server).currentDatabase, u"Sales"_s);
        QCOMPARE(lastConnection(server).dateFormat, u"mdy"_s);
        QCOMPARE(connection.currentDatabase(), u"Sales"_s);
    }

    // Two people (or two CI jobs) search one server at once: each session fills and reads a
    // result table of its own. A session that did not search sees no table at all, where a
    // table shared by the server would have shown it the other's rows.
    void twoSessionsKeepTheirOwnRows()
    {
        ScriptedTdsServer server;
        server.setDatabases({u"master"_s, u"Alpha"_s, u"Beta"_s});
        server.answer(u"create table #db_search_res"_s, TdsReply().rowCount(0));
        // Slow inserts, so that the two searches overlap.
        server.answer(allBatchMarker, TdsReply().delay(100).rowCount(2));
        server.answer(QRegularExpression(u"^select db, convert"_s),
                      [](const TdsRequest &request) {
                          return TdsReply().resultSet({{u"db"_s, TdsType::NVarChar, 258}},
                                                      {{u"session %1"_s.arg(request.connection)}});
                      });

        auto search = [&server](QString *failure) {
            try {
                db::Connection connection(server.oledbConnectionString());
                connection.open();
                db::Query create(connection);
                ResultStore::Recreate(create);
                db::Query qFindAll(connection);
                SearchAllDatabases(connection, qFindAll, {u"Alpha"_s, u"Beta"_s}, JobsPart::LeftOut, bind);
                db::Query read(connection);
                ResultStore::Reopen(read);
            } catch (const db::DatabaseError &error) {
                *failure = error.message();
            }
        };
        QString first;
        QString second;
        std::thread one(search, &first);
        std::thread two(search, &second);
        one.join();
        two.join();
        QVERIFY2(first.isEmpty(), qPrintable(first));
        QVERIFY2(second.isEmpty(), qPrintable(second));
        QCOMPARE(requestsContaining(server, allBatchMarker).size(), 4);

        db::Connection bystander(server.oledbConnectionString());
        bystander.open();
        db::Query read(bystander);
        QVERIFY_THROWS_EXCEPTION(db::DatabaseError, ResultStore::Reopen(read));
    }
};

QTEST_GUILESS_MAIN(TestSearchOnRealServerRules)
#include "tst_SearchOnRealServerRules.moc"
