#include "app/Translation.h"
#include "app/gui/MainWindow.h"
#include "app/gui/QueryErrorMessage.h"
#include "app/gui/ScriptedDialogs.h"
#include "db/Connection.h"
#include "db/Query.h"
#include "support/ScriptedTdsServer.h"
#include "support/TemporaryProgramFolder.h"
#include "support/WindowTestParts.h"
#include "tools/gui/QueryCommands.h"
#include "view/gui/TableView.h"
#include "view/gui/ViewSwitch.h"

#include <QAction>
#include <QProgressBar>
#include <QTableView>
#include <QTextEdit>
#include <QtTest>

#include <atomic>

using namespace testsupport;
using namespace Qt::StringLiterals;

namespace {

const QString countLine = u"\r\n select @@ROWCOUNT cnt"_s;

// A server that plays the statements it knows in the order they stand in the batch: "update t"
// changes 5 rows, "select * from t" returns 3, "select c" one, "fail" raises an error, "slow" waits, "quiet"
// only prints (as under SET NOCOUNT ON: no count), and the closing "select @@ROWCOUNT cnt" returns the
// count of the statement before it.
TdsReply playedBatch(const QString &sql, int slowMs)
{
    TdsReply reply;
    qint64 lastCount = 0;
    static const QRegularExpression statement(
        u"update t|select \\* from t|select c$|fail|slow|quiet|select @@ROWCOUNT cnt"_s);
    for (auto it = statement.globalMatch(sql); it.hasNext();) {
        const QString found = it.next().captured();
        if (found == u"update t"_s) {
            reply.rowCount(5);
            lastCount = 5;
        } else if (found == u"select * from t"_s) {
            reply.resultSet({{u"a"_s, TdsType::Int}, {u"b"_s, TdsType::NVarChar, 10}},
                            {{1, u"x"_s}, {2, QVariant()}, {3, u"z"_s}});
            lastCount = 3;
        } else if (found == u"select c"_s) {
            reply.resultSet({{u"c"_s, TdsType::Int}}, {{9}});
        } else if (found == u"fail"_s) {
            reply.error(102, u"Incorrect syntax near 'fail'."_s);
            return reply;
        } else if (found == u"slow"_s) {
            reply.delay(slowMs);
        } else if (found == u"quiet"_s) {
            reply.info(0, u"quiet"_s);
        } else {
            reply.resultSet({{u"cnt"_s, TdsType::Int}}, {{lastCount}});
        }
    }
    if (reply.items().isEmpty())
        reply.rowCount(0);
    return reply;
}

} // namespace

// Running the content pane's text: the exact text as the server receives it, the row count
// reported, GO batches, the time-out question with its doubled time-out, and the table view of a
// query with result.
class TestQueryCommands : public QObject, public testsupport::WindowTestParts
{
    Q_OBJECT

    std::atomic<int> slowRuns{0};
    std::atomic<int> secondRunExtraMs{1000};
    std::atomic<int> openTransactions{0};

    QTextEdit *memo() const { return window->widget<QTextEdit>(u"Memo1"_s); }
    tools::QueryCommands &commands() const
    {
        return *window->findChild<tools::QueryCommands *>(QString(), Qt::FindDirectChildrenOnly);
    }
    QTableView *table() const { return view::TableView::of(*window).view(); }

    // The user's batches, without the window's own question about open transactions.
    QStringList batchesSent() const
    {
        QStringList sent;
        for (const TdsRequest &request : server->requests()) {
            if (request.sql != u"select @@TRANCOUNT as n"_s)
                sent << request.sql;
        }
        return sent;
    }

