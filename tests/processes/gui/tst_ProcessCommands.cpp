#include "app/AppPaths.h"
#include "app/IniFile.h"
#include "app/gui/CommandRunner.h"
#include "app/gui/MainWindow.h"
#include "app/gui/QueryErrorMessage.h"
#include "app/gui/RunOnServer.h"
#include "app/gui/ScriptedDialogs.h"
#include "db/Query.h"
#include "support/ScriptedTdsServer.h"
#include "support/TemporaryProgramFolder.h"
#include "support/WindowTestParts.h"
#include "view/gui/TableView.h"
#include "view/gui/TableViewModel.h"
#include "view/gui/ViewSwitch.h"

#include <QAction>
#include <QHeaderView>
#include <QTableView>
#include <QtTest>

using namespace testsupport;
using namespace Qt::StringLiterals;

namespace {

QList<TdsColumn> processColumns()
{
    const auto text = [](const char16_t *name) {
        return TdsColumn{QString::fromUtf16(name), TdsType::VarChar, 255};
    };
    return {{u"SPID"_s, TdsType::Int},
            text(u"Status"),
            text(u"Login"),
            text(u"HostName"),
            text(u"BlkBy"),
            text(u"DBName"),
            text(u"Command"),
            {u"CPUTime"_s, TdsType::Int},
            {u"DiskIO"_s, TdsType::BigInt},
            text(u"LastBatch"),
            text(u"ProgramName"),
            {u"SPID1"_s, TdsType::Int},
            {u"REQUESTID"_s, TdsType::Int}};
}

QVariantList process(int spid, const QString &status, qint64 diskIo = 0)
{
    return {spid,
            status,
            u"sa"_s,
            u"host"_s,
            u"  ."_s,
            u"work"_s,
            u"AWAITING COMMAND"_s,
            15,
            diskIo,
            u"12/16 20:00:01"_s,
            u"Morvex"_s,
            spid,
            0};
}

// sp_who2 through INSERT…EXEC: the insert's row count comes first, then the rows as the server
// orders them (by status, descending).
TdsReply processList()
{
    return TdsReply().rowCount(4).resultSet(
        processColumns(), {process(53, u"sleeping"_s), process(51, u"runnable"_s, 3'000'000'000LL),
                           process(54, u"background"_s), process(52, u"SUSPENDED  "_s)});
}

} // namespace

class TestProcessCommands : public QObject, public testsupport::WindowTestParts
{
    Q_OBJECT

    view::TableView &table() const { return view::TableView::of(*window); }
    void trigger(const char *name) { window->action(QString::fromLatin1(name))->trigger(); }

    QStringList sentSql() const
    {
        QStringList sql;
        for (const TdsRequest &request : server->requests())
            sql << request.sql;
        return sql;
    }
    QStringList column(int c) const
    {
        QStringList texts;
        QAbstractItemModel *model = table().view()->model();
        for (int row = 0; row < model->rowCount(); ++row)
            texts << model->data(model->index(row, c)).toString();
        return texts;
    }
    void loadList()
    {
        trigger("ToolButton9");
        server->clearRequests();
        dialogs->clear();
    }

private Q_SLOTS:
    void init()
    {
        folder = std::make_unique<TemporaryProgramFolder>();
        server = std::make_unique<ScriptedTdsServer>();
        dialogs = std::make_unique<app::ScriptedDialogs>();
        window = std::make_unique<app::MainWindow>();
        window->connection().setConnectionString(server->oledbConnectionString());
        server->answer(u"EXEC sp_who2"_s, processList());
    }

    void cleanup()
    {
        closeWindow();
    }

