#include "app/Translation.h"
#include "app/gui/MainWindow.h"
#include "app/gui/QueryErrorMessage.h"
#include "app/gui/ScriptedDialogs.h"
#include "db/Query.h"
#include "support/ScriptedTdsServer.h"
#include "support/TemporaryProgramFolder.h"
#include "support/WindowTestParts.h"
#include "view/gui/ContentPane.h"
#include "view/gui/TableView.h"
#include "view/gui/TableViewModel.h"
#include "view/gui/ViewSwitch.h"

#include <QHeaderView>
#include <QTableView>
#include <QTextEdit>
#include <QtTest>

using namespace testsupport;
using namespace Qt::StringLiterals;

using Columns = QList<TdsColumn>;
using Rows = QList<QVariantList>;
Q_DECLARE_METATYPE(Columns)
Q_DECLARE_METATYPE(Rows)

namespace {

TdsColumn text(const QString &name)
{
    return {name, TdsType::NVarChar, 200};
}

Columns sixColumns(const QString &first, const QString &sixth)
{
    return {text(first), text(u"b"_s), text(u"c"_s), text(u"d"_s), text(u"e"_s), text(sixth), text(u"g"_s)};
}

QVariantList sixValues(const QVariant &first, const QVariant &sixth)
{
    return {first, u"b"_s, u"c"_s, u"d"_s, u"e"_s, sixth, u"g"_s};
}

} // namespace

class TestReportDrillDown : public QObject, public testsupport::WindowTestParts
{
    Q_OBJECT

    std::unique_ptr<db::Query> query;
    int reports = 0;

    view::TableView &table() const { return view::TableView::of(*window); }
    QString pane() const { return view::ContentPane::of(*window).memo()->toPlainText(); }

    void showReport(const Columns &columns, const Rows &rows)
    {
        const QString sql = u"select report %1"_s.arg(++reports);
        server->answer(sql, TdsReply().resultSet(columns, rows));
        query = std::make_unique<db::Query>(window->connection());
        query->setSql({sql});
        table().show(query->open());
    }

    void doubleClickCell(int row, int column)
    {
        QTableView *grid = table().view();
        const QRect cell = grid->visualRect(grid->model()->index(row, column));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center()); // as a user's first click
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    }