    void run(const char *action, const QString &text, bool confirm = true)
    {
        memo()->setPlainText(text);
        server->clearRequests();
        dialogs->clear();
        dialogs->queueAnswer(confirm);
        window->action(QString::fromLatin1(action))->trigger();
    }

private Q_SLOTS:
    void init()
    {
        app::translationDictionary().clear();
        folder = std::make_unique<TemporaryProgramFolder>();
        server = std::make_unique<ScriptedTdsServer>();
        slowRuns = 0;
        secondRunExtraMs = 1000;
        openTransactions = 0;
        server->answer(QRegularExpression(u"^select @@TRANCOUNT as n$"_s), [this](const TdsRequest &) {
            return TdsReply().resultSet({{u"n"_s, TdsType::Int}}, {{openTransactions.load()}});
        });
        // The first run of a "slow" text waits 1.6 s, the second 2.6 s (over a time-out of 1 s, then
        // of 2 s) or, without the extra second, 1.6 s again.
        server->answer(QRegularExpression(u"."_s, QRegularExpression::DotMatchesEverythingOption),
                       [this](const TdsRequest &request) {
                           const int slowMs = request.sql.contains(u"slow"_s)
                                                  ? 1600 + (slowRuns++ > 0 ? secondRunExtraMs.load() : 0)
                                                  : 0;
                           return playedBatch(request.sql, slowMs);
                       });
        dialogs = std::make_unique<app::ScriptedDialogs>();
        window = std::make_unique<app::MainWindow>();
        window->connection().setConnectionString(server->oledbConnectionString());
    }

    void cleanup()
    {
        closeWindow();
        app::translationDictionary().clear();
    }

    void noSendsNothing()
    {
        for (const char *action : {"N16", "ToolButton7", "N36", "ToolButton16"}) {
            run(action, u"update t set a = 1"_s, false);
            QCOMPARE(dialogs->texts(app::DialogRequest::Confirmation),
                     QStringList{u"Выполнить запрос на сервере?"_s});
            QCOMPARE(dialogs->requests().constFirst().caption, u"Подтверждение"_s);
            QVERIFY(server->requests().isEmpty());
        }
    }

