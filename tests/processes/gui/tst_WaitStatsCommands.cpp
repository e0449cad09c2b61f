#include "app/AppPaths.h"
#include "app/IniFile.h"
#include "app/gui/MainWindow.h"
#include "app/gui/QueryErrorMessage.h"
#include "app/gui/ScriptedDialogs.h"
#include "support/ScriptedTdsServer.h"
#include "support/TemporaryProgramFolder.h"
#include "support/WindowTestParts.h"
#include "view/gui/TableView.h"
#include "view/gui/TableViewModel.h"
#include "view/gui/ViewSwitch.h"

#include <QAction>
#include <QTableView>
#include <QtTest>

using namespace testsupport;
using namespace Qt::StringLiterals;

namespace {

// The wait report as the server sends it: the name as nvarchar(60), the times as decimals, the
// help address as varchar(100).
TdsReply waitReport()
{
    const QList<TdsColumn> columns{
        {u"Тип ожидания"_s, TdsType::NVarChar, 60},
        {u"Время ож., мс"_s, TdsType::Decimal, 0, 16, 2},
        {u"время рес., мс."_s, TdsType::Decimal, 0, 16, 2},
        {u"Сигнал, мс."_s, TdsType::Decimal, 0, 16, 2},
        {u"К-во ожид. задач"_s, TdsType::BigInt},
        {u"% от общ. вр."_s, TdsType::Decimal, 0, 5, 2},
        {u"Сред. время ож., мс."_s, TdsType::Decimal, 0, 16, 4},
        {u"Сред. рес., мс."_s, TdsType::Decimal, 0, 16, 4},
        {u"Сред. сигн., мс."_s, TdsType::Decimal, 0, 16, 4},
        {u"Помощь"_s, TdsType::VarChar, 100},
    };
    return TdsReply().resultSet(
        columns,
        {{u"PAGEIOLATCH_SH"_s, u"50000000.00"_s, u"49000000.50"_s, u"999999.50"_s, 123456789LL, u"91.25"_s,
          u"0.4050"_s, u"0.3969"_s, u"0.0081"_s, u"https://example.invalid/waits/PAGEIOLATCH_SH"_s},
         {u"WRITELOG"_s, u"4000.00"_s, u"3900.00"_s, u"100.00"_s, 1000LL, u"7.30"_s, u"4.0000"_s, u"3.9000"_s,
          u"0.1000"_s, u"https://example.invalid/waits/WRITELOG"_s}});
}

} // namespace

class TestWaitStatsCommands : public QObject, public testsupport::WindowTestParts
{
    Q_OBJECT

    view::TableView &table() const { return view::TableView::of(*window); }
    void trigger(const char *name) { window->action(QString::fromLatin1(name))->trigger(); }
    QString cell(int row, int column) const
    {
        return table().model().data(table().model().index(row, column)).toString();
    }

private Q_SLOTS:
    void init()
    {
        folder = std::make_unique<TemporaryProgramFolder>();
        server = std::make_unique<ScriptedTdsServer>();
        server->setDatabases({u"work"_s, u"master"_s});
        dialogs = std::make_unique<app::ScriptedDialogs>();
        window = std::make_unique<app::MainWindow>();
        window->connection().setConnectionString(server->oledbConnectionString(u"work"_s));
        server->answer(QRegularExpression(u"^WITH \\[Waits\\]"_s), waitReport());
    }

    void cleanup()
    {
        closeWindow();
    }

    void helpAddressBase_data()
    {
        QTest::addColumn<bool>("present");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("expected");
        QTest::newRow("absent") << false << QString()
                                << u"CAST ('https://www.sqlskills.com/help/waits/' + [W1].[wait_type]"_s;
        QTest::newRow("set") << true << u"https://example.invalid/it's/"_s
                             << u"CAST ('https://example.invalid/it''s/' + [W1].[wait_type]"_s;
        QTest::newRow("empty") << true << QString() << u"CAST ('' + [W1].[wait_type]"_s;
    }

    void helpAddressBase()
    {
        QFETCH(bool, present);
        QFETCH(QString, value);
        QFETCH(QString, expected);
        if (present)
            app::IniFile(app::AppPaths::settingsFilePath())
                .writeString(u"Settings"_s, u"WaitHelpBaseAddress"_s, value);
        trigger("ToolButton11");
        QCOMPARE(server->requests().size(), 1);
        QVERIFY2(server->requests()[0].sql.contains(expected), qPrintable(server->requests()[0].sql));
    }

