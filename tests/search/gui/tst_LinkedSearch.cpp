#include "app/gui/MainWindow.h"
#include "app/gui/RadioGroup.h"
#include "app/gui/ScriptedDialogs.h"
#include "db/Connection.h"
#include "db/ServerRunner.h"
#include "support/LinkedServerScript.h"
#include "support/ResultTableColumns.h"
#include "support/ScriptedTdsServer.h"
#include "support/TemporaryProgramFolder.h"
#include "support/WindowTestParts.h"
#include "view/gui/ContentPane.h"
#include "view/gui/ResultGrid.h"

#include <QAction>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QRadioButton>
#include <QTableView>
#include <QTextEdit>
#include <QTimer>
#include <QtTest>

using namespace Qt::StringLiterals;
using namespace testsupport;

namespace {

const QString mysqlList = u"where SRV_PRODUCT = 'MySQL'"_s;
const QString postgresList = u"where SRV_NAME like 'Postgre%'"_s;

TdsReply serverList(const QStringList &names)
{
    QList<QVariantList> rows;
    for (const QString &name : names)
        rows << QVariantList{name};
    return TdsReply().resultSet({{u"SRV_NAME"_s, TdsType::VarChar, 200}}, rows);
}

// Rows of a linked search: the long texts arrive as ntext, as a linked server delivers them.
QList<TdsColumn> linkedColumns()
{
    return {{u"db"_s, TdsType::NVarChar, 128},
            {u"crdate"_s, TdsType::VarChar, 10},
            {u"xt"_s, TdsType::NVarChar, 40},
            {u"xn"_s, TdsType::NVarChar, 400},
            {u"parent_table"_s, TdsType::NVarChar, 400},
            {u"rows"_s, TdsType::BigInt},
            {u"main_text"_s, TdsType::NText},
            {u"Description"_s, TdsType::NText}};
}

} // namespace

// The searches through linked MySQL and PostgreSQL servers from the window, against a scripted
// server that plays the linked servers through their OPENQUERY texts.
class TestLinkedSearch : public QObject, public testsupport::WindowTestParts
{
    Q_OBJECT

    LinkedServerAnswers linked;

    QPlainTextEdit *edit1() const { return window->widget<QPlainTextEdit>(u"Edit1"_s); }
    QString pane() const { return view::ContentPane::of(*window).memo()->toPlainText(); }
    view::ResultGrid &grid() const { return view::ResultGrid::of(*window); }

    QList<SentOpenQuery> sentCalls() const
    {
        QList<SentOpenQuery> calls;
        for (const TdsRequest &request : server->requests())
            calls << openQueryCalls(request.sql);
        return calls;
    }

    QList<TdsRequest> requestsContaining(const QString &text) const
    {
        QList<TdsRequest> found;
        for (const TdsRequest &request : server->requests()) {
            if (request.sql.contains(text))
                found << request;
        }
        return found;
    }

    void search(const char *command, const QString &text)
    {
        edit1()->setPlainText(text);
        window->action(QString::fromLatin1(command))->trigger();
    }

    // The scope-3 search on server MY1: its result table and the column list (db, schema, table,
    // column, comment) that the linked server answers.
    void answerMySqlColumns(const QList<QVariantList> &columns)
    {
        server->answer(mysqlList, serverList({u"MY1"_s}));
        server->answer(u"object_id('tempdb..#db_search_res') is null"_s, TdsReply().rowCount(0));
        server->answer(u"insert #db_search_res"_s, TdsReply().rowCount(1));
        linked.answer(u"MY1"_s, u"FROM INFORMATION_SCHEMA.COLUMNS A"_s,
                      TdsReply().resultSet({{u"db"_s, TdsType::NVarChar, 128},
                                            {u"TABLE_SCHEMA"_s, TdsType::NVarChar, 64},
                                            {u"TABLE_NAME"_s, TdsType::NVarChar, 64},
                                            {u"COLUMN_NAME"_s, TdsType::NVarChar, 64},
                                            {u"COLUMN_COMMENT"_s, TdsType::NText}},
                                           columns));
    }

    void onlyKind(const QString &checkBox)
    {
        window->widget<QRadioButton>(u"RadioButton1"_s)->setChecked(false);
        if (auto *other = window->widget<QRadioButton>(u"RadioButton2"_s))
            other->setChecked(true);
        for (QCheckBox *box : window->findChildren<QCheckBox *>()) {
            if (box->objectName() != u"CheckBox1"_s && box->objectName() != u"CheckBox2"_s)
                box->setChecked(box->objectName() == checkBox);
        }
    }

private slots:
    void init()
    {
        folder = std::make_unique<TemporaryProgramFolder>();
        server = std::make_unique<ScriptedTdsServer>();
        server->answer(u"drop table #db_search_res"_s, TdsReply().rowCount(0));
        linked = LinkedServerAnswers();
        linked.install(*server);
        dialogs = std::make_unique<app::ScriptedDialogs>();
        window = std::make_unique<app::MainWindow>();
        window->connection().setConnectionString(server->oledbConnectionString());
    }