    void listShowsProcessesByStatusDescending()
    {
        QVERIFY(!window->action(u"ToolButton10"_s)->isEnabled());
        QVERIFY(!window->action(u"N19"_s)->isEnabled());
        trigger("N18");
        QCOMPARE(sentSql().size(), 1);
        QVERIFY(sentSql()[0].contains(u"     DiskIO BIGINT, LastBatch NVARCHAR(255),"_s));
        QVERIFY(view::IsTableViewShown(*window));
        QVERIFY(window->action(u"ToolButton10"_s)->isEnabled());
        QVERIFY(window->action(u"N19"_s)->isEnabled());
        QCOMPARE(table().model().headerData(8, Qt::Horizontal).toString(), u"DiskIO"_s);
        // The designed widths, grown where the title needs more ("SPID" and "BlkBy" do).
        const QHeaderView *titles = table().view()->horizontalHeader();
        QCOMPARE(table().view()->columnWidth(0), std::max(30, titles->sectionSizeHint(0)));
        QCOMPARE(table().view()->columnWidth(4), std::max(30, titles->sectionSizeHint(4)));
        QVERIFY(table().view()->columnWidth(0) > 30);
        QCOMPARE(table().view()->columnWidth(6), 200);
        QCOMPARE(table().view()->columnWidth(9), 100);

        // A title sort by the user is replaced by the status order when the list is loaded again.
        table().DBGrid2TitleClick(0);
        QCOMPARE(column(0), (QStringList{u"51"_s, u"52"_s, u"53"_s, u"54"_s}));
        trigger("ToolButton9");
        QCOMPARE(table().model().sortText(), u"Status DESC"_s);
        QCOMPARE(column(0), (QStringList{u"52"_s, u"53"_s, u"51"_s, u"54"_s}));
        QCOMPARE(column(8)[2], u"3000000000"_s);
        QCOMPARE(table().view()->currentIndex().row(), 0);
    }

    // The outcome of the previous command does not outlive it: the next command of the menus clears
    // it once it starts work on the server. Work that is no command (a row click) leaves it.
    void theNextCommandClearsTheStatusLine()
    {
        window->setStatusText(0, u"Найдено объектов: 3"_s);
        app::RunCommand(window.get(), [this] {
            db::Query query(window->connection());
            query.setSql({u"EXEC sp_who2"_s});
            app::RunOnServer(*window, [&] { query.open(); });
        });
        QCOMPARE(window->statusText(0), u"Найдено объектов: 3"_s);
        trigger("N18");
        QVERIFY(view::IsTableViewShown(*window));
        QCOMPARE(window->statusText(0), QString());
        // Cells come without the blanks that pad sp_who2's char columns.
        QCOMPARE(column(1), (QStringList{u"SUSPENDED"_s, u"sleeping"_s, u"runnable"_s, u"background"_s}));
    }

    // A list cancelled between CREATE and DROP leaves #sp_who2 in the session; the next list
    // must not fail on it ("There is already an object named '#sp_who2'").
    void listAfterALeftOverTable()
    {
        server->answer(u"create table #sp_who2 (SPID int)"_s, TdsReply().rowCount(0));
        db::Query leftOver(window->connection());
        leftOver.setSql({u"create table #sp_who2 (SPID int)"_s});
        leftOver.execute();

        trigger("ToolButton9");
        QVERIFY2(dialogs->messages().isEmpty(), qPrintable(dialogs->messages().join(u'\n')));
        QCOMPARE(table().model().rowCount(), 4);
        trigger("ToolButton9");
        QVERIFY2(dialogs->messages().isEmpty(), qPrintable(dialogs->messages().join(u'\n')));
        QCOMPARE(table().model().rowCount(), 4);
    }

    void failedListStillOffersStop()
    {
        server->clearAnswers();
        server->answer(u"EXEC sp_who2"_s, TdsReply().error(229, u"The EXECUTE permission was denied."_s, 14));
        trigger("ToolButton9");
        QCOMPARE(
            dialogs->texts(app::DialogRequest::Error),
            QStringList{app::QueryErrorMessage(u"DatabaseError"_s, u"The EXECUTE permission was denied."_s)});
        QVERIFY(window->action(u"ToolButton10"_s)->isEnabled());
        QVERIFY(window->action(u"N19"_s)->isEnabled());
    }

