/*
 * Exercises SearchAllDatabases against a ScriptedTdsServer that records every request and answers
 * the search batch by its leading insert text. Each server test opens a Connection to the scripted
 * server and recreates the result table through ResultStore. It then runs the loop with
 * bindPattern as the binder and a lambda that records or counts progress steps. The recorded
 * requests are filtered down to search batches. Their database, text, RPC flag and parameters are
 * checked, and so is the connection's current database afterwards. The data-driven test checks
 * AllDatabasesSearchIncludesFiles alone, with no server.
 */
#include "db/Connection.h"
#include "db/DatabaseError.h"
#include "db/Query.h"
#include "search/AllDatabasesSearch.h"
#include "search/BuildQFAO.h"
#include "search/KindFlags.h"
#include "search/ResultStore.h"
#include "support/ScriptedTdsServer.h"

#include <QtTest>

using namespace search;
using namespace testsupport;

namespace {

// This text is both the key the server answers search batches by and the filter batches() applies,
// so it must match the start of the batch's insert exactly.
const QString batchMarker =
    QStringLiteral("insert #db_search_res (db, crdate, type, name, tablename, rows, content, Description, sch)");

// Binds fstr first and db second, the order the tests read back through parameter(request, 0) and
// parameter(request, 1). The pattern holds a quote, so if it leaked into the SQL text the check
// for O'Brien would see it.
void bindPattern(db::Query &query, const QString &database)
{
    query.setParameter(QStringLiteral("fstr"), QStringLiteral("%O'Brien%"), db::ParamType::Unicode);
    query.setParameter(QStringLiteral("db"), database, db::ParamType::Unicode);
    query.setParameter(QStringLiteral("wf"), 0, db::ParamType::Int);
    query.setParameter(QStringLiteral("all"), true, db::ParamType::Bool);
    // Each flag from KindFlags() is bound false; of the kind choices only all is true.
    for (const KindFlag &flag : KindFlags())
        query.setParameter(flag.parameter, false, db::ParamType::Bool);
    query.setParameter(QStringLiteral("df"), QDateTime(QDate(2000, 1, 1), QTime(9, 26, 54)),
                       db::ParamType::DateTime);
    query.setParameter(QStringLiteral("dt"), QDateTime(QDate(2024, 5, 10), QTime(12, 0)),
                       db::ParamType::DateTime);
}

// Keeps the recorded requests whose text holds batchMarker, in the order the server received them.
// Every other request, such as the create table, is dropped.
QList<TdsRequest> batches(const ScriptedTdsServer &server)
{
    QList<TdsRequest> found;
    for (const TdsRequest &request : server.requests()) {
        if (request.sql.contains(batchMarker))
            found << request;
    }
    return found;
}

// The session's result table, made as the search commands make it before the loop.
void createResultTable(ScriptedTdsServer &server, db::Query &query)
{
    // The answer is registered before Recreate runs, so the create table statement gets a reply of
    // zero rows.
    server.answer(QStringLiteral("create table #db_search_res"), TdsReply().rowCount(0));
    ResultStore::Recreate(query);
}

QVariant parameter(const TdsRequest &request, int index)
{
    // An index past the end yields an invalid QVariant, whose toString() is empty, so a missing
    // parameter fails the comparison instead of reading out of range.
    return index < request.parameters.size() ? request.parameters.at(index).value : QVariant();
}

} // namespace

