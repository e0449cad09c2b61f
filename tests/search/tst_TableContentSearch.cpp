#include "db/Connection.h"
#include "db/DatabaseError.h"
#include "search/TableContentSearch.h"
#include "support/ScriptedTdsServer.h"

#include <QtTest>

using namespace search;
using namespace testsupport;
using namespace Qt::StringLiterals;

namespace {

const QString collectMarker = u"insert #db_search_res (db, type, name, tablename, sch)"_s;

QList<TdsColumn> collectedColumns()
{
    return {{u"db"_s, TdsType::NVarChar, 258},
            {u"crdate"_s, TdsType::DateTime},
            {u"xt"_s, TdsType::NVarChar, 40},
            {u"xn"_s, TdsType::NVarChar, 4000},
            {u"parent_table"_s, TdsType::NVarChar, 128},
            {u"main_text"_s, TdsType::NVarChar, 4000},
            {u"sch"_s, TdsType::NVarChar, 128}};
}

QVariantList listedColumn(const QString &table, const QString &column, const QString &schema = u"dbo"_s)
{
    return {u"[Sales]"_s, QVariant(), u"Поле таблицы"_s, column, table, QVariant(), schema};
}

void answerResultTable(ScriptedTdsServer &server)
{
    server.answer(u"drop table #db_search_res"_s, TdsReply().rowCount(0));
}

TdsReply valuesList(const QVariant &d)
{
    return TdsReply().resultSet({{u"d"_s, TdsType::NVarCharMax}}, {{d}});
}

} // namespace