    void cleanup()
    {
        closeWindow();
    }

    // Every part on both servers in one request; the rows fill the grid, the first row's routine
    // (ntext) reaches the pane, and table and column rows ask their server for the column list.
    void mysqlObjectsOnTwoServersAndTheirRowClicks()
    {
        server->answer(mysqlList, serverList({u"MY1"_s, u"My'2"_s}));
        window->LinkedMySqlServers = u",MY1,My'2"_s;
        const QString routine = QString(5000, u'x') + u"\nend"_s;
        linked.answer(u"MY1"_s, u"INFORMATION_SCHEMA.TABLES"_s,
                      TdsReply().resultSet(linkedColumns(),
                                           {{u"MY1"_s, u"01.02.2024"_s, u"Процедура"_s, u"get_order"_s,
                                             QVariant(), QVariant(), routine, QVariant()},
                                            {u"MY1"_s, QVariant(), u"Таблица"_s, u"shop.orders"_s, QVariant(),
                                             12, QVariant(), u"Заказы"_s},
                                            {u"My'2"_s, QVariant(), u"Поле таблицы"_s, u"order_no"_s,
                                             u"shop.orders"_s, QVariant(), QVariant(), QVariant()},
                                            {u"My'2"_s, u"01.02.2024"_s, u"Пользователь"_s, u"app"_s,
                                             QVariant(), QVariant(), u"Select Insert "_s, u"HOST: %"_s}}));
        search("ToolButton20", u"ord"_s);

        QCOMPARE(window->SearchSource, u"MySQL"_s);
        const QList<SentOpenQuery> calls = sentCalls();
        QCOMPARE(calls.size(), 14); // seven parts on each server
        QCOMPARE(calls.first().server, u"MY1"_s);
        QCOMPARE(calls.last().server, u"My'2"_s);
        QVERIFY(calls.last().remoteText.startsWith(u"SELECT User AS u"_s));
        QVERIFY(calls.first().remoteText.endsWith(u"WHERE (TABLE_NAME LIKE \"%ord%\");"_s));
        QCOMPARE(grid().rowCount(), 4);
        QCOMPARE(window->statusText(0), u"Найдено результатов: 4"_s);
        QCOMPARE(pane(), routine);

        // Table: the heading with the description, then the column list (carriage returns as the
        // grid gets them from FOR XML).
        linked.answer(u"MY1"_s, u"TABLE_NAME) = \"shop.orders\""_s,
                      TdsReply().resultSet({{u"a"_s, TdsType::NVarCharMax}},
                                           {{u"Описание таблицы: Заказы&#x0D;id int"_s}}));
        server->clearRequests();
        grid().DBGrid1CellClick(grid().view()->model()->index(1, 0));
        QList<SentOpenQuery> content = sentCalls();
        QCOMPARE(content.size(), 1);
        QCOMPARE(content[0].server, u"MY1"_s);
        QVERIFY(content[0].remoteText.endsWith(
            u"WHERE CONCAT(TABLE_SCHEMA, \".\", TABLE_NAME) = \"shop.orders\";"_s));
        QCOMPARE(pane(), u"Описание таблицы: Заказы\nid int"_s);

        // Column: the same list for that column of the parent table, on the row's server.
        linked.answer(u"My'2"_s, u"COLUMN_NAME = \"order_no\""_s,
                      TdsReply().resultSet({{u"a"_s, TdsType::NVarCharMax}}, {{u"order_no varchar (20)"_s}}));
        server->clearRequests();
        grid().DBGrid1CellClick(grid().view()->model()->index(2, 0));
        content = sentCalls();
        QCOMPARE(content.size(), 1);
        QCOMPARE(content[0].server, u"My'2"_s);
        QVERIFY(content[0].remoteText.contains(
            u"COLUMN_NAME = \"order_no\" AND CONCAT(TABLE_SCHEMA, \".\", TABLE_NAME) = \"shop.orders\""_s));
        QCOMPARE(pane(), u"order_no varchar (20)"_s);

        // User: the privileges, one a line, without a query.
        server->clearRequests();
        grid().DBGrid1CellClick(grid().view()->model()->index(3, 0));
        QVERIFY(sentCalls().isEmpty());
        QCOMPARE(pane(), u"Привилегии пользователя:\nSelect\nInsert\n"_s);
    }

