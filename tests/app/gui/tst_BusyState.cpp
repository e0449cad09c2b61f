#include "app/gui/BusyIndicator.h"
#include "app/gui/CommandRunner.h"
#include "app/gui/MainWindow.h"
#include "app/gui/OpenTransactionWarning.h"
#include "app/gui/RunOnServer.h"
#include "app/gui/ScriptedDialogs.h"
#include "app/ShellState.h"
#include "app/Translation.h"
#include "search/gui/TableContentCommands.h"
#include "db/Connection.h"
#include "db/Query.h"
#include "support/ScriptedTdsServer.h"
#include "support/TemporaryProgramFolder.h"

#include <QAction>
#include <QComboBox>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTextEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

using namespace Qt::StringLiterals;
using namespace testsupport;

namespace {

bool received(const ScriptedTdsServer &server, const QString &sql)
{
    const QList<TdsRequest> requests = server.requests();
    return std::any_of(requests.cbegin(), requests.cend(),
                       [&](const TdsRequest &request) { return request.sql.contains(sql); });
}

Qt::CursorShape overrideShape()
{
    const QCursor *cursor = QGuiApplication::overrideCursor();
    return cursor ? cursor->shape() : Qt::ArrowCursor;
}

struct Fixture
{
    TemporaryProgramFolder folder;
    ScriptedTdsServer server;
    app::ScriptedDialogs dialogs;
    app::MainWindow window;
    app::BusyIndicator *busy = window.findChild<app::BusyIndicator *>(u"BusyIndicator"_s);

    Fixture()
    {
        server.setDatabases({u"master"_s, u"Sales"_s});
        server.answer(u"slow"_s, TdsReply().delay(10000).rowCount(1));
        server.answer(u"quick"_s, TdsReply().rowCount(2));
        window.connection().setConnectionString(server.oledbConnectionString());
        window.show();
    }

    // A command of the window whose one server step waits for the server until it is cancelled.
    void runSlowCommand()
    {
        app::RunCommand(&window, [this] {
            db::Query query(window.connection());
            query.setSql({u"EXEC slow"_s});
            app::RunOnServer(window, [&] { query.execute(); });
        });
    }

    qint64 runQuickStep()
    {
        db::Query query(window.connection());
        query.setSql({u"EXEC quick"_s});
        return app::RunOnServer(window, [&] { return query.execute(); });
    }
};

} // namespace