// The collecting batch and the column queries as the scripted server receives them, and the
// outcome of each column as the search reports it.
class TestTableContentSearch : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void valuesOfTheListAnswer_data()
    {
        QTest::addColumn<QVariant>("d");
        QTest::addColumn<QString>("values"); // "NULL": no hit
        QTest::newRow("null") << QVariant() << u"NULL"_s;
        QTest::newRow("empty") << QVariant(QString()) << u"NULL"_s;
        QTest::newRow("blank") << QVariant(u"   "_s) << u"NULL"_s;
        QTest::newRow("one value") << QVariant(u"a, "_s) << u"a"_s;
        QTest::newRow("two values") << QVariant(u"a,  b, "_s) << u"a,  b"_s;
        QTest::newRow("escaped by the server") << QVariant(u"x &amp; y, "_s) << u"x &amp; y"_s;
        QTest::newRow("4002 characters") << QVariant(QString(4000, u'v') + u", "_s) << QString(4000, u'v');
        QTest::newRow("longer than asked for") << QVariant(QString(5000, u'v')) << QString(4000, u'v');
    }

    void valuesOfTheListAnswer()
    {
        QFETCH(QVariant, d);
        QFETCH(QString, values);
        const QString got = ColumnValues(d);
        if (values == u"NULL"_s)
            QVERIFY2(got.isNull(), qPrintable(got));
        else
            QCOMPARE(got, values);
    }

    // Names from the catalog and the user's pattern and mask are data: a quote or a bracket in
    // them changes nothing of the SQL around them. Each table is queried in its own schema: two
    // schemas may hold a table of the same name.
    void columnsAreListedAndSearchedOneByOne()
    {
        ScriptedTdsServer server;
        server.setDatabases({u"master"_s, u"Sales"_s});
        answerResultTable(server);
        const QString oddTable = u"O'Brien]s"_s;
        const QString oddColumn = u"Имя]"_s;
        server.answer(
            collectMarker,
            TdsReply().resultSet(collectedColumns(),
                                 {listedColumn(u"Orders"_s, u"Note"_s), listedColumn(oddTable, oddColumn, u"s'1]"_s),
                                  listedColumn(u"Orders"_s, u"Code"_s), listedColumn(u"Other"_s, u"Text"_s),
                                  listedColumn(u"Orders"_s, u"Memo"_s, u"s1"_s)}));
        server.answer(u"select top (4001) [Note] + ', ' as 'data()' from [dbo].[Orders] where [Note] like"_s,
                      valuesList(u"a,  b, "_s));
        server.answer(
            u"select top (4001) [Имя]]] + ', ' as 'data()' from [s'1]]].[O'Brien]]s] where [Имя]]] like"_s,
            valuesList(u"o'b, "_s));
        server.answer(u"[Code]"_s, valuesList(QVariant()));
        server.answer(u"[Text]"_s, TdsReply().error(208, u"Invalid object name 'Other'."_s));
        server.answer(u"from [s1].[Orders] where [Memo]"_s,
                      TdsReply().resultSet({{u"d"_s, TdsType::NVarCharMax}}, {}));
        db::Connection connection(server.oledbConnectionString());
        connection.open();

        TableContentRequest request{u"Sales"_s, u"%it's]%"_s, u"%ord'%"_s};
        const QList<ContentColumn> columns = ListContentColumns(connection, request);
        const QList<TdsRequest> sent = server.requests();
        const auto collect = std::find_if(sent.cbegin(), sent.cend(),
                                          [&](const TdsRequest &r) { return r.sql.contains(collectMarker); });
        QVERIFY(collect != sent.cend());
        // The session's result table is made by a plain batch: one made inside the parameterised
        // collecting request would be gone when it returns.
        const auto create = std::find_if(sent.cbegin(), collect, [](const TdsRequest &r) {
            return r.sql.contains(u"create table #db_search_res"_s);
        });
        QVERIFY(create != collect);
        QVERIFY(!create->rpc);
        QVERIFY(collect->rpc);
        QCOMPARE(collect->database, u"Sales"_s);
        QCOMPARE(collect->parameters.size(), 2);
        QCOMPARE(collect->parameters.at(0).value.toString(), u"[Sales]"_s);
        QCOMPARE(collect->parameters.at(1).value.toString(), u"%ord'%"_s);
        QVERIFY(!collect->sql.contains(u"ord'"_s));
        QCOMPARE(columns.size(), 5);
        QCOMPARE(columns.at(1).table, oddTable);
        QCOMPARE(columns.at(1).column, oddColumn);
        QCOMPARE(columns.at(1).db, u"[Sales]"_s);
        QCOMPARE(columns.at(1).schema, u"s'1]"_s);

        server.clearRequests();
        QList<ColumnOutcome> outcomes;
        QList<int> done;
        SearchContentColumns(connection, columns, request.pattern,
                             [&](const ColumnOutcome &outcome, int position, int total) {
                                 QCOMPARE(total, 5);
                                 outcomes << outcome;
                                 done << position;
                             });
        QCOMPARE(done, (QList<int>{1, 2, 3, 4, 5}));
        using Kind = ColumnOutcome::Kind;
        const QList<Kind> kinds{Kind::Found, Kind::Found, Kind::NotFound, Kind::Failed, Kind::NotFound};
        for (int i = 0; i < 5; ++i)
            QCOMPARE(int(outcomes.at(i).kind), int(kinds.at(i)));
        QCOMPARE(outcomes.at(0).text, u"a,  b"_s);
        QCOMPARE(outcomes.at(1).text, u"o'b"_s);
        QVERIFY2(outcomes.at(3).text.contains(u"Invalid object name 'Other'."_s),
                 qPrintable(outcomes.at(3).text));
        QCOMPARE(ColumnOutcomeLine(outcomes.at(3)), u"Text FROM dbo.Other - "_s + outcomes.at(3).text);
        QCOMPARE(ColumnOutcomeLine(outcomes.at(0)), u"Note FROM dbo.Orders - НАЙДЕН!"_s);
        QCOMPARE(ColumnOutcomeLine(outcomes.at(2)), u"Code FROM dbo.Orders - не найден."_s);

        // One request per column, each with the pattern as its only parameter.
        const QList<TdsRequest> queries = server.requests();
        QCOMPARE(queries.size(), 5);
        for (const TdsRequest &query : queries) {
            QCOMPARE(query.parameters.size(), 1);
            QCOMPARE(query.parameters.at(0).value.toString(), request.pattern);
            QVERIFY(!query.sql.contains(u"it's"_s));
        }
    }

    // A failing collecting batch ends the search with the server's error.
    void aFailingBatchIsThrown()
    {
        ScriptedTdsServer server;
        server.setDatabases({u"master"_s, u"Sales"_s});
        answerResultTable(server);
        server.answer(collectMarker, TdsReply().error(1105, u"Could not allocate space"_s));
        db::Connection connection(server.oledbConnectionString());
        connection.open();
        QVERIFY_THROWS_EXCEPTION(db::DatabaseError,
                                 ListContentColumns(connection, {u"Sales"_s, u"%a%"_s, u"%"_s}));
    }
};

QTEST_GUILESS_MAIN(TestTableContentSearch)
#include "tst_TableContentSearch.moc"
