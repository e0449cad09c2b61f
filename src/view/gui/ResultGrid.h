#pragma once

#include "view/RowClick.h"

#include <QObject>
#include <QStringList>

#include <functional>

class QModelIndex;
class QTableView;

namespace app {
class MainWindow;
}
namespace db {
class ResultSet;
}

namespace view {

class ResultGridModel;

// The result grid DBGrid1 (data source DataSource1): persistent columns, sorting by a title click,
// the row click that shows the row's text and sets the commands that fit the row. Searches attach
// their rows with setDataSet; the grid keeps them (the rows are held on the client) until the
// next search attaches others.
//
// One grid per main window, found with ResultGrid::of.
class ResultGrid : public QObject
{
    Q_OBJECT

public:
    static ResultGrid &of(app::MainWindow &window);

    QTableView *view() const { return m_view; }
    ResultGridModel &model() const { return *m_model; }

    // DataSource1.DataSet = rows; the first row becomes current.
    void setDataSet(const db::ResultSet &rows);
    bool hasDataSet() const;
    int rowCount() const;
    // The current row's values (empty when there is none).
    ResultRowValues currentRow() const;
    // The current row's value of a field; an invalid QVariant for NULL, a missing field or no row.
    QVariant currentValue(const QString &field) const;

    void DBGrid1TitleClick(int column);
    void DBGrid1CellClick(const QModelIndex &index);

    // Hooks of the searches whose rows need more than this grid knows: the content query of a
    // linked-server row (its SQL, or empty for none), and the loading of a file row.
    using ContentQueryBuilder = std::function<QStringList(const ResultRowValues &row)>;
    void setLinkedContentQuery(ContentQueryBuilder builder) { m_contentQuery = std::move(builder); }
    using FileRowLoader = std::function<void(const ResultRowValues &row)>;
    void setFileRowLoader(FileRowLoader loader) { m_fileLoader = std::move(loader); }

private:
    explicit ResultGrid(app::MainWindow &window);
    void applyFirstGroup(const FirstCommandGroup &group);
    void applySecondGroup(const FirstCommandGroup &first, const SecondCommandGroup &second);
    bool applyLinkedMySql(const RowClickPlan &plan, const ResultRowValues &row);
    void loadFileRow(const ResultRowValues &row);
    void setEnabled(const QString &action, bool on);
    void setVisible(const QString &action, bool on);

    app::MainWindow &m_window;
    QTableView *m_view;
    ResultGridModel *m_model;
    int m_sortedColumn = 0;
    ContentQueryBuilder m_contentQuery;
    FileRowLoader m_fileLoader;
};

} // namespace view