    void execute_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("sent");
        QTest::addColumn<QString>("message");
        const QString done = u"Запрос выполнен. Обработано %1 строк."_s;
        QTest::newRow("update") << u"update t set a = 1"_s << QStringList{u"update t set a = 1"_s + countLine}
                                << done.arg(5);
        // The count comes from the last result set, not from the rows selected before it.
        QTest::newRow("select, then the count")
            << u"update t set a = 1\nselect * from t"_s
            << QStringList{u"update t set a = 1\r\nselect * from t"_s + countLine} << done.arg(3);
        // Added to a procedure's text, the line would become part of its body.
        QTest::newRow("procedure definition")
            << u"-- keeps its body\nCREATE OR ALTER PROCEDURE p AS\nupdate t set a = 1"_s
            << QStringList{u"-- keeps its body\r\nCREATE OR ALTER PROCEDURE p AS\r\nupdate t set a = 1"_s}
            << done.arg(5);
        QTest::newRow("colons and a no-break space as typed")
            << u"retry:BEGIN update t set a = ':x'\u00a0:y"_s
            << QStringList{u"retry:BEGIN update t set a = ':x'\u00a0:y"_s + countLine} << done.arg(5);
        QTest::newRow("GO batches, one repeated")
            << u"update t set a = 1\ngo 2\n/*\nGO\n*/ select * from t\nGO"_s
            << QStringList{u"update t set a = 1"_s, u"update t set a = 1"_s,
                           u"/*\r\nGO\r\n*/ select * from t"_s + countLine}
            << done.arg(3);
        QTest::newRow("the failing batch named, the rest not sent")
            << u"update t set a = 1\nGO\nfail\nGO\nselect * from t"_s
            << QStringList{u"update t set a = 1"_s, u"fail"_s}
            << u"При выполнеии запроса возникла ошибка в классе DatabaseError\r\nСообщение об ошибке: Пакет "
               u"2: "
               u"Incorrect syntax near 'fail'."_s;
        QTest::newRow("error in a single batch")
            << u"fail"_s << QStringList{u"fail"_s + countLine}
            << u"При выполнеии запроса возникла ошибка в классе "
               u"DatabaseError\r\nСообщение об ошибке: Incorrect syntax near "
               u"'fail'."_s;
    }
    void execute()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, sent);
        QFETCH(QString, message);
        run("N16", text);
        QCOMPARE(batchesSent(), sent);
        QCOMPARE(dialogs->messages(), QStringList{message});
        QVERIFY(!window->widget<QProgressBar>(u"ProgressBar1"_s)->isVisible());
    }

    // The server's time ran out: the question names the time that ran out and says that the text
    // goes on from the batch that timed out; Yes runs that batch and the rest with twice the time
    // (the batches before it completed and are not sent again), No stops; the query's time-out is
    // back where it was.
    void timeOutAsksToWaitTwiceAsLong()
    {
        commands().qRun().setTimeout(1);
        openTransactions = 1;
        dialogs->queueAnswer(true);  // run
        dialogs->queueAnswer(true);  // wait 2 s
        dialogs->queueAnswer(false); // do not wait 4 s
        memo()->setPlainText(u"update t set a = 1\nGO\nslow"_s);
        window->action(u"ToolButton7"_s)->trigger();

        QCOMPARE(batchesSent(),
                 (QStringList{u"update t set a = 1"_s, u"slow"_s + countLine, u"slow"_s + countLine}));
        const QString resumed =
            u"\r\nВыполнение продолжится с пакета 2. Выполненные ранее пакеты не повторяются; инструкции "
            u"этого пакета, выполненные до прерывания, могли быть уже зафиксированы."_s;
        const QStringList questions = dialogs->texts(app::DialogRequest::Confirmation);
        QCOMPARE(questions,
                 (QStringList{u"Выполнить запрос на сервере?"_s,
                              u"Не хватило 1c. на выполнение запроса. Подождёте еще?"_s + resumed,
                              u"Не хватило 2c. на выполнение запроса. Подождёте еще?"_s + resumed}));
        QCOMPARE(dialogs->requests()[1].caption, u"Внимание"_s);
        QCOMPARE(dialogs->requests()[1].icon, app::DialogRequest::InformationIcon);
        QVERIFY(dialogs->messages().isEmpty());
        QCOMPARE(commands().qRun().timeout(), 1);
        QVERIFY(window->statusText(0).contains(u"На соединении осталась открытая транзакция"_s));

        // Yes, and the doubled time is enough
        slowRuns = 0;
        secondRunExtraMs = 0;
        dialogs->clear();
        dialogs->queueAnswer(true);
        dialogs->queueAnswer(true);
        memo()->setPlainText(u"slow"_s);
        window->action(u"N16"_s)->trigger();
        QCOMPARE(dialogs->texts(app::DialogRequest::Confirmation).value(1),
                 u"Не хватило 1c. на выполнение запроса. Подождёте еще?\r\nЗапрос будет выполнен заново; его "
                 u"инструкции, выполненные до прерывания, могли быть уже зафиксированы."_s);
        QCOMPARE(dialogs->messages(), QStringList{u"Запрос выполнен. Обработано 0 строк."_s});
        QCOMPARE(commands().qRun().timeout(), 1);
    }

    // A server error that merely speaks of a time-out is an error like any other.
    void errorTextAboutTimeIsNoTimeOut()
    {
        server->clearAnswers();
        server->answer(u"exec p"_s, TdsReply().error(50000, u"Время ожидания истекло"_s));
        run("N16", u"exec p"_s);
        QCOMPARE(dialogs->texts(app::DialogRequest::Confirmation).size(), 1);
        QCOMPARE(dialogs->messages(),
                 QStringList{u"При выполнеии запроса возникла ошибка в классе "
                             u"DatabaseError\r\nСообщение об ошибке: Время ожидания истекло"_s});
    }

    // The link broke in the middle of a command: the command reports the lost connection once, in
    // the common form with what it means for the user; the next command logs in anew and runs.
    void lostConnectionIsReportedOnceAndTheNextCommandReconnects()
    {
        server->clearAnswers();
        server->answer(u"exec lose_link"_s, TdsReply().dropConnection());
        server->answer(u"update t"_s, TdsReply().rowCount(5).resultSet({{u"cnt"_s, TdsType::Int}}, {{5}}));
        const QStringList done{u"Запрос выполнен. Обработано 5 строк."_s};
        run("N16", u"update t set a = 1"_s);
        QCOMPARE(dialogs->messages(), done);

        run("N16", u"exec lose_link"_s);
        const QString lost =
            u"Соединение с сервером потеряно: сервер перезапущен или сеть прервалась. Следующая команда подключится заново; временные таблицы и открытая транзакция потеряны."_s;
        QCOMPARE(dialogs->messages().size(), 1);
        QVERIFY2(dialogs->texts(app::DialogRequest::Error)
                     .value(0)
                     .startsWith(app::QueryErrorMessage(u"ConnectionError"_s, lost + u'\n')),
                 qPrintable(dialogs->messages().join(u'\n')));
        QVERIFY(!window->connection().isOpen());

        run("N16", u"update t set a = 1"_s);
        QCOMPARE(dialogs->messages(), done);
        QCOMPARE(server->loginCount(), 2);
    }

    void queryWithResult()
    {
        view::switch2text(*window);
        run("N36", u"select * from t"_s);
        QCOMPARE(batchesSent(), QStringList{u"select * from t"_s});
        QVERIFY(dialogs->messages().isEmpty());
        QVERIFY(view::IsTableViewShown(*window));
        QCOMPARE(table()->model()->rowCount(), 3);
        QCOMPARE(table()->model()->headerData(1, Qt::Horizontal).toString(), u"b"_s);
        QCOMPARE(table()->model()->index(2, 1).data().toString(), u"z"_s);

        // the first result set of the text, whichever batch gives it
        run("ToolButton16", u"update t set a = 1\nGO\nselect * from t\nGO\nselect c"_s);
        QCOMPARE(batchesSent(), (QStringList{u"update t set a = 1"_s, u"select * from t"_s, u"select c"_s}));
        QCOMPARE(table()->model()->columnCount(), 2);
        QCOMPARE(table()->model()->rowCount(), 3);

        // an error: the message, the view as it was
        run("N36", u"fail"_s);
        QCOMPARE(dialogs->messages().size(), 1);
        QVERIFY2(dialogs->messages().constFirst().startsWith(u"При выполнеии запроса возникла ошибка"_s),
                 qPrintable(dialogs->messages().constFirst()));
        QCOMPARE(table()->model()->rowCount(), 3);
    }

    // Statements that return no rows ran all the same: the user learns what they changed, in an
    // information box, and the table view keeps what it showed.
    void queryWithoutResultSetSaysWhatRan_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        const QString noRows = u" Строк для показа нет: запрос не вернул набора данных."_s;
        QTest::newRow("update") << u"update t set a = 1"_s
                                << u"Запрос выполнен, затронуто строк: 5."_s + noRows;
        // the count of the last statement that gave one, over GO batches
        QTest::newRow("batches") << u"update t set a = 1\nGO\nexec quiet"_s
                                 << u"Запрос выполнен, затронуто строк: 5."_s + noRows;
        // SET NOCOUNT ON: the server gives no count at all
        QTest::newRow("no count") << u"exec quiet"_s << u"Запрос выполнен."_s + noRows;
    }
    void queryWithoutResultSetSaysWhatRan()
    {
        QFETCH(QString, text);
        QFETCH(QString, message);
        run("N36", u"select * from t"_s);
        QCOMPARE(table()->model()->rowCount(), 3);

        run("N36", text);
        QCOMPARE(dialogs->texts(app::DialogRequest::Information), QStringList{message});
        QCOMPARE(dialogs->messages().size(), 1);
        QVERIFY(view::IsTableViewShown(*window));
        QCOMPARE(table()->model()->rowCount(), 3);
    }

    // A SELECT of no rows shows the empty table with its titles.
    void queryWithoutRowsShowsTheTitles()
    {
        server->clearAnswers();
        server->answer(u"select a"_s, TdsReply().resultSet({{u"a"_s, TdsType::Int}}, {}));
        run("N36", u"select a from t where 1 = 0"_s);
        QVERIFY(dialogs->messages().isEmpty());
        QVERIFY(view::IsTableViewShown(*window));
        QCOMPARE(table()->model()->rowCount(), 0);
        QCOMPARE(table()->model()->columnCount(), 1);
        QCOMPARE(table()->model()->headerData(0, Qt::Horizontal).toString(), u"a"_s);
    }
};

QTEST_MAIN(TestQueryCommands)
#include "tst_QueryCommands.moc"
