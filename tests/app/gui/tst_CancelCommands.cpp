#include "app/gui/BusyIndicator.h"
#include "app/gui/MainWindow.h"
#include "app/gui/ScriptedDialogs.h"
#include "db/Connection.h"
#include "db/Query.h"
#include "db/ServerRunner.h"
#include "support/ResultTableColumns.h"
#include "support/ScriptedTdsServer.h"
#include "support/TemporaryProgramFolder.h"
#include "view/gui/ContentPane.h"
#include "view/gui/ResultGrid.h"

#include <QAction>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTimer>
#include <QtTest>

#include <atomic>

using namespace Qt::StringLiterals;
using namespace testsupport;

namespace {

enum class Command { Find, FindAll, DiskSearch, RowClick, LinkedQuery, ExecuteText, QueryWithResult };

QVariantList resultRow(const QString &database, const QString &name, const QString &mainText)
{
    return {database, u"05.03.2024"_s, u"Процедура"_s, name, QVariant(), QVariant(), mainText, QVariant()};
}

// A server that answers each command quickly, or, while `slow` is set, holds the request the
// command waits on for 10 s (only an attention ends that): the object search, the all-databases
// batch of the second database (Sales), the inserts of the disk search, the source of an object.
struct Fixture
{
    TemporaryProgramFolder folder;
    QTemporaryDir scripts;
    ScriptedTdsServer server;
    app::ScriptedDialogs dialogs;
    app::MainWindow window;
    app::BusyIndicator *busy = window.findChild<app::BusyIndicator *>(u"BusyIndicator"_s);
    std::atomic<bool> slow{false};

    TdsResponder heldWhileSlow(const TdsReply &answer, const QString &database = {})
    {
        return [this, answer, database](const TdsRequest &request) {
            TdsReply reply;
            if (slow && (database.isEmpty() || request.database == database))
                reply.delay(10000);
            for (const TdsReply::Item &item : answer.items()) {
                if (item.kind == TdsReply::Item::Kind::ResultSet)
                    reply.resultSet(item.columns, item.rows);
                else
                    reply.rowCount(item.count);
            }
            return reply;
        };
    }

    Fixture()
    {
        server.setDatabases({u"master"_s, u"Sales"_s, u"Stock"_s});
        server.answer(u"drop table #db_search_res"_s, TdsReply().rowCount(0));
        server.answer(u"object_id('tempdb..#db_search_res') is null"_s, TdsReply().rowCount(0));
        server.answer(QRegularExpression(u"^set dateformat dmy.*insert #db_search_res"_s,
                                         QRegularExpression::DotMatchesEverythingOption),
                      heldWhileSlow(TdsReply().rowCount(1), u"Sales"_s));
        server.answer(QRegularExpression(u"^insert #db_search_res"_s),
                      heldWhileSlow(TdsReply().rowCount(2)));
        server.answer(u"select db, convert(varchar,crdate,104)"_s,
                      TdsReply().resultSet(
                          resultTableColumns(),
                          {resultRow(u"master"_s, u"usp_Master"_s, u"create procedure usp_Master"_s)}));
        server.answer(
            QRegularExpression(u"^set dateformat dmy"_s),
            heldWhileSlow(TdsReply().resultSet(
                resultTableColumns(), {resultRow(u"Sales"_s, u"usp_Pay"_s, u"create procedure usp_Pay"_s),
                                       resultRow(u"Sales"_s, u"usp_Get"_s, QString())})));
        server.answer(
            u"select linked rows"_s,
            TdsReply().resultSet(resultTableColumns(), {{u"MY1"_s, u"05.03.2024"_s, u"Таблица"_s, u"t1"_s,
                                                         QVariant(), QVariant(), QVariant(), QVariant()}}));
        server.answer(QRegularExpression(u"openquery"_s),
                      heldWhileSlow(TdsReply().resultSet({{u"a"_s, TdsType::NVarChar, 4000}},
                                                         {{u"create table t1"_s}})));
        server.answer(QRegularExpression(u"select  sc\\.text from syscomments"_s),
                      heldWhileSlow(TdsReply().resultSet({{u"text"_s, TdsType::NVarChar, 4000}},
                                                         {{u"create procedure usp_Get"_s}})));
        server.answer(QRegularExpression(u"exec usp_Long"_s),
                      heldWhileSlow(TdsReply().rowCount(4).resultSet({{u"cnt"_s, TdsType::Int}}, {{4}})));
        // the user's text left a transaction open
        server.answer(u"select @@TRANCOUNT as n"_s, TdsReply().resultSet({{u"n"_s, TdsType::Int}}, {{1}}));
        for (const char *name : {"a.sql", "b.sql", "c.sql"}) {
            QFile file(scripts.filePath(QString::fromLatin1(name)));
            if (file.open(QIODevice::WriteOnly))
                file.write("exec usp_Pay\n");
        }
        window.connection().setConnectionString(server.oledbConnectionString());
        window.setDatabases({u"master"_s, u"Sales"_s, u"Stock"_s}, 1);
        window.widget<QLineEdit>(u"Edit3"_s)->clear();
        window.show();
    }

