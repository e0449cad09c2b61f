#include "app/Translation.h"
#include "app/gui/MainWindow.h"
#include "app/gui/ScriptedDialogs.h"
#include "db/Connection.h"
#include "db/Query.h"
#include "support/ResultTableColumns.h"
#include "support/ScriptedTdsServer.h"
#include "support/TemporaryProgramFolder.h"
#include "support/WindowTestParts.h"
#include "view/gui/ContentPane.h"
#include "view/gui/ResultGrid.h"

#include <QAction>
#include <QMenu>
#include <QTableView>
#include <QTextBlock>
#include <QTextEdit>
#include <QtTest>

Q_DECLARE_METATYPE(testsupport::TdsReply)

using namespace testsupport;
using namespace Qt::StringLiterals;

namespace {

TdsReply script(const QVariant &qry)
{
    return TdsReply().resultSet({{u"qry"_s, TdsType::NVarCharMax}}, {{qry}});
}

} // namespace

// The table scripts of the grid's current row: the batch runs in the row's database, the server's
// text reaches the pane decoded and coloured, and a table without a script or a failing query
// leaves the pane as it was.
class TestTableScriptCommands : public QObject, public testsupport::WindowTestParts
{
    Q_OBJECT

    QTextEdit *memo() const { return window->widget<QTextEdit>(u"Memo1"_s); }

    QList<TdsRequest> scriptRequests() const
    {
        QList<TdsRequest> found;
        for (const TdsRequest &request : server->requests()) {
            if (request.sql.contains(u" qry"_s))
                found << request;
        }
        return found;
    }

private Q_SLOTS:
    void init()
    {
        app::translationDictionary().clear();
        folder = std::make_unique<TemporaryProgramFolder>();
        server = std::make_unique<ScriptedTdsServer>();
        server->setDatabases({u"master"_s, u"Sales"_s});
        server->answer(u"select result rows"_s,
                       TdsReply().resultSet(resultTableColumns(),
                                            {{u"Sales"_s, u"05.03.2024"_s, u"Таблица"_s, u"O'Brien]x"_s,
                                              QVariant(), 12, QVariant(), QVariant()}}));
        dialogs = std::make_unique<app::ScriptedDialogs>();
        window = std::make_unique<app::MainWindow>();
        window->connection().setConnectionString(server->oledbConnectionString());
        window->SearchSource = u"MSSQL"_s; // the rows of an object search
        db::Query rows(window->connection());
        rows.setSql({u"select result rows"_s});
        view::ResultGrid::of(*window).setDataSet(rows.open());
        view::ContentPane::of(*window).showText(u"before"_s);
    }

    void cleanup()
    {
        closeWindow();
        app::translationDictionary().clear();
    }