    // Table contents: one remote count per listed column; a failed count is reported, not
    // dropped silently; the hits go to the result table and into the grid.
    void mysqlTableContentsCountsEachColumn()
    {
        answerMySqlColumns({{u"MY1"_s, u"shop"_s, u"orders"_s, u"none"_s, QVariant()},
                            {u"MY1"_s, u"shop"_s, u"orders"_s, u"note"_s, u"Примечание"_s},
                            {u"MY1"_s, u"shop"_s, u"or`ders"_s, u"bad"_s, QVariant()}});
        const QList<TdsColumn> qty = {{u"db"_s, TdsType::NVarChar, 128}, {u"qty"_s, TdsType::BigInt}};
        linked.answer(u"MY1"_s, u"`none` LIKE"_s, TdsReply().resultSet(qty, {{u"MY1"_s, 0}}));
        linked.answer(u"MY1"_s, u"`note` LIKE"_s, TdsReply().resultSet(qty, {{u"MY1"_s, 3}}));
        linked.answer(u"MY1"_s, u"`bad` LIKE"_s,
                      TdsReply().error(7399, u"The OLE DB provider \"MSDASQL\" reported an error."_s));
        server->answer(
            u"select db, convert(varchar,crdate,104)"_s,
            TdsReply().resultSet(resultTableColumns(), {{u"MY1"_s, QVariant(), u"Поле таблицы"_s, u"note"_s,
                                                         u"shop.orders"_s, 3, QVariant(), u"Примечание"_s}}));
        window->widget<app::RadioGroup>(u"RadioGroup1"_s)->setItemIndex(3);
        window->widget<QLineEdit>(u"Edit2"_s)->setText(u"ord"_s);
        search("MYSQL1", u"it's\\"_s);

        const QList<SentOpenQuery> calls = sentCalls();
        QCOMPARE(calls.size(), 4);
        QVERIFY(calls[0].remoteText.contains(u"A.TABLE_NAME LIKE \"%ord%\""_s));
        QCOMPARE(calls[3].remoteText,
                 u"SELECT COUNT(*) AS qty FROM `shop`.`or``ders` WHERE `bad` LIKE '%it''s\\\\\\\\%';"_s);
        QCOMPARE(window->widget<QLineEdit>(u"Edit2"_s)->text(), u"%ord%"_s);

        const QList<TdsRequest> inserts = requestsContaining(u"insert #db_search_res"_s);
        QCOMPARE(inserts.size(), 1);
        QVERIFY(inserts[0].sql.contains(u"N'MY1'"_s));
        QStringList values;
        for (const TdsParameter &p : inserts[0].parameters)
            values << p.value.toString();
        QVERIFY(values.contains(u"note"_s) && values.contains(u"shop.orders"_s) &&
                values.contains(u"Примечание"_s));
        QVERIFY(!values.contains(u"none"_s));

        QCOMPARE(grid().rowCount(), 1);
        QCOMPARE(window->statusText(0), u"Найдено результатов: 1 Не удалось просмотреть полей: 1"_s);
        QVERIFY2(pane().contains(u"shop.or`ders.bad"_s) && pane().contains(u"MSDASQL"_s), qPrintable(pane()));
        QVERIFY(!window->widget<QProgressBar>(u"ProgressBar1"_s)->isVisible());
        QVERIFY(dialogs->texts(app::DialogRequest::Error).isEmpty());
    }

    // A cancel during a slow count keeps the hits of the columns counted before it.
    void cancelKeepsTheHitsFound()
    {
        answerMySqlColumns({{u"MY1"_s, u"shop"_s, u"orders"_s, u"note"_s, QVariant()},
                            {u"MY1"_s, u"shop"_s, u"orders"_s, u"slow"_s, QVariant()},
                            {u"MY1"_s, u"shop"_s, u"orders"_s, u"never"_s, QVariant()}});
        const QList<TdsColumn> qty = {{u"db"_s, TdsType::NVarChar, 128}, {u"qty"_s, TdsType::BigInt}};
        linked.answer(u"MY1"_s, u"`note` LIKE"_s, TdsReply().resultSet(qty, {{u"MY1"_s, 2}}));
        linked.answer(u"MY1"_s, u"`slow` LIKE"_s, TdsReply().delay(10000).resultSet(qty, {{u"MY1"_s, 1}}));
        linked.answer(u"MY1"_s, u"`never` LIKE"_s, TdsReply().resultSet(qty, {{u"MY1"_s, 1}}));
        server->answer(
            u"select db, convert(varchar,crdate,104)"_s,
            TdsReply().resultSet(resultTableColumns(), {{u"MY1"_s, QVariant(), u"Поле таблицы"_s, u"note"_s,
                                                         u"shop.orders"_s, 2, QVariant(), QVariant()}}));
        QTimer watcher;
        connect(&watcher, &QTimer::timeout, this, [&] {
            for (const SentOpenQuery &call : sentCalls()) {
                if (call.remoteText.contains(u"`slow`"_s)) {
                    watcher.stop();
                    window->serverRunner().cancel();
                }
            }
        });
        watcher.start(20);
        window->widget<app::RadioGroup>(u"RadioGroup1"_s)->setItemIndex(3);
        QElapsedTimer clock;
        clock.start();
        search("MYSQL1", u"x"_s);

        QVERIFY(clock.elapsed() < 8000);
        for (const SentOpenQuery &call : sentCalls())
            QVERIFY(!call.remoteText.contains(u"`never`"_s));
        const QList<TdsRequest> inserts = requestsContaining(u"insert #db_search_res"_s);
        QCOMPARE(inserts.size(), 1);
        QCOMPARE(inserts[0].parameters.value(0).value.toString(), u"note"_s);
        QCOMPARE(grid().rowCount(), 1);
        QCOMPARE(window->statusText(0), u"Найдено результатов: 1 Прервано пользователем"_s);
        QVERIFY(dialogs->texts(app::DialogRequest::Error).isEmpty());
    }