    QTableView *grid() const { return window.widget<QTableView>(u"DBGrid1"_s); }
    QString pane() const { return window.widget<QTextEdit>(u"Memo1"_s)->toPlainText(); }

    int requestsFor(const QString &sql, const QString &database = {}) const
    {
        const QList<TdsRequest> requests = server.requests();
        return int(std::count_if(requests.cbegin(), requests.cend(), [&](const TdsRequest &request) {
            return request.sql.contains(sql) && (database.isEmpty() || request.database == database);
        }));
    }

    void search(const char *action, const QString &text)
    {
        window.widget<QPlainTextEdit>(u"Edit1"_s)->setPlainText(text);
        window.action(QString::fromLatin1(action))->trigger();
    }

    void clickRow(int row)
    {
        QTableView *view = grid();
        const QRect cell = view->visualRect(view->model()->index(row, 3));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell.center());
    }
};

} // namespace

// Each long command of the main window, cancelled while the server holds its request: the window
// keeps working meanwhile, Esc stops the command at once without an error box, what was shown
// before (or what the finished steps found) stays, and the connection serves the next command.
class TestCancelCommands : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void escCancelsTheRunningCommand_data()
    {
        QTest::addColumn<Command>("command");
        QTest::newRow("Find") << Command::Find;
        QTest::newRow("FindAll") << Command::FindAll;
        QTest::newRow("disk search") << Command::DiskSearch;
        QTest::newRow("OpenContent from a row click") << Command::RowClick;
        QTest::newRow("content of a linked server's row") << Command::LinkedQuery;
        QTest::newRow("execute the pane's text") << Command::ExecuteText;
        QTest::newRow("query with result") << Command::QueryWithResult;
    }
    void escCancelsTheRunningCommand()
    {
        QFETCH(Command, command);
        Fixture f;
        QVERIFY(f.busy);

        // What the window shows before the command, the request the command waits on, the
        // command itself.
        QString waitsOn;
        std::function<void()> run;
        switch (command) {
        case Command::Find:
            f.search("ToolButton1", u"usp"_s);
            QCOMPARE(f.grid()->model()->rowCount(), 2);
            waitsOn = u"set dateformat dmy"_s;
            run = [&] { f.search("ToolButton1", u"usp_Pay"_s); };
            break;
        case Command::FindAll:
            waitsOn = u"insert #db_search_res (db, crdate"_s;
            run = [&] { f.search("ToolButton2", u"usp"_s); };
            break;
        case Command::DiskSearch:
            f.window.widget<QLineEdit>(u"Edit3"_s)->setText(f.scripts.path());
            waitsOn =
                u"insert #db_search_res (db, crdate, type, name, tablename, rows, content, Description, sch) values"_s;
            run = [&] { f.search("ToolButton18", u"usp_Pay"_s); };
            break;
        case Command::RowClick:
            f.search("ToolButton1", u"usp"_s);
            QCOMPARE(f.pane(), u"create procedure usp_Pay"_s);
            waitsOn = u"from syscomments"_s;
            run = [&] { f.clickRow(1); };
            break;
        case Command::LinkedQuery: {
            f.window.LinkedMySqlServers = u",MY1"_s;
            view::ResultGrid &grid = view::ResultGrid::of(f.window);
            grid.setLinkedContentQuery([](const view::ResultRowValues &row) {
                return QStringList{u"select a from openquery([MY1], 'show create table "_s + row.xn +
                                   u"')"_s};
            });
            db::Query rows(f.window.connection());
            rows.setSql({u"select linked rows"_s});
            grid.setDataSet(rows.open());
            view::ContentPane::of(f.window).showText(u"before"_s);
            waitsOn = u"openquery"_s;
            run = [&] { f.clickRow(0); };
            break;
        }
        case Command::ExecuteText:
        case Command::QueryWithResult:
            f.window.widget<QTextEdit>(u"Memo1"_s)->setPlainText(u"exec usp_Long"_s);
            waitsOn = u"exec usp_Long"_s;
            run = [&] {
                f.dialogs.queueAnswer(true);
                f.window.action(command == Command::ExecuteText ? u"N16"_s : u"N36"_s)->trigger();
            };
            break;
        }
        const int requestsBefore = f.requestsFor(waitsOn);
        const int attentionsBefore = f.server.attentionCount();
        f.dialogs.clear();
        f.slow = true;

        // Watched step by step from timers: a check that waited inside a timer would hold up the
        // command's own event loop below it.
        int ticks = 0;
        QTimer ticker;
        connect(&ticker, &QTimer::timeout, this, [&] { ++ticks; });
        ticker.start(50);
        enum Stage { Sent, Busy, Counting, Cancelled } stage = Sent;
        int ticked = 0;
        QString elapsed;
        QElapsedTimer sinceCancel;
        QTimer watcher;
        connect(&watcher, &QTimer::timeout, this, [&] {
            switch (stage) {
            case Sent:
                // FindAll: the request of database 2 of 3
                if (f.requestsFor(waitsOn, command == Command::FindAll ? u"Sales"_s : QString()) >
                    (command == Command::FindAll ? 0 : requestsBefore)) {
                    ticked = ticks;
                    stage = Busy;
                }
                break;
            case Busy:
                if (ticks >= ticked + 3 && f.busy->isVisible()) {
                    elapsed = f.busy->elapsedLabel()->text();
                    stage = Counting;
                }
                break;
            case Counting:
                if (f.busy->elapsedLabel()->text() != elapsed) {
                    stage = Cancelled;
                    watcher.stop();
                    sinceCancel.start();
                    QTest::keyClick(&f.window, Qt::Key_Escape);
                }
                break;
            case Cancelled:
                break;
            }
        });
        watcher.start(20);
        run();
        QCOMPARE(stage, Cancelled);

        QVERIFY(sinceCancel.isValid());
        QVERIFY2(sinceCancel.elapsed() < 1000, qPrintable(u"%1 ms"_s.arg(sinceCancel.elapsed())));
        QCOMPARE(f.server.attentionCount(), attentionsBefore + 1);
        QVERIFY2(f.dialogs.messages().isEmpty(), qPrintable(f.dialogs.messages().join(u'\n')));

        f.slow = false;
        switch (command) {
        case Command::Find:
            QCOMPARE(f.window.statusText(0), u"Прервано пользователем"_s);
            // The rows of the last search are gone: under the new search text they would pass for
            // its hits. The cancelled search found nothing, and there is nothing to export.
            QCOMPARE(f.grid()->model()->rowCount(), 0);
            QVERIFY(!f.window.action(u"ToolButton19"_s)->isEnabled());
            QVERIFY(!f.window.action(u"Excel1"_s)->isEnabled());
            QCOMPARE(f.window.widget<QPlainTextEdit>(u"Edit1"_s)->toPlainText(), u"%usp_Pay%"_s);
            f.search("ToolButton1", u"usp"_s);
            QCOMPARE(f.requestsFor(waitsOn), requestsBefore + 2);
            QCOMPARE(f.window.statusText(0), u"Найдено объектов: 2"_s);
            break;
        case Command::FindAll:
            // the rows of the first database, read back after the cancel; the third got nothing
            QCOMPARE(f.window.statusText(0), u"Прервано пользователем. Найдено объектов: 1"_s);
            QCOMPARE(f.grid()->model()->rowCount(), 1);
            QCOMPARE(f.requestsFor(waitsOn, u"Stock"_s), 0);
            // The user's next statements run where they ran before the search, not in the
            // database the cancel fell into.
            QCOMPARE(f.window.connection().currentDatabase(), u"master"_s);
            f.search("ToolButton2", u"usp"_s);
            QCOMPARE(f.requestsFor(waitsOn, u"Stock"_s), 1);
            QCOMPARE(f.window.statusText(0), u"Найдено объектов: 1"_s);
            break;
        case Command::DiskSearch:
            QCOMPARE(f.window.statusText(0), u"Прервано пользователем. Найдено объектов: 1"_s);
            QCOMPARE(f.grid()->model()->rowCount(), 1);
            f.search("ToolButton18", u"usp_Pay"_s);
            QCOMPARE(f.requestsFor(waitsOn), requestsBefore + 2);
            QCOMPARE(f.window.statusText(0), u"Найдено объектов: 1"_s);
            break;
        case Command::RowClick:
            QCOMPARE(f.window.statusText(0), u"Прервано пользователем"_s);
            QCOMPARE(f.pane(), u"create procedure usp_Pay"_s);
            QCOMPARE(f.grid()->model()->rowCount(), 2);
            f.clickRow(1);
            QCOMPARE(f.pane(), u"create procedure usp_Get"_s);
            break;
        case Command::LinkedQuery:
            QCOMPARE(f.window.statusText(0), u"Прервано пользователем"_s);
            QCOMPARE(f.pane(), u"before"_s);
            f.clickRow(0);
            QCOMPARE(f.pane(), u"create table t1"_s);
            break;
        case Command::ExecuteText:
        case Command::QueryWithResult:
            QCOMPARE(f.window.statusText(0),
                     u"Прервано пользователем. На соединении осталась открытая транзакция"_s);
            QVERIFY(!f.window.widget<QTableView>(u"DBGrid2"_s)->isVisible());
            f.dialogs.queueAnswer(true);
            f.window.action(u"N16"_s)->trigger();
            QCOMPARE(f.dialogs.messages(), QStringList{u"Запрос выполнен. Обработано 4 строк."_s});
            f.dialogs.clear();
            break;
        }
        QVERIFY2(f.dialogs.messages().isEmpty(), qPrintable(f.dialogs.messages().join(u'\n')));
    }

    // Enter in Edit1 and ToolButton1 while a search runs send nothing, neither then nor after.
    void searchKeysAreRefusedWhileBusy()
    {
        Fixture f;
        f.slow = true;
        QTimer::singleShot(0, this, [&] {
            QTRY_COMPARE(f.requestsFor(u"set dateformat dmy"_s), 1);
            QTest::keyClick(f.window.widget<QPlainTextEdit>(u"Edit1"_s), Qt::Key_Return);
            f.window.action(u"ToolButton1"_s)->trigger();
            QTest::qWait(100);
            f.window.serverRunner().cancel();
        });
        f.search("ToolButton1", u"usp"_s);
        QTest::qWait(300);
        QCOMPARE(f.requestsFor(u"set dateformat dmy"_s), 1);
        QCOMPARE(f.window.widget<QPlainTextEdit>(u"Edit1"_s)->toPlainText(), u"%usp%"_s);
    }
};

QTEST_MAIN(TestCancelCommands)
#include "tst_CancelCommands.moc"
