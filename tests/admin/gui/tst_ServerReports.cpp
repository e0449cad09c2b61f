#include "admin/ServerReportsSql.h"
#include "app/Translation.h"
#include "app/gui/MainWindow.h"
#include "app/gui/QueryErrorMessage.h"
#include "app/gui/ScriptedDialogs.h"
#include "support/ScriptedTdsServer.h"
#include "support/TemporaryProgramFolder.h"
#include "support/WindowTestParts.h"
#include "view/gui/ContentPane.h"
#include "view/gui/TableView.h"
#include "view/gui/TableViewModel.h"
#include "view/gui/ViewSwitch.h"

#include <QAction>
#include <QHeaderView>
#include <QMenu>
#include <QTableView>
#include <QTextEdit>
#include <QtTest>

#include <algorithm>

using namespace testsupport;
using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(testsupport::TdsReply)

namespace {

QRegularExpression exactly(const QStringList &lines)
{
    return QRegularExpression(u"^"_s + QRegularExpression::escape(lines.join(u"\r\n"_s)) + u"$"_s);
}

const QDateTime kFinished(QDate(2026, 12, 1), QTime(23, 59, 58, 997));

const QString kNoViewServerState =
    u"VIEW SERVER STATE permission was denied on object 'server', database 'master'."_s;

// A refusal as the reports show it: the right named, the server's text below.
QString missingRight(const QString &right, const QString &serverText)
{
    return app::QueryErrorMessage(
        u"DatabaseError"_s, u"Для этого отчёта нужно право "_s + right +
                                u", которого нет у вашего имени входа.\r\nОтвет сервера: "_s + serverText);
}

} // namespace

class TestServerReports : public QObject, public testsupport::WindowTestParts
{
    Q_OBJECT

    view::TableView &table() const { return view::TableView::of(*window); }
    QString cell(int row, int column) const
    {
        return table().model().data(table().model().index(row, column)).toString();
    }
    QList<TdsRequest> requestsFor(const QString &part) const
    {
        QList<TdsRequest> found;
        for (const TdsRequest &request : server->requests()) {
            if (request.sql.contains(part))
                found << request;
        }
        return found;
    }

private Q_SLOTS:
    // A translated title that holds "]": the batch must quote it, the grid shows it as sent.
    void initTestCase() { app::translationDictionary().insert(u"Данные, %"_s, u"Da]ta, %"_s); }
    void cleanupTestCase() { app::translationDictionary().clear(); }

    void init()
    {
        folder = std::make_unique<TemporaryProgramFolder>();
        server = std::make_unique<ScriptedTdsServer>();
        server->setDatabases({u"work"_s, u"a]b"_s, u"tempdb"_s});
        dialogs = std::make_unique<app::ScriptedDialogs>();
        window = std::make_unique<app::MainWindow>();
        window->connection().setConnectionString(server->oledbConnectionString(u"work"_s));
        window->setDatabases({u"work"_s, u"a]b"_s, u"tempdb"_s}, 1);
        view::ContentPane::of(*window).showText(u"select 1"_s);
    }

    void cleanup()
    {
        closeWindow();
    }

    void tableReports_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QStringList>("batch");
        QTest::addColumn<TdsReply>("reply");
        QTest::addColumn<QList<int>>("widths");
        QTest::addColumn<QStringList>("firstRow");

