#pragma once

#include <QObject>
#include <QString>

#include <functional>

class QTableView;

namespace app {
class MainWindow;
}
namespace db {
class ResultSet;
}

namespace view {

class TableViewModel;

// The table view DBGrid2 (data source DataSource3) over the content pane. Reports, query results
// and table contents show their data set with show(): the grid takes the rows (columns in field
// order, titled by field name) and the right panel switches to the table; widths by column index
// may follow. switch2text hides it again with the rows still attached.
//
// One table view per main window, found with TableView::of.
class TableView : public QObject
{
    Q_OBJECT

public:
    static TableView &of(app::MainWindow &window);

    QTableView *view() const { return m_view; }
    TableViewModel &model() const { return *m_model; }

    // Attaches the rows and shows the table view.
    void show(const db::ResultSet &rows);
    // Attaches the rows without switching the view.
    void setDataSet(const db::ResultSet &rows);
    bool hasDataSet() const { return m_attached; }
    // At least as wide as the column's contents need (up to a limit for long texts).
    void setColumnWidth(int column, int width);

    // Run on every double click on the grid: a cell, the title row or the empty area below the
    // rows (the report drill-down acts on the current row, wherever the click was).
    std::function<void()> DBGrid2DblClick;

    void DBGrid2TitleClick(int column);
    // F1 over the grid opens the web link in the tenth column of the current row.
    void DBGrid2KeyUp(int key);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit TableView(app::MainWindow &window);
    // The width the column's title and cells need, at most kWidestColumn or half the view.
    int contentWidth(int column) const;
    static constexpr int kWidestColumn = 400;

    app::MainWindow &m_window;
    QTableView *m_view;
    TableViewModel *m_model;
    bool m_attached = false;
    int m_sortedColumn = 0;
};

} // namespace view