    void scriptReachesThePaneDecoded_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("marker");
        QTest::newRow("Create1") << u"Create1"_s << u"SELECT 'create table '"_s;
        QTest::newRow("N53") << u"N53"_s << u"SELECT 'create table '"_s;
        QTest::newRow("Insert1") << u"Insert1"_s << u"select 'insert '"_s;
        QTest::newRow("N85") << u"N85"_s << u"select 'select '"_s;
    }
    void scriptReachesThePaneDecoded()
    {
        QFETCH(QString, action);
        QFETCH(QString, marker);
        server->answer(marker,
                       script(u"create table [O'Brien]]x] (  [id] int IDENTITY(1,1) NOT NULL , &#x0D;"
                              u"  [name] varchar(50)  NULL DEFAULT ('a&amp;b&lt;') , &#X0d;  [n] int  NULL )"
                              u"\rALTER TABLE [O'Brien]]x] ADD CONSTRAINT [PK_T] PRIMARY KEY  ([id])"_s));
        window->action(action)->trigger();

        QVERIFY2(dialogs->messages().isEmpty(), qPrintable(dialogs->messages().join(u'\n')));
        const QList<TdsRequest> requests = scriptRequests();
        QCOMPARE(requests.size(), 1);
        QVERIFY(requests[0].sql.contains(marker));
        QVERIFY(requests[0].sql.contains(u"'O''Brien]x'"_s));
        QCOMPARE(requests[0].database, u"Sales"_s);
        QCOMPARE(memo()->toPlainText().split(u'\n'),
                 (QStringList{u"create table [O'Brien]]x] (  [id] int IDENTITY(1,1) NOT NULL , "_s,
                              u"  [name] varchar(50)  NULL DEFAULT ('a&b<') , "_s, u"  [n] int  NULL )"_s,
                              u"ALTER TABLE [O'Brien]]x] ADD CONSTRAINT [PK_T] PRIMARY KEY  ([id])"_s}));
        // coloured as any text of the pane: the reserved word apart from the name
        const QTextBlock first = memo()->document()->firstBlock();
        const auto colourAt = [&](int position) {
            QTextCursor cursor(first);
            cursor.setPosition(first.position() + position + 1);
            return cursor.charFormat().foreground().color();
        };
        QVERIFY(colourAt(0) != colourAt(14));
        QVERIFY(!memo()->textCursor().hasSelection());
    }

    // The row's schema reaches the batch: the table of that schema is scripted, not the one a
    // bare name resolves to.
    void scriptTakesTheRowsSchema()
    {
        QList<TdsColumn> columns = resultTableColumns();
        columns.append({u"sch"_s, TdsType::NVarChar, 128});
        server->answer(u"select * from rows_with_a_schema"_s,
                       TdsReply().resultSet(columns, {{u"Sales"_s, u"05.03.2024"_s, u"Таблица"_s, u"Orders"_s,
                                                       QVariant(), 12, QVariant(), QVariant(), u"Sales"_s}}));
        db::Query rows(window->connection());
        rows.setSql({u"select * from rows_with_a_schema"_s});
        view::ResultGrid::of(*window).setDataSet(rows.open());
        server->answer(u" qry"_s, script(u"select [id] from [Sales].[Orders]"_s));

        window->action(u"Select1"_s)->trigger();
        QVERIFY2(dialogs->messages().isEmpty(), qPrintable(dialogs->messages().join(u'\n')));
        const QList<TdsRequest> requests = scriptRequests();
        QCOMPARE(requests.size(), 1);
        QVERIFY(requests[0].sql.contains(u"declare @schema_name sysname = N'Sales'\r\n"_s));
        QCOMPARE(memo()->toPlainText(), u"select [id] from [Sales].[Orders]"_s);
    }

    void failureLeavesThePane_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<TdsReply>("reply");
        QTest::addColumn<QString>("message");
        const QString lead =
            u"При выполнеии запроса возникла ошибка в классе DatabaseError\r\nСообщение об ошибке: "_s;
        QTest::newRow("no row") << u"Create1"_s
                                << TdsReply().resultSet({{u"qry"_s, TdsType::NVarCharMax}}, {})
                                << lead + u"Нет сведений о таблице O'Brien]x"_s;
        QTest::newRow("NULL") << u"Select1"_s << script(QVariant())
                              << lead + u"Нет сведений о таблице O'Brien]x"_s;
        QTest::newRow("error") << u"N84"_s << TdsReply().error(208, u"Invalid object name 'x'."_s)
                               << lead + u"Invalid object name 'x'."_s;
    }
    void failureLeavesThePane()
    {
        QFETCH(QString, action);
        QFETCH(TdsReply, reply);
        QFETCH(QString, message);
        server->answer(u" qry"_s, reply);
        window->action(action)->trigger();
        QCOMPARE(dialogs->messages(), QStringList{message});
        QCOMPARE(memo()->toPlainText(), u"before"_s);
    }

    // Table > Scripts of the main menu follows the clicked row as the grid's pop-up does, and each
    // of its items sends what the pop-up's item sends and shows what it shows.
    void mainMenuScriptsFollowTheRow()
    {
        server->answer(u"select clicked rows"_s,
                       TdsReply().resultSet(resultTableColumns(),
                                            {{u"Sales"_s, u"05.03.2024"_s, u"Таблица"_s, u"Orders"_s,
                                              QVariant(), 12, u"id int"_s, QVariant()},
                                             {u"Sales"_s, u"05.03.2024"_s, u"Поле таблицы"_s, u"id"_s,
                                              u"Orders"_s, QVariant(), u"Тип данных: int"_s, QVariant()}}));
        for (const char *marker : {"SELECT 'create table '", "select 'insert '", "select 'select '"})
            server->answer(QString::fromLatin1(marker),
                           script(QString::fromLatin1(marker).section(u'\'', 1, 1) + u"[Orders]"_s));
        db::Query rows(window->connection());
        rows.setSql({u"select clicked rows"_s});
        view::ResultGrid &grid = view::ResultGrid::of(*window);
        grid.setDataSet(rows.open());
        QAction *scripts = window->action(u"N51"_s);
        QCOMPARE(scripts, window->menu(u"N51"_s)->menuAction());
        QVERIFY(!scripts->isEnabled());

        grid.DBGrid1CellClick(grid.view()->model()->index(0, 3));
        QVERIFY(scripts->isEnabled());
        QVERIFY(window->menu(u"Table1"_s)->actions().contains(scripts));
        const QList<QPair<QString, QString>> pairs = {
            {u"Create1"_s, u"N83"_s}, {u"Insert1"_s, u"N84"_s}, {u"Select1"_s, u"N85"_s}};
        for (const auto &[mainItem, popupItem] : pairs) {
            QVERIFY2(window->menu(u"N51"_s)->actions().contains(window->action(mainItem)),
                     qPrintable(mainItem));
            QVERIFY2(window->action(mainItem)->isEnabled(), qPrintable(mainItem));
            const auto run = [&](const QString &item) {
                server->clearRequests();
                memo()->setPlainText(u"before"_s);
                window->action(item)->trigger();
                const QList<TdsRequest> sent = scriptRequests();
                return std::tuple(sent.size() == 1 ? sent[0].sql : QString(),
                                  sent.size() == 1 ? sent[0].database : QString(), memo()->toPlainText());
            };
            const auto fromMainMenu = run(mainItem);
            QVERIFY2(std::get<2>(fromMainMenu).endsWith(u"[Orders]"_s),
                     qPrintable(std::get<2>(fromMainMenu)));
            QCOMPARE(std::get<1>(fromMainMenu), u"Sales"_s);
            QCOMPARE(fromMainMenu, run(popupItem));
        }
        QVERIFY2(dialogs->messages().isEmpty(), qPrintable(dialogs->messages().join(u'\n')));

        // A column has no table scripts.
        grid.DBGrid1CellClick(grid.view()->model()->index(1, 3));
        QVERIFY(!scripts->isEnabled());
    }
};

QTEST_MAIN(TestTableScriptCommands)
#include "tst_TableScriptCommands.moc"