// The busy state of the main window while a server step runs: the window goes on working, the
// "Прервать" button with the elapsed seconds and the busy cursor appear, Esc or the button cancel,
// other commands are refused, and closing the window waits for the step.
class TestBusyState : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void showsWhileTheServerWorksAndCancels_data()
    {
        QTest::addColumn<bool>("byButton");
        QTest::newRow("Esc") << false;
        QTest::newRow("button") << true;
    }
    void showsWhileTheServerWorksAndCancels()
    {
        QFETCH(bool, byButton);
        Fixture f;
        QVERIFY(f.busy);
        QVERIFY(!f.busy->isVisible());
        f.window.setStatusText(0, u"Найдено объектов: 3"_s);

        int ticks = 0;
        QTimer ticker;
        connect(&ticker, &QTimer::timeout, this, [&] { ++ticks; });
        ticker.start(50);
        QElapsedTimer sinceCancel;
        QTimer::singleShot(0, this, [&] {
            QTRY_VERIFY(received(f.server, u"EXEC slow"_s));
            QVERIFY(!f.busy->isVisible()); // not before about 300 ms
            QTRY_VERIFY(f.busy->isVisible());
            QCOMPARE(f.busy->button()->text(), u"Прервать"_s);
            QCOMPARE(overrideShape(), Qt::BusyCursor);
            const QString elapsed = f.busy->elapsedLabel()->text();
            QTRY_VERIFY_WITH_TIMEOUT(f.busy->elapsedLabel()->text() != elapsed, 2000);
            const int ticked = ticks;
            QTRY_VERIFY(ticks >= ticked + 3);
            sinceCancel.start();
            if (byButton)
                QTest::mouseClick(f.busy->button(), Qt::LeftButton);
            else
                QTest::keyClick(f.window.widget<QPlainTextEdit>(u"Edit1"_s), Qt::Key_Escape);
        });
        f.runSlowCommand();

        QVERIFY(sinceCancel.isValid());
        QVERIFY2(sinceCancel.elapsed() < 1000, qPrintable(u"%1 ms"_s.arg(sinceCancel.elapsed())));
        QCOMPARE(f.server.attentionCount(), 1);
        QVERIFY2(f.dialogs.messages().isEmpty(), qPrintable(f.dialogs.messages().join(u'\n')));
        QCOMPARE(f.window.statusText(0), u"Прервано пользователем"_s);
        QTRY_VERIFY(!f.busy->isVisible());
        QVERIFY(!QGuiApplication::overrideCursor());

        QCOMPARE(f.runQuickStep(), 2);
    }

    void quickStepsShowNothing()
    {
        Fixture f;
        QSignalSpy started(&f.window.serverRunner(), &db::ServerRunner::requestStarted);
        QCOMPARE(f.runQuickStep(), 2);
        QCOMPARE(f.runQuickStep(), 2);
        QCOMPARE(started.size(), 2);
        QTest::qWait(app::BusyIndicator::showDelay + 100);
        QVERIFY(!f.busy->isVisible());
        QVERIFY(!QGuiApplication::overrideCursor());
    }

    // Nothing that would reach the server starts while a step runs, neither then nor afterwards.
    void otherCommandsAreRefusedWhileBusy()
    {
        Fixture f;
        auto *databases = f.window.widget<QComboBox>(u"ComboBox1"_s);
        f.window.setDatabases({u"master"_s, u"Sales"_s}, 0);
        f.window.widget<QPlainTextEdit>(u"Edit1"_s)->setPlainText(u"usp_Pay"_s);
        QTimer::singleShot(0, this, [&] {
            QTRY_VERIFY(received(f.server, u"EXEC slow"_s));
            f.window.action(u"ToolButton1"_s)->trigger();
            databases->setCurrentIndex(1);
            emit databases->activated(1);
            QCOMPARE(databases->currentIndex(), 0);
            QCOMPARE(f.server.requests().size(), 1);
            f.window.serverRunner().cancel();
        });
        f.runSlowCommand();
        QTest::qWait(200);
        QCOMPARE(f.server.requests().size(), 1);
        QVERIFY(f.dialogs.messages().isEmpty());
    }

    // The Language menu stays usable while a step runs, and the step translates its lines on the
    // worker (a table-content search): the switch is refused until the command has ended, so the
    // dictionary never changes under the worker (ThreadSanitizer checks it under make tsan) and the
    // command's texts stay in one language.
    void languageSwitchWaitsForTheServerStep()
    {
        Fixture f;
        // The design language again for the tests after this one, whatever happens here.
        const auto designLanguage = qScopeGuard([] {
            app::LoadLanguageFile(QString());
            app::shellState() = {};
        });
        f.folder.copyBuiltLanguageFiles();
        app::MainWindow::setSplashDuration(0);
        f.window.FormCreate();
        const QString before = app::shellState().CurrentLanguageFile;
        f.window.setDatabases({u"master"_s, u"Sales"_s}, 1);
        f.server.answer(u"drop table #db_search_res"_s, TdsReply().rowCount(0));
        f.server.answer(
            u"insert #db_search_res (db, type, name, tablename, sch)"_s,
            TdsReply().resultSet({{u"db"_s, TdsType::NVarChar, 258},
                                  {u"crdate"_s, TdsType::DateTime},
                                  {u"xt"_s, TdsType::NVarChar, 40},
                                  {u"xn"_s, TdsType::NVarChar, 4000},
                                  {u"parent_table"_s, TdsType::NVarChar, 128},
                                  {u"main_text"_s, TdsType::NVarChar, 4000},
                                  {u"sch"_s, TdsType::NVarChar, 128}},
                                 {{u"[Sales]"_s, QVariant(), u"Поле таблицы"_s, u"Note"_s, u"Orders"_s, QVariant(),
                                   u"dbo"_s},
                                  {u"[Sales]"_s, QVariant(), u"Поле таблицы"_s, u"Memo"_s, u"Orders"_s, QVariant(),
                                   u"dbo"_s}}));
        f.server.answer(u"[Note]"_s, TdsReply().delay(800).resultSet({{u"d"_s, TdsType::NVarCharMax}}, {{u"ab, "_s}}));
        f.server.answer(u"[Memo]"_s, TdsReply().delay(800).resultSet({{u"d"_s, TdsType::NVarCharMax}}, {{QVariant()}}));
        f.server.answer(u"delete from #db_search_res"_s, TdsReply().rowCount(0));
        f.server.answer(u"insert #db_search_res"_s, TdsReply().rowCount(1));
        f.window.widget<QPlainTextEdit>(u"Edit1"_s)->setPlainText(u"a"_s);

        QAction *english = nullptr;
        for (QAction *item : f.window.menu(u"Language1"_s)->actions()) {
            if (item->toolTip().endsWith(u"lang_en.txt"_s))
                english = item;
        }
        QVERIFY(english);
        bool switchedWhileBusy = false;
        QTimer::singleShot(0, this, [&] {
            QTRY_VERIFY(received(f.server, u"[Note]"_s));
            english->trigger();
            switchedWhileBusy = app::shellState().CurrentLanguageFile != before;
            QVERIFY(!english->isChecked());
        });
        f.window.findChild<search::TableContentCommands *>()->FindTable();
        QVERIFY(!switchedWhileBusy);
        QCOMPARE(app::shellState().CurrentLanguageFile, before);
        const QString pane = f.window.widget<QTextEdit>(u"Memo1"_s)->toPlainText();
        QVERIFY2(pane.contains(u"ab"_s), qPrintable(pane));

        // Once the command has ended, the switch goes through.
        english->trigger();
        QCOMPARE(app::shellState().CurrentLanguageFile, english->toolTip());
    }

    void closingWhileBusyCancelsThenCloses()
    {
        Fixture f;
        QSignalSpy closed(&f.window, &app::MainWindow::closed);
        bool closedAtOnce = true;
        QTimer::singleShot(0, this, [&] {
            QTRY_VERIFY(received(f.server, u"EXEC slow"_s));
            closedAtOnce = f.window.close();
        });
        f.runSlowCommand();
        QVERIFY(!closedAtOnce);
        QCOMPARE(f.server.attentionCount(), 1);
        QTRY_COMPARE(closed.size(), 1);
        QVERIFY(!f.window.isVisible());
        QVERIFY(f.dialogs.messages().isEmpty());
    }

    // A server that answers nothing, not even the cancel (a network stall): once the first cancel
    // has waited the stall time-out, the status line says that another one drops the connection.
    // That one ends the command at once, and the next step connects anew.
    void unansweredCancelTellsHowToDropTheConnection()
    {
        Fixture f;
        f.window.serverRunner().setStallTimeout(600);
        QCOMPARE(f.runQuickStep(), 2); // logged in while the server still answers
        f.window.setStatusText(0, u"Найдено объектов: 3"_s);
        f.server.setSilent(true);
        const QString hint =
            u"Сервер не отвечает на прерывание. Нажмите «Прервать» ещё раз, чтобы разорвать соединение."_s;
        QElapsedTimer sinceCancel;
        qint64 hintAfter = -1;
        QString beforeStall;
        QTimer::singleShot(0, this, [&] {
            QTRY_VERIFY(f.busy->isVisible());
            sinceCancel.start();
            QTest::keyClick(f.window.widget<QPlainTextEdit>(u"Edit1"_s), Qt::Key_Escape);
            QTest::qWait(300);
            beforeStall = f.window.statusText(0);
            QTRY_COMPARE(f.window.statusText(0), hint);
            hintAfter = sinceCancel.elapsed();
            QTest::mouseClick(f.busy->button(), Qt::LeftButton);
        });
        f.runSlowCommand();

        QCOMPARE(beforeStall, u"Найдено объектов: 3"_s);
        QVERIFY2(hintAfter >= 600, qPrintable(QString::number(hintAfter)));
        QVERIFY2(
            f.window.statusText(0).startsWith(u"Сервер не ответил на прерывание, соединение разорвано"_s),
            qPrintable(f.window.statusText(0)));
        QVERIFY(f.dialogs.messages().isEmpty());
        QVERIFY(!f.window.connection().isOpen());
        f.server.setSilent(false);
        QCOMPARE(f.runQuickStep(), 2);
        QCOMPARE(f.server.loginCount(), 2);
    }

    // An attention does not roll back the transaction that the cancelled batch began.
    void openTransactionAfterACancelIsReported_data()
    {
        QTest::addColumn<int>("trancount");
        QTest::addColumn<QString>("status");
        QTest::newRow("open") << 1 << u"Прервано пользователем. На соединении осталась открытая транзакция"_s;
        QTest::newRow("none") << 0 << u"Прервано пользователем"_s;
    }
    void openTransactionAfterACancelIsReported()
    {
        QFETCH(int, trancount);
        QFETCH(QString, status);
        Fixture f;
        f.server.answer(u"@@TRANCOUNT"_s, TdsReply().resultSet({{u"n"_s, TdsType::Int}}, {{trancount}}));
        QTimer::singleShot(0, this, [&] {
            QTRY_VERIFY(received(f.server, u"EXEC slow"_s));
            f.window.serverRunner().cancel();
        });
        f.runSlowCommand();
        app::WarnOfOpenTransaction(f.window);
        QCOMPARE(f.window.statusText(0), status);
        QVERIFY(received(f.server, u"select @@TRANCOUNT"_s));
    }
};

QTEST_MAIN(TestBusyState)
#include "tst_BusyState.moc"
