/*
 * Drives TdsTemporaryTables::run over SQL text and checks which error each request ends with,
 * which severity and message that error carries, and how "##" tables are shared between sessions.
 * Every call passes one SharedTables object that holds the global tables. Each TdsTemporaryTables
 * instance is one session, keyed by the number given to its constructor, and keeps that session's
 * "#" tables between calls. TdsTemporaryTables::sessionEnded removes from SharedTables the global
 * tables that the given session created.
 */
#include "support/TdsTemporaryTables.h"

#include <QtTest>

using namespace Qt::StringLiterals;
using testsupport::tds::TdsTemporaryTables;

// The scripted server's model of temporary tables, request by request on one session, without a driver:
// the error number each request ends with (0: none), as SQL Server would raise it.
class tst_TdsTemporaryTables : public QObject
{
    Q_OBJECT

private slots:
    // Each row is one fresh session that runs its requests in order; the error list has one entry
    // per request, in the same order.
    void requestsOnOneSession_data()
    {
        // A request written "rpc: …" arrives as sp_executesql; the others as plain batches.
        QTest::addColumn<QStringList>("requests");
        QTest::addColumn<QList<int>>("errors");

        QTest::newRow("created, then used by later batches")
            << QStringList{u"create table #t (a int)"_s, u"insert into #t values (1)"_s,
                           u"update #t set a = 2; delete from #t; truncate table #t"_s, u"select * from #t"_s}
            << QList<int>{0, 0, 0, 0};
        QTest::newRow("never created") << QStringList{u"select * from #t"_s} << QList<int>{208};
        // Brackets, a tempdb prefix with or without dbo, and any letter case all resolve to one
        // table, so the last request gets 2714 even though the first spelled the name "[#T]".
        QTest::newRow("every spelling names the same table, in any case")
            << QStringList{u"create table [tempdb]..[#T] (a int)"_s, u"select * from tempdb.dbo.#t"_s,
                           u"select * from [#t] x join tempdb..#T y on x.a = y.a"_s,
                           u"create table #t (b int)"_s}
            << QList<int>{0, 0, 0, 2714};
        // The second SELECT INTO could read #t as its source, but its target #t already exists, so
        // it fails with 2714.
        QTest::newRow("SELECT INTO creates, and a second time fails")
            << QStringList{u"select 1 as a into #t"_s, u"select a into #t from #t"_s} << QList<int>{0, 2714};
        // The source fails with 208 before the target is made, so #u is never created and the next
        // request also gets 208.
        QTest::newRow("SELECT INTO reads its source before the table exists")
            << QStringList{u"select * into #u from #missing"_s, u"select * from #u"_s}
            << QList<int>{208, 208};
        QTest::newRow("drop of a missing table; IF EXISTS passes")
            << QStringList{u"drop table #t"_s, u"drop table if exists #t, #u"_s} << QList<int>{3701, 0};
        // The second request has no separator between DROP and CREATE and still runs both; because
        // #t exists from the first request, it is dropped and created again with no 2714.
        QTest::newRow("drop, guarded by OBJECT_ID, then create: repeatable")
            << QStringList{u"if object_id('tempdb..#t') is not null drop table #t\ncreate table #t (a int)"_s,
                           u"IF OBJECT_ID(N'tempdb..#t') IS NOT NULL DROP TABLE #t CREATE TABLE #t (a int)"_s}
            << QList<int>{0, 0};
        // The second time OBJECT_ID is not null, so the CREATE is skipped and no 2714 is raised.
        QTest::newRow("create only when absent")
            << QStringList{u"if object_id('tempdb..#t', 'U') is null create table #t (a int)"_s,
                           u"if object_id('tempdb..#t', 'U') is null create table #t (a int)"_s,
                           u"select * from #t"_s}
            << QList<int>{0, 0, 0};
        // Row by row: #t is absent, so the BEGIN block runs and its INSERT sees the #t just
        // created; #t now exists, so ELSE truncates it; #x is absent, so the #t branch runs and
        // the unchosen #x branch is never checked; #x is null, so ELSE reads #x and gets 208.
        QTest::newRow("IF decided once for its block; ELSE takes the other branch")
            << QStringList{u"if object_id('tempdb..#t') is null begin create table #t (a int); insert #t "
                           "values (1) end else truncate table #t"_s,
                           u"if object_id('tempdb..#t') is null begin create table #t (a int) end else "
                           "truncate table #t"_s,
                           u"if not exists (select * from tempdb.sys.objects where object_id = "
                           "object_id('tempdb..#x')) select * from #t else select * from #x"_s,
                           u"if object_id('tempdb..#x') is not null select 1 else select * from #x"_s}
            << QList<int>{0, 0, 0, 208};
        // An OBJECT_ID argument, a string literal, a line comment and a nested block comment all
        // mention #t, yet the request ends with 0 because none of them counts as a table
        // reference.
        QTest::newRow("names inside literals and comments are no references")
            << QStringList{u"select object_id('tempdb..#t'), '#t' -- from #t\n/* from #t /* nested */ */"_s}
            << QList<int>{0};
        // Create #a succeeds and the missing table stops the request before #b, so later #a is
        // found and #b gets 208.
        QTest::newRow("the failing statement ends the request: what came before stays")
            << QStringList{u"create table #a (x int) select * from #missing create table #b (x int)"_s,
                           u"select * from #a"_s, u"select * from #b"_s}
            << QList<int>{208, 0, 208};
        // The EXEC string and "#helper" after EXEC are not read as tables; only #f, created first,
        // is a table here.
        QTest::newRow("INSERT … EXEC into a created table; procedure names are no tables")
            << QStringList{u"create table #f (r sysname)\ninsert into #f exec('exec sp_helprole')\n"
                           "select f.r from #f f\nexec #helper"_s}
            << QList<int>{0};
        QTest::newRow("a module's body runs later")
            << QStringList{u"create procedure dbo.p as select * from #gone"_s} << QList<int>{0};
        // The loop body is checked whether or not it would run, so inserting into the
        // never-created #w gives 208.
        QTest::newRow("a loop body counts")
            << QStringList{u"while @i < 3 begin insert #w values (@i) end"_s} << QList<int>{208};
        QTest::newRow("a #table created by an RPC request ends with it")
            << QStringList{u"rpc: create table #t (a int) insert #t values (@P1)"_s, u"select * from #t"_s}
            << QList<int>{0, 208};
        QTest::newRow("an RPC request uses and drops the session's #tables")
            << QStringList{u"create table #t (a int)"_s, u"rpc: insert #t values (@P1)"_s,
                           u"rpc: drop table #t"_s, u"select * from #t"_s}
            << QList<int>{0, 0, 0, 208};
        // No 2714 here: the RPC's own #t shadows the session's #t and ends with the request, so
        // the session's #t is still there for the last SELECT.
        QTest::newRow("an RPC request may create a #table the session has; its own goes")
            << QStringList{u"create table #t (a int)"_s, u"rpc: create table #t (b int)"_s,
                           u"select * from #t"_s}
            << QList<int>{0, 0, 0};
        QTest::newRow("a ##table created by an RPC request stays")
            << QStringList{u"rpc: create table ##g (a int)"_s, u"insert ##g values (1)"_s}
            << QList<int>{0, 0};
    }

