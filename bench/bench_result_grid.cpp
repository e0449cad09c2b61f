// A 200,000-row search result in the result grid: the time from the last row received to the
// grid painted, the time of a sort by a title click (sorted and painted again), and the memory
// the rows take. Goal on this machine: each step within 1 s.
//
// The floor, measured in the same run, is the least any grid can do with the same rows: a table
// view over a model that only hands out strings already in memory, sorted by std::stable_sort of
// row numbers with a case-insensitive comparison, then painted.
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

#include <algorithm>
#include <cstdio>
#include <numeric>
#include <vector>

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

// Strings in memory, shown in an order of row numbers.
class FloorModel : public QAbstractTableModel
{
public:
    explicit FloorModel(const db::ResultSet &rows)
    {
        for (int column = 0; column < rows.columnCount(); ++column) {
            std::vector<QString> values;
            values.reserve(size_t(rows.rowCount()));
            for (int row = 0; row < rows.rowCount(); ++row)
                values.push_back(rows.value(row, column).toString());
            m_columns.push_back(std::move(values));
        }
        m_order.resize(size_t(rows.rowCount()));
        std::iota(m_order.begin(), m_order.end(), 0);
    }
    int rowCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : int(m_order.size());
    }
    int columnCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : int(m_columns.size());
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (role != Qt::DisplayRole)
            return {};
        return m_columns[size_t(index.column())][size_t(m_order[size_t(index.row())])];
    }
    void sortBy(int column)
    {
        emit layoutAboutToBeChanged();
        const std::vector<QString> &keys = m_columns[size_t(column)];
        std::stable_sort(m_order.begin(), m_order.end(), [&keys](int a, int b) {
            return keys[size_t(a)].compare(keys[size_t(b)], Qt::CaseInsensitive) < 0;
        });
        emit layoutChanged();
    }

private:
    std::vector<std::vector<QString>> m_columns;
    std::vector<int> m_order;
};

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    TemporaryProgramFolder folder;
    ScriptedTdsServer server;

    const QList<TdsColumn> columns = {
        {QStringLiteral("db"), TdsType::NVarChar, 40},
        {QStringLiteral("crdate"), TdsType::DateTime},
        {QStringLiteral("xt"), TdsType::NVarChar, 40},
        {QStringLiteral("xn"), TdsType::NVarChar, 128},
        {QStringLiteral("parent_table"), TdsType::NVarChar, 128},
        {QStringLiteral("rows"), TdsType::Int},
        {QStringLiteral("main_text"), TdsType::NVarCharMax},
        {QStringLiteral("Description"), TdsType::NVarChar, 200},
    };
    // Names differ row by row so that the sort has real work to do.
    server.answer(QStringLiteral("select result"),
                  TdsReply().generatedRows(columns, kRows, [](qint64 row) -> QVariantList {
                      const quint32 key = quint32(row) * 2654435761u;
                      return {QStringLiteral("Sales"),
                              QDateTime(QDate(2020, 1, 1 + int(row % 28)), QTime(12, 0)),
                              row % 3 ? QStringLiteral("Процедура") : QStringLiteral("Таблица"),
                              QStringLiteral("usp_Object_%1").arg(key, 8, 16, QLatin1Char('0')),
                              row % 5 ? QVariant() : QVariant(QStringLiteral("Orders")),
                              row % 3 ? QVariant() : QVariant(int(row)),
                              row % 3 ? QVariant(QString())
                                      : QVariant(QStringLiteral("id int\nname nvarchar(50)")),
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

    FloorModel floorModel(rows);
    QTableView floorGrid;
    floorGrid.resize(grid->size());
    floorGrid.show();
    timer.restart();
    floorGrid.setModel(&floorModel);
    paint(&floorGrid);
    const qint64 floorShowMs = std::max<qint64>(timer.elapsed(), 1);
    timer.restart();
    floorModel.sortBy(3);
    paint(&floorGrid);
    const qint64 floorSortMs = std::max<qint64>(timer.elapsed(), 1);
    const double bytesPerRow = double(rows.overheadBytes() + rows.textBytes()) / rows.rowCount();
    QTextStream out(stdout);
    out << "result grid, " << rows.rowCount() << " rows (fetch from the scripted server: " << fetchMs
        << " ms)\n";
    out << "  last row received -> grid painted: " << showMs << " ms (goal 1000 ms, ratio "
        << double(showMs) / 1000.0 << ")\n";
    out << "  title click sort ascending + paint: " << sortMs << " ms (goal 1000 ms, ratio "
        << double(sortMs) / 1000.0 << ")\n";
    out << "  second click, descending + paint: " << sortDescMs << " ms\n";
    out << "  floor (strings in memory, plain table view): shown " << floorShowMs << " ms, sorted + painted "
        << floorSortMs << " ms; ratio to the floor: shown " << double(showMs) / double(floorShowMs)
        << ", sorted " << double(sortMs) / double(floorSortMs) << "\n";
    out << "  memory: " << bytesPerRow
        << " bytes per row held by the result (text and overhead); resident growth "
        << double(residentRows) / rows.rowCount() << " bytes per row\n";
    out << "  first row after sort: " << grid->model()->data(grid->model()->index(0, 3)).toString() << "\n";
    return 0;
}
