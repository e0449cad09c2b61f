#pragma once

#include "db/ResultSet.h"
#include "view/RowClick.h"

#include <QObject>
#include <QStringList>

#include <functional>

class QModelIndex;
class QTableView;
class QTimer;

namespace app {
class MainWindow;
}

namespace view {

class ResultGridModel;

// The result grid DBGrid1 (data source DataSource1): persistent columns, sorting by a title click,
// the row click that shows the row's text and sets the commands that fit the row. Searches attach
// their rows with setDataSet; the grid keeps them (the rows are held on the client) until the
// next search attaches others. The pane follows the row the user sees selected: a sort keeps the
// current record selected, and a move of the current row by the keyboard runs the row click for
// the new row once the keys rest for a moment.
//
// One grid per main window, found with ResultGrid::of.
class ResultGrid : public QObject
{
    Q_OBJECT

public:
    static ResultGrid &of(app::MainWindow &window);

    QTableView *view() const { return m_view; }
    ResultGridModel &model() const { return *m_model; }

    // How the attached rows are fetched again (a table's field list), so that a command that
    // changed what they show can show it at once. Empty for rows whose command must be repeated
    // instead (a search's). Runs its server work itself; throws what that throws.
    using RowsSource = std::function<db::ResultSet()>;

    // DataSource1.DataSet = rows; the first row becomes current.
    void setDataSet(const db::ResultSet &rows, RowsSource source = {});
    // No data set: the grid is empty until the next one is attached.
    void clear();
    // Fetches the rows again from their source and shows them in the same order, the same record
    // (by its names) current and its text in the pane. False, and nothing sent, when the rows have
    // no source.
    bool refresh();
    bool hasDataSet() const;
    int rowCount() const;
    // The current row's values (empty when there is none).
    ResultRowValues currentRow() const;
    // The current row's value of a field; an invalid QVariant for NULL, a missing field or no row.
    QVariant currentValue(const QString &field) const;

    void DBGrid1TitleClick(int column);
    void DBGrid1CellClick(const QModelIndex &index);

    // Pause after a keyboard move of the current row before its text is loaded: holding an arrow
    // key down runs one row click at the end, not a query for every row passed.
    static constexpr int keyMoveDelayMs = 150;

    // Hooks of the searches whose rows need more than this grid knows: the content query of a
    // linked-server row (its SQL, or empty for none: nothing is sent), and the loading of a file row.
    using ContentQueryBuilder = std::function<QStringList(const ResultRowValues &row)>;
    void setLinkedContentQuery(ContentQueryBuilder builder) { m_contentQuery = std::move(builder); }
    using FileRowLoader = std::function<void(const ResultRowValues &row)>;
    void setFileRowLoader(FileRowLoader loader) { m_fileLoader = std::move(loader); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit ResultGrid(app::MainWindow &window);
    // The designed widths, widened where the titles or the rows need it.
    void fitColumnsToRows();
    void applyFirstGroup(const FirstCommandGroup &group);
    void applySecondGroup(const FirstCommandGroup &first, const SecondCommandGroup &second);
    bool applyLinkedMySql(const RowClickPlan &plan, const ResultRowValues &row);
    void setEnabled(const QString &action, bool on);
    void setVisible(const QString &action, bool on);

    app::MainWindow &m_window;
    QTableView *m_view;
    ResultGridModel *m_model;
    int m_sortedColumn = 0;
    QTimer *m_keyMoveTimer;
    int m_rowAtKeyPress = -1;
    ContentQueryBuilder m_contentQuery;
    FileRowLoader m_fileLoader;
    RowsSource m_source;
};

} // namespace view