    // Runs each row's requests on session 0 and collects 0 or the failure's number. A request's
    // kind is taken from its "rpc: " prefix.
    void requestsOnOneSession()
    {
        QFETCH(QStringList, requests);
        QFETCH(QList<int>, errors);
        TdsTemporaryTables::SharedTables shared;
        TdsTemporaryTables tables(0);
        QList<int> got;
        for (const QString &request : requests) {
            const bool rpc = request.startsWith(u"rpc: "_s);
            // The five-character prefix is stripped before the text is run; the flag alone tells
            // run the request is an RPC.
            const auto failure = tables.run(rpc ? request.mid(5) : request, rpc, shared);
            got.append(failure ? failure->number : 0);
        }
        QCOMPARE(got, errors);
    }

    // Checks the severity and wording of the three errors. 208 quotes the name as written minus
    // its brackets ("tempdb..[#x]" becomes 'tempdb..#x'), 2714 quotes the bare '#x' even though
    // the request wrote "tempdb..#x", and 3701 has severity 11 where the others have 16.
    void messagesAsTheServerWritesThem_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<int>("severity");
        QTest::addColumn<QString>("message");
        QTest::newRow("208") << u"select * from tempdb..[#x]"_s << 16
                             << u"Invalid object name 'tempdb..#x'."_s;
        QTest::newRow("2714") << u"create table #x (a int) create table tempdb..#x (a int)"_s << 16
                              << u"There is already an object named '#x' in the database."_s;
        QTest::newRow("3701") << u"drop table #x"_s << 11
                              << u"Cannot drop the table '#x', because it does not exist or you do not have "
                                 "permission."_s;
    }

    void messagesAsTheServerWritesThem()
    {
        QFETCH(QString, sql);
        QFETCH(int, severity);
        QFETCH(QString, message);
        TdsTemporaryTables::SharedTables shared;
        // Each row runs on a fresh session 0 and must fail; the QVERIFY stops the row before
        // failure is dereferenced.
        const auto failure = TdsTemporaryTables(0).run(sql, false, shared);
        QVERIFY(failure);
        QCOMPARE(failure->severity, severity);
        QCOMPARE(failure->message, message);
    }

    // Two sessions, 0 and 1, share one SharedTables: "##" names are visible to both and match in
    // any case, while "#" names stay private to their session.
    void globalTablesAreSharedUntilTheirSessionEnds()
    {
        TdsTemporaryTables::SharedTables shared;
        TdsTemporaryTables first(0), second(1);
        auto error = [&shared](TdsTemporaryTables &session, const QString &sql) {
            const auto failure = session.run(sql, false, shared);
            return failure ? failure->number : 0;
        };
        QCOMPARE(error(first, u"create table ##g (a int) create table #own (a int)"_s), 0);
        QCOMPARE(error(second, u"insert ##G values (1)"_s), 0);
        // ##g already exists in the shared set, created by session 0, so session 1 cannot create
        // it again.
        QCOMPARE(error(second, u"create table ##g (a int)"_s), 2714);
        // Session 0's #own is invisible to session 1, which may then create its own #own without
        // 2714.
        QCOMPARE(error(second, u"select * from #own"_s), 208);
        QCOMPARE(error(second, u"create table #own (a int)"_s), 0);

        TdsTemporaryTables::sessionEnded(shared, 1); // not the creator: ##g stays
        QVERIFY(second.exists(u"##g"_s, shared));
        // Ending session 0, the creator, removes ##g from the shared set even though the object
        // first still exists.
        TdsTemporaryTables::sessionEnded(shared, 0);
        QCOMPARE(error(second, u"select * from ##g"_s), 208);
    }
};

// Runs the tests without a GUI application.
QTEST_GUILESS_MAIN(tst_TdsTemporaryTables)
#include "tst_TdsTemporaryTables.moc"
