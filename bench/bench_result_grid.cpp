// A 200,000-row search result in the result grid: the time from the last row received to the
// grid painted, the time of a sort by a title click (sorted and painted again), and the memory
// the rows take. Goal on this machine: each step within 1 s.
#include "app/gui/MainWindow.h"
#include "db/Connection.h"
#include "db/Query.h"
#include "support/ScriptedTdsServer.h"
#include "support/TemporaryProgramFolder.h"
#include "view/gui/ResultGrid.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTableView>
#include <QTextStream>

#include <cstdio>

using namespace testsupport;

namespace {

constexpr int kRows = 200000;

qint64 residentBytes()
{
    QFile status(QStringLiteral("/proc/self/statm"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = status.readAll().split(' ');
    return fields.size() > 1 ? fields.at(1).toLongLong() * 4096 : 0;
}

void paint(QTableView *grid)
{
    grid->viewport()->repaint();
    QApplication::processEvents();
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    TemporaryProgramFolder folder;
    ScriptedTdsServer server;

    const QList<TdsColumn> columns = {
        {QStringLiteral("db"), TdsType::NVarChar, 40},         {QStringLiteral("crdate"), TdsType::DateTime},
        {QStringLiteral("xt"), TdsType::NVarChar, 40},         {QStringLiteral("xn"), TdsType::NVarChar, 128},
        {QStringLiteral("parent_table"), TdsType::NVarChar, 128}, {QStringLiteral("rows"), TdsType::Int},
        {QStringLiteral("main_text"), TdsType::NVarCharMax},   {QStringLiteral("Description"), TdsType::NVarChar, 200},
    };
    // Names differ row by row so that the sort has real work to do.
    server.answer(QStringLiteral("select result"),
                  TdsReply().generatedRows(columns, kRows, [](qint64 row) -> QVariantList {
                      const quint32 key = quint32(row) * 2654435761u;
                      return {QStringLiteral("Sales"), QDateTime(QDate(2020, 1, 1 + int(row % 28)), QTime(12, 0)),
                              row % 3 ? QStringLiteral("Процедура") : QStringLiteral("Таблица"),
                              QStringLiteral("usp_Object_%1").arg(key, 8, 16, QLatin1Char('0')),
                              row % 5 ? QVariant() : QVariant(QStringLiteral("Orders")), row % 3 ? QVariant() : QVariant(int(row)),
                              row % 3 ? QVariant(QString()) : QVariant(QStringLiteral("id int\nname nvarchar(50)")),
                              QStringLiteral("Description of object %1").arg(row)};
                  }));

    app::MainWindow window;
    window.connection().setConnectionString(server.oledbConnectionString());
    window.resize(1531, 703);
    window.show();
    QApplication::processEvents();
    QTableView *grid = window.widget<QTableView>(QStringLiteral("DBGrid1"));
    view::ResultGrid &resultGrid = view::ResultGrid::of(window);

    const qint64 residentBefore = residentBytes();
    db::Query query(window.connection());
    query.setSql({QStringLiteral("select result")});
    QElapsedTimer timer;
    timer.start();
    query.open();
    const qint64 fetchMs = timer.elapsed();
    const qint64 residentRows = residentBytes() - residentBefore;

    timer.restart();
    resultGrid.setDataSet(query.result());
    paint(grid);
    const qint64 showMs = timer.elapsed();

    timer.restart();
    resultGrid.DBGrid1TitleClick(3);
    paint(grid);
    const qint64 sortMs = timer.elapsed();

    timer.restart();
    resultGrid.DBGrid1TitleClick(3);
    paint(grid);
    const qint64 sortDescMs = timer.elapsed();

    const db::ResultSet &rows = query.result();
    const double bytesPerRow = double(rows.overheadBytes() + rows.textBytes()) / rows.rowCount();
    QTextStream out(stdout);
    out << "result grid, " << rows.rowCount() << " rows (fetch from the scripted server: " << fetchMs << " ms)\n";
    out << "  last row received -> grid painted: " << showMs << " ms (goal 1000 ms, ratio " << double(showMs) / 1000.0
        << ")\n";
    out << "  title click sort ascending + paint: " << sortMs << " ms (goal 1000 ms, ratio " << double(sortMs) / 1000.0
        << ")\n";
    out << "  second click, descending + paint: " << sortDescMs << " ms\n";
    out << "  memory: " << bytesPerRow << " bytes per row held by the result (text and overhead); resident growth "
        << double(residentRows) / rows.rowCount() << " bytes per row\n";
    out << "  first row after sort: " << grid->model()->data(grid->model()->index(0, 3)).toString() << "\n";
    return 0;
}
