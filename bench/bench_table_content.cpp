// The search in table data in the offscreen main window over 2,000 tables of 10 character columns
// each (20,000 column queries), every column answered at once by the scripted server, 1 % of them
// with hits: the time from the click to the status line.
//
// The floor, measured in the same run on the same server: the same 20,000 column queries through
// db::Query alone, one after the other, on the window's connection and its worker thread, where
// the command runs them too. The ratio shows what the command adds around its queries (listing the
// columns, the pane lines, the progress bar, the grid, the write-back). Goal: at most 1.5; a
// repaint of the pane per column gives about 20.
#include "app/gui/MainWindow.h"
#include "app/gui/RadioGroup.h"
#include "db/Connection.h"
#include "db/Query.h"
#include "db/ServerRunner.h"
#include "search/TableContentSearch.h"
#include "support/ScriptedTdsServer.h"
#include "support/TemporaryProgramFolder.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpression>

#include <algorithm>
#include <cstdio>

using namespace testsupport;
using namespace Qt::StringLiterals;

namespace {

constexpr int kTables = 2000;
constexpr int kColumnsPerTable = 10;
constexpr int kColumns = kTables * kColumnsPerTable;

QString tableName(qint64 column)
{
    return u"Table%1"_s.arg(column / kColumnsPerTable, 4, 10, QLatin1Char('0'));
}

// Every hundredth column holds the text.
QString columnName(qint64 column)
{
    return column % 100 == 7 ? u"Hit%1"_s.arg(column) : u"Col%1"_s.arg(column);
}

void script(ScriptedTdsServer &server)
{
    server.answer(u"create table #db_search_res"_s, TdsReply().rowCount(0));
    server.answer(u"insert #db_search_res (db, type, name, tablename, sch)"_s,
                  TdsReply().generatedRows({{u"db"_s, TdsType::NVarChar, 258},
                                            {u"crdate"_s, TdsType::DateTime},
                                            {u"xt"_s, TdsType::NVarChar, 40},
                                            {u"xn"_s, TdsType::NVarChar, 4000},
                                            {u"parent_table"_s, TdsType::NVarChar, 128},
                                            {u"main_text"_s, TdsType::NVarChar, 4000},
                                            {u"sch"_s, TdsType::NVarChar, 128}},
                                           kColumns, [](qint64 row) -> QVariantList {
                                               return {u"[Sales]"_s,    QVariant(),     u"Поле таблицы"_s,
                                                       columnName(row), tableName(row), QVariant(),
                                                       u"dbo"_s};
                                           }));
    const QList<TdsColumn> d{{u"d"_s, TdsType::NVarCharMax}};
    const TdsReply hit = TdsReply().resultSet(d, {{u"Order 1042, Order 1043, "_s}});
    const TdsReply miss = TdsReply().resultSet(d, {{QVariant()}});
    server.answer(QRegularExpression(u"^select left\\(\\(select top \\(4001\\) "_s),
                  [hit, miss](const TdsRequest &request) {
                      return request.sql.contains(u"top (4001) [Hit"_s) ? hit : miss;
                  });
    server.answer(QRegularExpression(u"^delete from #db_search_res$"_s), TdsReply().rowCount(0));
    server.answer(u"insert #db_search_res (db, crdate, type, name, tablename, rows, content, Description, sch)"_s,
                  TdsReply().rowCount(kColumns / 100));
}

int columnQueries(const ScriptedTdsServer &server)
{
    const QList<TdsRequest> requests = server.requests();
    return int(std::count_if(requests.cbegin(), requests.cend(), [](const TdsRequest &request) {
        return request.sql.startsWith(u"select left((select top (4001) "_s);
    }));
}

double commandSeconds(ScriptedTdsServer &server, app::MainWindow &window, int &hits)
{
    server.clearRequests();
    window.widget<QPlainTextEdit>(u"Edit1"_s)->setPlainText(u"Order"_s);
    window.widget<QLineEdit>(u"Edit2"_s)->clear();
    QElapsedTimer timer;
    timer.start();
    window.action(u"ToolButton1"_s)->trigger();
    const double seconds = timer.nsecsElapsed() / 1e9;
    const QString status = window.statusText(0);
    // "Найдено объектов: N", and nothing after it when every column could be searched.
    hits = status.startsWith(u"Найдено объектов: "_s) ? status.section(u' ', -1).toInt() : -1;
    if (hits < 0 || columnQueries(server) != kColumns)
        std::printf("  status: %s; %d column queries sent\n", qPrintable(status), columnQueries(server));
    return seconds;
}

double floorSeconds(ScriptedTdsServer &server, db::Connection &connection,
                    const QList<search::ContentColumn> &columns)
{
    server.clearRequests();
    QElapsedTimer timer;
    timer.start();
    db::Query find(connection);
    find.setTimeout(0);
    find.setParameter(u"pattern"_s, u"%Order%"_s);
    int hits = 0;
    for (const search::ContentColumn &column : columns) {
        find.close();
        find.setSql(search::QFindInTable(column.schema, column.table, column.column));
        if (!search::ColumnValues(find.open().value(0, 0)).isNull())
            ++hits;
    }
    const double seconds = timer.nsecsElapsed() / 1e9;
    if (hits != kColumns / 100 || columnQueries(server) != kColumns)
        std::printf("  floor found %d columns with %d queries\n", hits, columnQueries(server));
    return seconds;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    TemporaryProgramFolder folder;
    ScriptedTdsServer server;
    server.setDatabases({u"master"_s, u"Sales"_s});
    script(server);

    app::MainWindow window;
    window.connection().setConnectionString(server.oledbConnectionString());
    window.setDatabases({u"master"_s, u"Sales"_s}, 1);
    window.widget<app::RadioGroup>(u"RadioGroup1"_s)->setItemIndex(3);
    window.resize(1531, 703);
    window.show();
    QApplication::processEvents();

    QList<search::ContentColumn> columns;
    for (int column = 0; column < kColumns; ++column)
        columns.append({u"[Sales]"_s, tableName(column), columnName(column), u"dbo"_s});

    const int rounds = 5;
    QList<double> command, floor;
    int hits = 0;
    // One untimed round of each first: the connection is open and the code paths warm.
    commandSeconds(server, window, hits);
    window.serverRunner().run([&] { return floorSeconds(server, window.connection(), columns); });
    for (int round = 0; round < rounds; ++round) {
        command.append(commandSeconds(server, window, hits));
        floor.append(
            window.serverRunner().run([&] { return floorSeconds(server, window.connection(), columns); }));
    }
    const double bestCommand = *std::min_element(command.begin(), command.end());
    const double bestFloor = *std::min_element(floor.begin(), floor.end());
    std::printf("table-content search, %d tables x %d columns (%d queries), %d columns with hits\n", kTables,
                kColumnsPerTable, kColumns, hits);
    std::printf("  click -> status line: %.3f s; floor (the column queries through db::Query alone): %.3f s "
                "(best of %d)\n",
                bestCommand, bestFloor, rounds);
    std::printf("  ratio %.2f (goal at most 1.5)\n", bestCommand / bestFloor);
    return hits == kColumns / 100 ? 0 : 1;
}