    void waitReportShowsTitlesAndOpensHelp()
    {
        trigger("N21");
        QVERIFY(view::IsTableViewShown(*window));
        QCOMPARE(table().model().headerData(0, Qt::Horizontal).toString(), u"Тип ожидания"_s);
        QCOMPARE(table().model().headerData(9, Qt::Horizontal).toString(), u"Помощь"_s);
        QCOMPARE(cell(0, 1), u"50000000.00"_s);
        QCOMPARE(cell(0, 4), u"123456789"_s);
        QCOMPARE(cell(1, 6), u"4.0000"_s);
        table().view()->setCurrentIndex(table().model().index(1, 2));
        QTest::keyRelease(table().view(), Qt::Key_F1);
        QCOMPARE(dialogs->texts(app::DialogRequest::OpenAddress),
                 QStringList{u"https://example.invalid/waits/WRITELOG"_s});
    }

    void reset_data()
    {
        QTest::addColumn<bool>("yes");
        QTest::addColumn<bool>("refused");
        QTest::newRow("no") << false << false;
        QTest::newRow("yes") << true << false;
        QTest::newRow("refused") << true << true;
    }

    void reset()
    {
        QFETCH(bool, yes);
        QFETCH(bool, refused);
        const QString refusal = u"User 'reader' does not have permission to run DBCC SQLPERF."_s;
        server->answer(u"DBCC SQLPERF"_s,
                       refused ? TdsReply().error(2571, refusal, 14)
                               : TdsReply().info(2528,
                                                 u"DBCC execution completed. If DBCC printed error messages, "
                                                 u"contact your system administrator."_s));
        trigger("ToolButton11");
        server->clearRequests();
        dialogs->queueAnswer(yes);
        trigger("N22");

        QCOMPARE(dialogs->requests().value(0).kind, app::DialogRequest::Confirmation);
        QCOMPARE(dialogs->requests().value(0).text, u"Сбросить статистику ожидания процессов на сервере?"_s);
        if (!yes) {
            QVERIFY(server->requests().isEmpty());
            QCOMPARE(table().model().rowCount(), 2);
            return;
        }
        QCOMPARE(server->requests().size(), 1);
        QCOMPARE(server->requests()[0].sql, u"DBCC SQLPERF (N'sys.dm_os_wait_stats', CLEAR)"_s);
        QCOMPARE(table().model().rowCount(), 0); // the report on screen is gone
        QCOMPARE(dialogs->texts(app::DialogRequest::Information),
                 refused ? QStringList{} : QStringList{u"Сброс статистики выполнен."_s});
        // Clearing the statistics takes ALTER SERVER STATE, and the refusal says so.
        QCOMPARE(dialogs->texts(app::DialogRequest::Error),
                 refused ? QStringList{app::QueryErrorMessage(
                               u"DatabaseError"_s,
                               u"Для этого отчёта нужно право ALTER SERVER STATE, которого нет у "
                               u"вашего имени входа.\r\nОтвет сервера: "_s +
                                   refusal)}
                         : QStringList{});
    }

    // The report's batch runs in master; the database the user worked in is current again after.
    void ioLatencyReturnsToTheCurrentDatabase()
    {
        server->answer(u"dm_io_virtual_file_stats"_s,
                       TdsReply().resultSet(
                           {{u"База данных"_s, TdsType::VarChar, 30},
                            {u"Физическое имя"_s, TdsType::NVarChar, 260},
                            {u"Объём файла на диске"_s, TdsType::VarChar, 13},
                            {u"Ср.задержка одной операции чтения, мс"_s, TdsType::BigInt},
                            {u"Ср.задержка одной операции записи, мс"_s, TdsType::BigInt}},
                           {{u"work"_s, u"/var/opt/mssql/data/work.mdf"_s, u"10240 Gb"_s, 12LL, 3LL},
                            {u"work"_s, u"/var/opt/mssql/data/work_log.ldf"_s, u"512 Mb"_s, 1LL, 0LL}}));
        window->action(u"ToolButton10"_s)->setEnabled(true);
        window->action(u"N19"_s)->setEnabled(false);
        trigger("ToolButton13");

        const QList<TdsRequest> requests = server->requests();
        QVERIFY(!requests.isEmpty());
        const auto report = std::find_if(requests.begin(), requests.end(), [](const TdsRequest &request) {
            return request.sql.contains(u"dm_io_virtual_file_stats"_s);
        });
        QVERIFY(report != requests.end());
        QVERIFY(report->sql.startsWith(u"USE master\r\n"_s));
        QCOMPARE(report->database, u"work"_s);
        QCOMPARE(window->connection().currentDatabase(), u"work"_s);
        QCOMPARE(requests.constLast().sql, u"USE [work]"_s);

        QVERIFY(view::IsTableViewShown(*window));
        QCOMPARE(table().model().headerData(2, Qt::Horizontal).toString(), u"Объём файла на диске"_s);
        QCOMPARE(cell(0, 2), u"10240 Gb"_s);
        QVERIFY(window->action(u"N19"_s)->isEnabled());
    }
};

QTEST_MAIN(TestWaitStatsCommands)
#include "tst_WaitStatsCommands.moc"