private Q_SLOTS:
    void init()
    {
        folder = std::make_unique<TemporaryProgramFolder>();
        server = std::make_unique<ScriptedTdsServer>();
        dialogs = std::make_unique<app::ScriptedDialogs>();
        window = std::make_unique<app::MainWindow>();
        window->connection().setConnectionString(server->oledbConnectionString());
        window->resize(1000, 700);
        window->show();
        view::ContentPane::of(*window).showText(u"previous text"_s);
    }

    void cleanup()
    {
        query.reset();
        closeWindow();
        app::translationDictionary().clear();
    }

    void rowTextGoesToThePane_data()
    {
        QTest::addColumn<Columns>("columns");
        QTest::addColumn<Rows>("rows");
        QTest::addColumn<QString>("expected");
        const QString create = u"CREATE INDEX [IX_a] ON [dbo].[t] ([a])"_s;
        QTest::newRow("index advice")
            << sixColumns(u"DBName"_s, u"sql_statement"_s)
            << Rows{sixValues(u"x"_s, u"other"_s), sixValues(u"work"_s, create)} << create;
        QTest::newRow("PostgreSQL processes")
            << sixColumns(u"datname"_s, u"QUERY"_s)
            << Rows{sixValues(u"x"_s, u"one"_s), sixValues(u"Postgre1"_s, u"select now()"_s)}
            << u"select now()"_s;
        const Columns mysql{
            text(u"db"_s), {u"ID"_s, TdsType::BigInt}, text(u"USER"_s), {u"INFO"_s, TdsType::VarCharMax}};
        QTest::newRow("MySQL processes")
            << mysql << Rows{{u"my1"_s, 1LL, u"a"_s, u"x"_s}, {u"my1"_s, 7LL, u"b"_s, u"SELECT 1"_s}}
            << u"SELECT 1"_s;
        // An idle connection has no statement: the pane is emptied, not left with the old text.
        QTest::newRow("MySQL, NULL") << mysql
                                     << Rows{{u"my1"_s, 1LL, u"a"_s, u"x"_s},
                                             {u"my1"_s, 7LL, u"b"_s, QVariant()}}
                                     << QString();
        // A server name holding a wait pattern is still a MySQL list.
        QTest::newRow("MySQL server named like a wait")
            << mysql << Rows{{u"x"_s, 1LL, u"a"_s, u"x"_s}, {u"MY_OLEDB_1"_s, 7LL, u"b"_s, u"SELECT 2"_s}}
            << u"SELECT 2"_s;
    }

    void rowTextGoesToThePane()
    {
        QFETCH(Columns, columns);
        QFETCH(Rows, rows);
        QFETCH(QString, expected);
        showReport(columns, rows);
        doubleClickCell(1, 1);
        QVERIFY(!view::IsTableViewShown(*window));
        QCOMPARE(pane(), expected);
        QVERIFY(dialogs->requests().isEmpty());
    }

    void serverProcessStatement_data()
    {
        QTest::addColumn<Rows>("reply");
        QTest::addColumn<QString>("expected");
        QTest::newRow("statement") << Rows{{u"select N'Привет, мир'\r\nfrom dbo.t"_s}}
                                   << u"select N'Привет, мир'\nfrom dbo.t"_s;
        QTest::newRow("nothing runs") << Rows{} << QString();
    }

    void serverProcessStatement()
    {
        QFETCH(Rows, reply);
        QFETCH(QString, expected);
        server->answer(u"sys.dm_exec_sql_text"_s, TdsReply().resultSet({{u"text"_s, TdsType::Text}}, reply));
        showReport({{u"SPID"_s, TdsType::Int}, text(u"Status"_s)},
                   {{51, u"sleeping"_s}, {53, u"runnable"_s}, {52, u"SUSPENDED"_s}});
        table().DBGrid2TitleClick(0);
        table().view()->setCurrentIndex(table().model().index(1, 1)); // SPID 52 after the sort
        server->clearRequests();
        doubleClickCell(1, 1);

        QCOMPARE(server->requests().size(), 1);
        const TdsRequest request = server->requests()[0];
        QVERIFY(request.sql.contains(u"sys.dm_exec_requests"_s));
        // A sleeping head blocker has no request: its connection's last statement is asked for too.
        QVERIFY(request.sql.contains(u"select c.most_recent_sql_handle, 1 from sys.dm_exec_connections c"_s));
        QCOMPARE(request.parameters.size(), 1);
        QCOMPARE(request.parameters[0].value.toString(), u"52"_s);
        QVERIFY(!view::IsTableViewShown(*window));
        QCOMPARE(pane(), expected);
    }

    // Refused for want of VIEW SERVER STATE: the message names the right, the server's text below
    // it; another error is the common message.
    void serverProcessStatementFailure_data()
    {
        QTest::addColumn<int>("number");
        QTest::addColumn<QString>("serverText");
        QTest::addColumn<QString>("message");
        const QString refused =
            u"VIEW SERVER STATE permission was denied on object 'server', database 'master'."_s;
        QTest::newRow("refused")
            << 300 << refused
            << u"Для этого отчёта нужно право VIEW SERVER STATE, которого нет у вашего имени "
               u"входа.\r\nОтвет сервера: "_s +
                   refused;
        QTest::newRow("other error") << 8115 << u"Arithmetic overflow error."_s
                                     << u"Arithmetic overflow error."_s;
    }

    void serverProcessStatementFailure()
    {
        QFETCH(int, number);
        QFETCH(QString, serverText);
        QFETCH(QString, message);
        server->answer(u"sys.dm_exec_sql_text"_s, TdsReply().error(number, serverText, 14));
        showReport({{u"SPID"_s, TdsType::Int}}, {{51}});
        doubleClickCell(0, 0);
        QCOMPARE(dialogs->texts(app::DialogRequest::Error),
                 QStringList{app::QueryErrorMessage(u"DatabaseError"_s, message)});
        QCOMPARE(pane(), u"previous text"_s);
    }

    void waitAdvice_data()
    {
        QTest::addColumn<QString>("waitType");
        QTest::addColumn<int>("lines"); // 0: no box
        QTest::addColumn<QString>("firstLine");
        QTest::newRow("PAGELATCH_EX")
            << u"PAGELATCH_EX"_s << 5 << u"PAGELATCH_XX: contention for copies of pages in memory."_s;
        QTest::newRow("RESOURCE_SEMAPHORE_QUERY_COMPILE")
            << u"RESOURCE_SEMAPHORE_QUERY_COMPILE"_s << 2
            << u"RESOURCE_SEMAPHORE_QUERY_COMPILE: too many concurrent compilations, which the server throttles."_s;
        QTest::newRow("LATCH_EX")
            << u"LATCH_EX"_s << 3
            << u"LATCH_XX: contention for structures inside the server that are not pages."_s;
        QTest::newRow("PAGEIOLATCH_SH")
            << u"PAGEIOLATCH_SH"_s << 6
            << u"PAGEIOLATCH_XX: waiting for a data page to be read from disk into memory."_s;
        QTest::newRow("PREEMPTIVE_OS_WRITEFILE")
            << u"PREEMPTIVE_OS_WRITEFILE"_s << 3
            << u"The server switches to preemptive scheduling to call Windows."_s;
        QTest::newRow("CXCONSUMER") << u"CXCONSUMER"_s << 0 << QString();
    }

    // Each line of the advice is translated on its own and stands on a line of its own in the box.
    void waitAdvice()
    {
        QFETCH(QString, waitType);
        QFETCH(int, lines);
        QFETCH(QString, firstLine);
        folder->copyBuiltLanguageFiles();
        app::LoadLanguageFile(folder->filePath(u"lang_en.txt"_s));
        showReport({{u"Wait type"_s, TdsType::NVarChar, 60}, {u"Wait, s"_s, TdsType::Decimal, 0, 16, 2}},
                   {{u"WRITELOG"_s, u"1.00"_s}, {waitType, u"2.00"_s}});
        server->clearRequests();
        doubleClickCell(1, 1);
        QVERIFY(server->requests().isEmpty());
        const QStringList texts = dialogs->texts(app::DialogRequest::Information);
        if (lines == 0) {
            QVERIFY(texts.isEmpty());
            return;
        }
        QCOMPARE(texts.size(), 1);
        const QStringList shown = texts[0].split(u'\n');
        QCOMPARE(shown.size(), lines);
        QCOMPARE(shown[0], firstLine);
        QVERIFY(!texts[0].contains(u'\r'));
        QVERIFY(view::IsTableViewShown(*window));
    }

    // The title row, the empty area below the rows and grids without a usable row never fail.
    void anyDoubleClickUsesTheCurrentRow()
    {
        QTableView *grid = table().view();
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, QPoint(5, 5)); // nothing attached
        showReport({text(u"a"_s), text(u"b"_s), text(u"c"_s), text(u"d"_s), text(u"QUERY"_s)},
                   {{u"LCK_M_X"_s, u"b"_s, u"c"_s, u"d"_s, u"e"_s}}); // five columns: a wait type
        QTest::mouseDClick(grid->horizontalHeader()->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, QPoint(5, grid->viewport()->height() - 3));
        QCOMPARE(dialogs->texts(app::DialogRequest::Information).size(), 2);
        QVERIFY(dialogs->texts(app::DialogRequest::Information)[0].startsWith(u"LCK_M_XX"_s));

        dialogs->clear();
        showReport({text(u"a"_s)}, {});
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
        QVERIFY(dialogs->requests().isEmpty());
        QCOMPARE(pane(), u"previous text"_s);
    }
};

QTEST_MAIN(TestReportDrillDown)
#include "tst_ReportDrillDown.moc"