        const QString db = u"a]b"_s;
        const QString longName(70, u'Ж');
        auto linked = [](const QString &name) { return TdsColumn{name, TdsType::VarChar, 200}; };
        QTest::newRow("linked servers")
            << u"N54"_s << admin::LinkedServersQuery()
            << TdsReply().procedure(2).rowCount(2).resultSet(
                   {linked(u"srv_name"_s),
                    linked(u"srv_providername"_s),
                    linked(u"srv_product"_s),
                    linked(u"srv_datasource"_s),
                    {u"srv_providerstring"_s, TdsType::VarChar, 400},
                    linked(u"srv_location"_s),
                    linked(u"srv_cat"_s)},
                   {{u"СКЛАД"_s, u"SQLNCLI"_s, u"SQL Server"_s, u"склад\\main"_s, QVariant(), QVariant(),
                     u"Учёт"_s},
                    {u"PG"_s, u"MSDASQL"_s, u"PostgreSQL"_s, u"pg"_s, u"DSN=pg"_s, QVariant(), QVariant()}})
            << QList<int>{100, 100, 100, 100, 100}
            << QStringList{u"СКЛАД"_s, u"SQLNCLI"_s, u"SQL Server"_s, u"склад\\main"_s,
                           QString(),  QString(),    u"Учёт"_s};
        QTest::newRow("last backups")
            << u"N62"_s << admin::LastBackupsQuery()
            << TdsReply()
                   .resultSet({{u"База данных"_s, TdsType::NVarChar, 128},
                               {u"Дата последнего бэкапа"_s, TdsType::DateTime}},
                              {{longName, QVariant()}, {db, kFinished}})
                   .info(8153, u"Warning: Null value is eliminated by an aggregate or other SET operation."_s)
            << QList<int>{200, 200} << QStringList{longName, QString()};
        QTest::newRow("all backups") << u"N63"_s << admin::AllBackupsQuery()
                                     << TdsReply().resultSet(
                                            {{u"База данных"_s, TdsType::NVarChar, 128},
                                             {u"Дата бэкапа"_s, TdsType::DateTime},
                                             {u"Место хранения"_s, TdsType::NVarChar, 260}},
                                            {{db, kFinished, u"/var/opt/backup/a]b_1.bak"_s}})
                                     << QList<int>{100, 130, 400}
                                     << QStringList{db, u"01 Dec 2026 23:59:58"_s,
                                                    u"/var/opt/backup/a]b_1.bak"_s};
        QTest::newRow("cpu") << u"N68"_s << admin::CpuByDatabaseQuery()
                             << TdsReply().resultSet({{u"№"_s, TdsType::BigInt},
                                                      {u"DatabaseName"_s, TdsType::NVarChar, 128},
                                                      {u"CPU_Time_Ms"_s, TdsType::BigInt},
                                                      {u"CPUPercent"_s, TdsType::Decimal, 0, 5, 2}},
                                                     {{1LL, db, 9000000000LL, u"100.00"_s}})
                             << QList<int>{40, 140, 120, 80}
                             << QStringList{u"1"_s, db, u"9000000000"_s, u"100.00"_s};
        QTest::newRow("disk, nothing read")
            << u"N70"_s << admin::DiskReadsByDatabaseQuery()
            << TdsReply().resultSet({{u"№"_s, TdsType::BigInt},
                                     {u"DatabaseName"_s, TdsType::NVarChar, 128},
                                     {u"physical_reads"_s, TdsType::BigInt},
                                     {u"Physical_Reads_Percent"_s, TdsType::Decimal, 0, 5, 2}},
                                    {{1LL, u"Продажи"_s, 0LL, QVariant()}})
            << QList<int>{40, 140, 120, 150} << QStringList{u"1"_s, u"Продажи"_s, u"0"_s, QString()};
        QTest::newRow("database sizes")
            << u"N64"_s << admin::DatabaseSizesQuery()
            << TdsReply().resultSet({{u"База данных"_s, TdsType::NVarChar, 128},
                                     {u"Объём данных, Мб"_s, TdsType::Int},
                                     {u"Объём лога, Мб"_s, TdsType::Int},
                                     {u"Всего, Мб"_s, TdsType::Int}},
                                    {{u"Свободно:"_s, QVariant(), QVariant(), 12}, {db, 8, 2, 10}})
            << QList<int>{100, 100, 90, 90} << QStringList{u"Свободно:"_s, QString(), QString(), u"12"_s};
        QTest::newRow("database files")
            << u"N65"_s << admin::DatabaseFilesQuery(db)
            << TdsReply().resultSet(
                   {{u"DB_Name"_s, TdsType::NVarChar, 128},
                    {u"File_id"_s, TdsType::Int},
                    {u"Type_desc"_s, TdsType::NVarChar, 60},
                    {u"Name"_s, TdsType::NVarChar, 128},
                    {u"Drive"_s, TdsType::NVarChar, 1},
                    {u"Physical_Name"_s, TdsType::NVarChar, 260},
                    {u"Ext"_s, TdsType::NVarChar, 3},
                    {u"Size"_s, TdsType::Int},
                    {u"Growth"_s, TdsType::Int}},
                   {{db, 1, u"ROWS"_s, u"a]b"_s, u"/"_s, u"/var/opt/a]b.mdf"_s, u"mdf"_s, 1024, 10}})
            << QList<int>{100, 40, 50, 150, 30, 150}
            << QStringList{db,       u"1"_s,    u"ROWS"_s, u"a]b"_s, u"/"_s, u"/var/opt/a]b.mdf"_s,
                           u"mdf"_s, u"1024"_s, u"10"_s};
        QTest::newRow("table sizes, all empty")
            << u"N66"_s << admin::TableSizesQuery(db)
            << TdsReply().resultSet(
                   {{u"Схема"_s, TdsType::NVarChar, 128},
                    {u"Таблица"_s, TdsType::NVarChar, 128},
                    {u"К-во строк"_s, TdsType::BigInt},
                    {u"Зарезервированно, Gb"_s, TdsType::Decimal, 0, 13, 2},
                    {u"Данные, Gb"_s, TdsType::Decimal, 0, 13, 2},
                    {u"Размер индекса, Gb"_s, TdsType::Decimal, 0, 14, 3},
                    {u"Не используется, Gb"_s, TdsType::Decimal, 0, 14, 3},
                    {u"Da]ta, %"_s, TdsType::Decimal, 0, 14, 3}},
                   {{u"dbo"_s, u"Заказы"_s, 0LL, u"0.00"_s, u"0.00"_s, u"0.000"_s, u"0.000"_s, QVariant()}})
            << QList<int>{40, 140, 80, 80, 80, 80, 80}
            << QStringList{u"dbo"_s,  u"Заказы"_s, u"0"_s,     u"0.00"_s,
                           u"0.00"_s, u"0.000"_s,  u"0.000"_s, QString()};
    }

    // Each report: its batch reaches the server unchanged, the table view shows the rows under the
    // titles the server sent, with the designed widths.
    void tableReports()
    {
        QFETCH(QString, action);
        QFETCH(QStringList, batch);
        QFETCH(TdsReply, reply);
        QFETCH(QList<int>, widths);
        QFETCH(QStringList, firstRow);
        server->answer(exactly(batch), reply);
        window->action(action)->trigger();
        QVERIFY2(dialogs->messages().isEmpty(), qPrintable(dialogs->messages().join(u'\n')));
        QCOMPARE(requestsFor(batch.first()).size(), 1);
        QVERIFY(view::IsTableViewShown(*window));
        const auto &model = table().model();
        QCOMPARE(model.columnCount(), firstRow.size());
        for (int column = 0; column < firstRow.size(); ++column)
            QCOMPARE(cell(0, column), firstRow[column]);
        // designed widths, widened where a title or the cells need more (long texts up to a limit)
        const QHeaderView *titles = table().view()->horizontalHeader();
        const int widest = std::max(400, table().view()->viewport()->width() / 2);
        for (int column = 0; column < widths.size(); ++column) {
            const int cells = static_cast<QAbstractItemView *>(table().view())->sizeHintForColumn(column);
            QCOMPARE(table().view()->columnWidth(column),
                     std::max({widths[column], titles->sectionSizeHint(column), std::min(widest, cells)}));
        }
        if (action == u"N66"_s)
            QCOMPARE(model.headerData(7, Qt::Horizontal).toString(), u"Da]ta, %"_s);
        if (action == u"N68"_s)
            QCOMPARE(model.headerData(0, Qt::Horizontal).toString(), u"№"_s);
    }

    // A report refused for want of a right names the right (the server's text below it); the text
    // view stays. Another error is the common message.
    void refusal_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QStringList>("batch");
        QTest::addColumn<int>("number");
        QTest::addColumn<QString>("serverText");
        QTest::addColumn<QString>("message");
        QTest::newRow("cpu") << u"N68"_s << admin::CpuByDatabaseQuery() << 300 << kNoViewServerState
                             << missingRight(u"VIEW SERVER STATE"_s, kNoViewServerState);
        QTest::newRow("disk") << u"N70"_s << admin::DiskReadsByDatabaseQuery() << 300 << kNoViewServerState
                              << missingRight(u"VIEW SERVER STATE"_s, kNoViewServerState);
        QTest::newRow("database sizes")
            << u"N64"_s << admin::DatabaseSizesQuery() << 300 << kNoViewServerState
            << missingRight(u"VIEW SERVER STATE"_s, kNoViewServerState);
        const QString noDatabaseState = u"VIEW DATABASE STATE permission denied in database 'a]b'."_s;
        QTest::newRow("table sizes") << u"N66"_s << admin::TableSizesQuery(u"a]b"_s) << 262 << noDatabaseState
                                     << missingRight(u"VIEW DATABASE STATE"_s, noDatabaseState);
        QTest::newRow("not a refusal")
            << u"N68"_s << admin::CpuByDatabaseQuery() << 8115 << u"Arithmetic overflow error."_s
            << app::QueryErrorMessage(u"DatabaseError"_s, u"Arithmetic overflow error."_s);
    }

    void refusal()
    {
        QFETCH(QString, action);
        QFETCH(QStringList, batch);
        QFETCH(int, number);
        QFETCH(QString, serverText);
        QFETCH(QString, message);
        server->answer(exactly(batch), TdsReply().error(number, serverText, 14));
        window->action(action)->trigger();
        QCOMPARE(dialogs->messages(), QStringList{message});
        QVERIFY(!view::IsTableViewShown(*window));
    }

    // sys.master_files lists no file to a login without VIEW ANY DEFINITION: the sizes come back
    // NULL without an error, and the report says which right would show them.
    void databaseSizesWithoutTheRightToSeeFiles_data()
    {
        QTest::addColumn<bool>("filesSeen");
        QTest::newRow("files seen") << true;
        QTest::newRow("no file seen") << false;
    }

    void databaseSizesWithoutTheRightToSeeFiles()
    {
        QFETCH(bool, filesSeen);
        const QVariant size = filesSeen ? QVariant(8) : QVariant();
        server->answer(exactly(admin::DatabaseSizesQuery()),
                       TdsReply().resultSet({{u"База данных"_s, TdsType::NVarChar, 128},
                                             {u"Объём данных, Мб"_s, TdsType::Int},
                                             {u"Объём лога, Мб"_s, TdsType::Int},
                                             {u"Всего, Мб"_s, TdsType::Int}},
                                            {{u"Свободно:"_s, QVariant(), QVariant(), 12},
                                             {u"Итого:"_s, size, size, size},
                                             {u"master"_s, size, size, size}}));
        window->action(u"N64"_s)->trigger();
        QVERIFY(view::IsTableViewShown(*window));
        QCOMPARE(table().model().rowCount(), 3);
        QCOMPARE(dialogs->texts(app::DialogRequest::Information),
                 filesSeen
                     ? QStringList{}
                     : QStringList{u"Сервер не показал эти данные: для них нужно право VIEW ANY DEFINITION, "
                                   u"которого нет у вашего имени входа."_s});
    }

    // Opening the "Бэкапы" submenu, as the pointer does on its way through "Статистика", sends
    // nothing; its item "Дата последнего бэкапа" runs the last-backup report.
    void backupsSubmenuSendsNothingUntilPicked()
    {
        server->answer(exactly(admin::LastBackupsQuery()),
                       TdsReply().resultSet({{u"База данных"_s, TdsType::NVarChar, 128},
                                             {u"Дата последнего бэкапа"_s, TdsType::DateTime}},
                                            {{u"work"_s, kFinished}}));
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        server->clearRequests();
        QMenu *backups = window->menu(u"N61"_s);
        QVERIFY(backups);
        QVERIFY(window->action(u"N61"_s)->isEnabled());
        for (int opening = 0; opening < 2; ++opening) {
            backups->popup(window->mapToGlobal(QPoint(10, 10)));
            QTRY_VERIFY(backups->isVisible());
            QTest::qWait(50);
            backups->hide();
        }
        QCOMPARE(server->requests().size(), 0);
        QVERIFY(!view::IsTableViewShown(*window));

        window->action(u"N62"_s)->trigger();
        QCOMPARE(requestsFor(u"MAX(b.backup_finish_date)"_s).size(), 1);
        QVERIFY(view::IsTableViewShown(*window));
        QCOMPARE(cell(0, 0), u"work"_s);
    }

    void activity_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("database");
        QTest::addColumn<int>("days");
        QTest::newRow("today") << u"N74"_s << u"a]b"_s << 1;
        QTest::newRow("two days") << u"N75"_s << u"a]b"_s << 2;
        QTest::newRow("week") << u"N76"_s << u"a]b"_s << 7;
        QTest::newRow("month") << u"N77"_s << u"a]b"_s << 30;
        // over 40 characters and outside the server's code page: sent whole, as Unicode
        QTest::newRow("year, long Greek name") << u"N78"_s << u"Αποθήκη_"_s.repeated(6) << 365;
    }

    void activity()
    {
        QFETCH(QString, action);
        QFETCH(QString, database);
        QFETCH(int, days);
        window->setDatabases({u"work"_s, database}, 1);
        server->answer(QRegularExpression(u"^declare @dbname nvarchar\\(128\\)"_s),
                       TdsReply().resultSet({{u"Таблица"_s, TdsType::NVarChar, 261},
                                             {u"К-во операций чтения"_s, TdsType::BigInt},
                                             {u"К-во операций записи"_s, TdsType::BigInt},
                                             {u"Дата и время последнего чтения"_s, TdsType::DateTime},
                                             {u"Дата и время последней записи"_s, TdsType::DateTime}},
                                            {{u"[dbo].[a]]b]"_s, 12LL, 0LL, kFinished, QVariant()}}));
        window->action(action)->trigger();
        QVERIFY2(dialogs->messages().isEmpty(), qPrintable(dialogs->messages().join(u'\n')));
        const QList<TdsRequest> requests = requestsFor(u"declare @dbname"_s);
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests[0].parameters.size(), 2);
        QVERIFY2(requests[0].parameters[0].declaredType.startsWith(u"nvarchar"_s, Qt::CaseInsensitive),
                 qPrintable(requests[0].parameters[0].declaredType));
        QCOMPARE(requests[0].parameters[0].value.toString(), database);
        QCOMPARE(requests[0].parameters[1].declaredType.toLower(), u"int"_s);
        QCOMPARE(requests[0].parameters[1].value.toInt(), days);
        QVERIFY(view::IsTableViewShown(*window));
        QCOMPARE(cell(0, 0), u"[dbo].[a]]b]"_s);
        QCOMPARE(cell(0, 4), QString());
        const QList<int> widths{140, 120, 120, 150, 150};
        const QHeaderView *titles = table().view()->horizontalHeader();
        for (int column = 0; column < widths.size(); ++column)
            QCOMPARE(table().view()->columnWidth(column),
                     std::max(widths[column], titles->sectionSizeHint(column)));
    }

    // The summary in a box with its three lines; the connection is back in its database after it,
    // also when the server refused.
    void tempdbSummary_data()
    {
        QTest::addColumn<bool>("refused");
        QTest::newRow("answered") << false;
        QTest::newRow("refused") << true;
    }

    void tempdbSummary()
    {
        QFETCH(bool, refused);
        const QString stat =
            u"1280 страниц (10.00 Мб) занято объектами пользователей,\r3840 страниц (30.00 Мб) "
            u"свободно,\r Всего занято: 25.00%"_s;
        server->answer(exactly(admin::TempdbSummaryQuery()),
                       refused ? TdsReply().error(300, kNoViewServerState, 14)
                               : TdsReply().resultSet({{u"Stat"_s, TdsType::VarChar, 200}}, {{stat}}));
        QCOMPARE(window->connection().currentDatabase(), u"work"_s);
        window->action(u"tempdb1"_s)->trigger();
        QCOMPARE(requestsFor(u"FROM sys.dm_db_file_space_usage;"_s).size(), 1);
        QCOMPARE(dialogs->messages(),
                 QStringList{refused ? missingRight(u"VIEW SERVER STATE"_s, kNoViewServerState) : stat});
        QCOMPARE(window->connection().currentDatabase(), u"work"_s);
        QVERIFY(!view::IsTableViewShown(*window));
    }
};

QTEST_MAIN(TestServerReports)
#include "tst_ServerReports.moc"