// The all-databases loop as the scripted server sees it: three databases, one of which it does
// not let the login switch to.
class TestAllDatabasesSearch : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void searchesEveryDatabaseItCanOpen()
    {
        ScriptedTdsServer server;
        // Offline is not in the server's list, so switching to it fails and the loop passes over
        // it without a request or a progress step.
        server.setDatabases({QStringLiteral("master"), QStringLiteral("Alpha"), QStringLiteral("Gamma")});
        server.answer(batchMarker, TdsReply().rowCount(3));
        db::Connection connection(server.oledbConnectionString());
        connection.open();
        db::Query query(connection);
        createResultTable(server, query);

        QList<std::pair<int, int>> steps;
        // The position is counted over the list passed in. Alpha is 1, Offline 2 with no step, and
        // Gamma 3, each with count 3, giving the expected {1,3},{3,3}.
        const QStringList searched = SearchAllDatabases(
            connection, query, {QStringLiteral("Alpha"), QStringLiteral("Offline"), QStringLiteral("Gamma")},
            JobsPart::Searched, bindPattern, [&](int position, int count) {
                steps.append({position, count});
            });

        QCOMPARE(searched, (QStringList{QStringLiteral("Alpha"), QStringLiteral("Gamma")}));
        QCOMPARE(steps, (QList<std::pair<int, int>>{{1, 3}, {3, 3}}));
        const QList<TdsRequest> sent = batches(server);
        QCOMPARE(sent.size(), 2);
        QCOMPARE(sent[0].database, QStringLiteral("Alpha"));
        QCOMPARE(sent[1].database, QStringLiteral("Gamma"));
        // The jobs are the server's: searched with the first database only.
        QCOMPARE(sent[0].sql.count(QStringLiteral("\r\n")) + 1, BuildQFAO(JobsPart::Searched).size());
        // The line count of each sent text must equal the size of the built list. The first batch
        // is checked against the Searched variant and the second against LeftOut.
        QCOMPARE(sent[1].sql.count(QStringLiteral("\r\n")) + 1, BuildQFAO(JobsPart::LeftOut).size());
        QVERIFY(sent[0].sql.contains(QStringLiteral("[msdb].[dbo].[sysjobs]")));
        QVERIFY(!sent[1].sql.contains(QStringLiteral("msdb")));
        for (const TdsRequest &request : sent) {
            QVERIFY(request.rpc);
            // The pattern travels as a parameter, never inside the text.
            QVERIFY(!request.sql.contains(QStringLiteral("O'Brien")));
            QCOMPARE(parameter(request, 0).toString(), QStringLiteral("%O'Brien%"));
            // The db parameter must name the database the batch actually ran in.
            QCOMPARE(parameter(request, 1).toString(), request.database);
        }
        // What the user runs next runs in the database that was current before the search.
        QCOMPARE(connection.currentDatabase(), QStringLiteral("master"));
    }

    void aServerErrorEndsTheSearch()
    {
        ScriptedTdsServer server;
        server.setDatabases({QStringLiteral("master"), QStringLiteral("Alpha"), QStringLiteral("Beta")});
        // Every batch is answered with error 208, so the first database's batch fails.
        server.answer(batchMarker,
                      TdsReply().error(208, QStringLiteral("Invalid object name 'msdb.dbo.sysjobs'.")));
        db::Connection connection(server.oledbConnectionString());
        connection.open();
        db::Query query(connection);
        createResultTable(server, query);
        int steps = 0;
        try {
            SearchAllDatabases(connection, query, {QStringLiteral("Alpha"), QStringLiteral("Beta")},
                               JobsPart::Searched, bindPattern, [&](int, int) { ++steps; });
            // Reached only if SearchAllDatabases returned normally.
            QFAIL("the error did not end the search");
        } catch (const db::DatabaseError &error) {
            QVERIFY2(error.message().contains(QStringLiteral("sysjobs")), qPrintable(error.message()));
        }
        // One batch shows the loop stopped at Alpha and never sent one for Beta; steps stays 0
        // because no step is reported for a failed database.
        QCOMPARE(batches(server).size(), 1);
        QCOMPARE(steps, 0);
        // The failed search switched back as well.
        QCOMPARE(connection.currentDatabase(), QStringLiteral("master"));
    }

    // Only a database the server refuses to make current is passed over; a cancel that falls
    // into the switch ends the search, and the databases after it get no request.
    void aCancelAtTheDatabaseSwitchEndsTheSearch()
    {
        ScriptedTdsServer server;
        server.setDatabases({QStringLiteral("master"), QStringLiteral("Alpha"), QStringLiteral("Beta"),
                             QStringLiteral("Gamma")});
        server.answer(batchMarker, TdsReply().rowCount(1));
        db::Connection connection(server.oledbConnectionString());
        connection.open();
        db::Query query(connection);
        createResultTable(server, query);
        QString thrown;
        QString home;
        try {
            // The extra &home argument receives the database to return to when the switch back
            // cannot be made.
            SearchAllDatabases(
                connection, query, {QStringLiteral("Alpha"), QStringLiteral("Beta"), QStringLiteral("Gamma")},
                JobsPart::Searched, bindPattern,
                [&](int position, int) {
                    // Cancelling in Alpha's step makes the switch to Beta fail with
                    // CancelledError. Unlike Offline's refusal, this ends the loop.
                    if (position == 1)
                        connection.cancel();
                },
                &home);
        } catch (const db::DatabaseError &error) {
            thrown = error.className();
        }
        QCOMPARE(thrown, QStringLiteral("CancelledError"));
        QCOMPARE(batches(server).size(), 1);
        // The cancelled request refuses the switch back; the caller is told where to go.
        QCOMPARE(connection.currentDatabase(), QStringLiteral("Alpha"));
        // home holds master, the database that was current before the search.
        QCOMPARE(home, QStringLiteral("master"));
    }

    void filesJoinOnlyForScriptedKinds_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<bool>("allKinds");
        QTest::addColumn<QStringList>("checked");
        QTest::addColumn<bool>("included");
        QTest::newRow("all kinds") << QStringLiteral("/s") << true << QStringList() << true;
        // A folder of blanks excludes files even when all kinds are on.
        QTest::newRow("no folder") << QStringLiteral("  ") << true << QStringList() << false;
        QTest::newRow("procedures") << QStringLiteral("/s") << false << QStringList{QStringLiteral("p")}
                                    << true;
        QTest::newRow("triggers") << QStringLiteral("/s") << false << QStringList{QStringLiteral("tr")}
                                  << true;
        // Of the checked kinds, p and tr bring files in; u and job alone do not.
        QTest::newRow("tables and jobs only")
            << QStringLiteral("/s") << false << QStringList{QStringLiteral("u"), QStringLiteral("job")}
            << false;
        QTest::newRow("nothing checked") << QStringLiteral("/s") << false << QStringList() << false;
    }

    void filesJoinOnlyForScriptedKinds()
    {
        QFETCH(QString, folder);
        QFETCH(bool, allKinds);
        QFETCH(QStringList, checked);
        QFETCH(bool, included);
        QHash<QString, bool> kinds;
        for (const QString &kind : checked)
            kinds.insert(kind, true);
        // fn is present in the map but false, so a kind that is in the map and unchecked must not
        // count.
        kinds.insert(QStringLiteral("fn"), false);
        QCOMPARE(AllDatabasesSearchIncludesFiles(folder, allKinds, kinds), included);
    }
};

// The moc include supplies the Q_OBJECT code for a class declared in this .cpp file.
QTEST_GUILESS_MAIN(TestAllDatabasesSearch)
#include "tst_AllDatabasesSearch.moc"