    // Only the first PostgreSQL server is searched; its rows show the remote database.
    void postgresSearchesTheFirstServer()
    {
        server->answer(postgresList, serverList({u"PostgreSQL1"_s, u"PostgreSQL2"_s}));
        linked.answer(
            u"PostgreSQL1"_s, u"from pg_catalog.pg_proc"_s,
            TdsReply().resultSet(linkedColumns(),
                                 {{u"shopdb"_s, QVariant(), u"Процедура"_s, u"get_order"_s, QVariant(),
                                   QVariant(), u"create function get_order()"_s, QVariant()}}));
        onlyKind(u"CheckBox5"_s); // procedures
        search("POSTGRES1", u"Ord"_s);

        QCOMPARE(window->SearchSource, u"Postgres"_s);
        QCOMPARE(window->LinkedPostgresServer, u"PostgreSQL1"_s);
        const QList<SentOpenQuery> calls = sentCalls();
        QCOMPARE(calls.size(), 1);
        QCOMPARE(calls[0].server, u"PostgreSQL1"_s);
        QVERIFY(calls[0].remoteText.startsWith(u"   select current_database()::text as db"_s));
        QVERIFY(calls[0].remoteText.contains(u"pp.proname ilike E'%Ord%'"_s));
        QVERIFY(!calls[0].remoteText.contains(u" union "_s));
        QCOMPARE(grid().currentRow().db, u"shopdb"_s);
        QCOMPARE(pane(), u"create function get_order()"_s);
        QCOMPARE(window->statusText(0), u"Найдено результатов: 1"_s);
    }

    // Nothing to ask: no linked server of the kind, or no part chosen; nothing is sent.
    void nothingToAskSendsNothing()
    {
        server->answer(mysqlList, serverList({}));
        server->answer(postgresList, serverList({}));
        search("MYSQL1", u"ord"_s);
        search("ToolButton37", u"ord"_s);
        QCOMPARE(dialogs->texts(app::DialogRequest::Information),
                 (QStringList{u"Нет связанных серверов MySQL"_s, u"Нет связанных серверов PostgreSQL"_s}));

        server->clearAnswers();
        linked.install(*server);
        server->answer(mysqlList, serverList({u"MY1"_s}));
        server->answer(postgresList, serverList({u"PostgreSQL1"_s}));
        onlyKind(u"CheckBox8"_s); // views: no linked server has a part for them
        search("MYSQL1", u"ord"_s);
        QCOMPARE(window->statusText(0), u"Ничего не найдено по запросу \"%ord%\""_s);
        search("ToolButton37", u"ord"_s);
        QCOMPARE(window->statusText(0), u"Ничего не найдено по запросу \"%ord%\""_s);
        QVERIFY(sentCalls().isEmpty());
        QCOMPARE(grid().rowCount(), 0);
    }

    // The linked server's failure is shown by the general error display; the cursor comes back.
    void linkedServerErrorIsShown()
    {
        server->answer(mysqlList, serverList({u"MY1"_s}));
        linked.answer(
            u"MY1"_s, u"INFORMATION_SCHEMA"_s,
            TdsReply().error(
                7399, u"The OLE DB provider \"MSDASQL\" for linked server \"MY1\" reported an error."_s));
        search("ToolButton20", u"ord"_s);
        const QStringList errors = dialogs->texts(app::DialogRequest::Error);
        QCOMPARE(errors.size(), 1);
        QVERIFY(errors[0].contains(u"linked server \"MY1\""_s));
        QVERIFY(!QGuiApplication::overrideCursor());
        QCOMPARE(grid().rowCount(), 0);
    }
};

QTEST_MAIN(TestLinkedSearch)
#include "tst_LinkedSearch.moc"