    void kill_data()
    {
        QTest::addColumn<bool>("yes");
        QTest::addColumn<int>("error"); // 0: the server accepts
        QTest::addColumn<QString>("message");
        QTest::newRow("yes") << true << 0 << QString();
        QTest::newRow("no") << false << 0 << QString();
        QTest::newRow("own session") << true << 6104 << u"Cannot use KILL to kill your own process."_s;
        QTest::newRow("ended") << true << 6106 << u"Process ID 53 is not an active process ID."_s;
        QTest::newRow("refused") << true << 6102
                                 << u"User does not have permission to use the KILL statement."_s;
    }

    void kill()
    {
        QFETCH(bool, yes);
        QFETCH(int, error);
        QFETCH(QString, message);
        server->answer(QRegularExpression(u"^kill "_s),
                       error ? TdsReply().error(error, message, 16) : TdsReply().rowCount(0));
        loadList();
        dialogs->queueAnswer(yes);
        trigger("ToolButton10");

        const QList<app::DialogRequest> &asked = dialogs->requests();
        QVERIFY(!asked.isEmpty());
        QCOMPARE(asked[0].kind, app::DialogRequest::Confirmation);
        QCOMPARE(asked[0].caption, u"Подтверждение"_s);
        QCOMPARE(asked[0].text, u"Остановить процесс 52 на сервере?"_s); // the first row after loading
        if (!yes) {
            QVERIFY(server->requests().isEmpty());
            QCOMPARE(asked.size(), 1);
            return;
        }
        const QStringList sql = sentSql();
        QCOMPARE(sql.size(), 2);
        QCOMPARE(sql[0], u"kill 52"_s);
        QVERIFY(sql[1].contains(u"EXEC sp_who2"_s)); // reloaded in every case
        QCOMPARE(dialogs->texts(app::DialogRequest::Error),
                 error ? QStringList{app::QueryErrorMessage(u"DatabaseError"_s, message)} : QStringList{});
        QVERIFY(view::IsTableViewShown(*window));
        QCOMPARE(table().model().rowCount(), 4);
    }

    // The question and the statement name the session of the row shown selected.
    void killsTheSelectedRowAfterATitleSort()
    {
        server->answer(QRegularExpression(u"^kill "_s), TdsReply().rowCount(0));
        loadList();
        table().DBGrid2TitleClick(0); // by SPID: 51, 52, 53, 54
        table().view()->setCurrentIndex(table().model().index(2, 3));
        dialogs->queueAnswer(true);
        trigger("N19");
        QCOMPARE(dialogs->texts(app::DialogRequest::Confirmation),
                 QStringList{u"Остановить процесс 53 на сервере?"_s});
        QCOMPARE(sentSql().value(0), u"kill 53"_s);
    }

    void noProcessRowSendsNothing()
    {
        // No list shown yet.
        window->action(u"ToolButton10"_s)->setEnabled(true);
        trigger("ToolButton10");
        // Another report in the table view.
        server->answer(
            u"EXEC sp_linkedservers"_s,
            TdsReply().rowCount(0).resultSet({{u"SRV_NAME"_s, TdsType::VarChar, 200}}, {{u"my1"_s}}));
        server->answer(u"PROCESSLIST"_s,
                       TdsReply().resultSet({{u"db"_s, TdsType::VarChar, 3}, {u"ID"_s, TdsType::BigInt}},
                                            {{u"my1"_s, 7}}));
        trigger("MySQL2");
        server->clearRequests();
        trigger("ToolButton10");
        // A list without rows.
        server->clearAnswers();
        server->answer(u"EXEC sp_who2"_s, TdsReply().rowCount(0).resultSet(processColumns(), {}));
        loadList();
        trigger("ToolButton10");

        QVERIFY(server->requests().isEmpty());
        QCOMPARE(dialogs->texts(app::DialogRequest::Information),
                 QStringList{u"Выберите процесс в списке процессов сервера."_s});
        QVERIFY(dialogs->texts(app::DialogRequest::Confirmation).isEmpty());
    }
};

QTEST_MAIN(TestProcessCommands)
#include "tst_ProcessCommands.moc"
