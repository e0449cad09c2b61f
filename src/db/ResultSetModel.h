#pragma once

#include "db/ResultSet.h"

#include <QAbstractTableModel>
#include <QHash>

namespace db {

// A table model over a ResultSet for the grids. The model keeps its own copy of the result set
// (the rows are shared, not copied), so reopening the query that produced it does not disturb a
// grid that still shows the old rows. Column titles are the field names unless set otherwise.
// Display texts: dates in the locale's short format (with the time unless it is midnight),
// NULL as an empty cell.
class ResultSetModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit ResultSetModel(QObject *parent = nullptr);
    explicit ResultSetModel(const ResultSet &resultSet, QObject *parent = nullptr);

    void setResultSet(const ResultSet &resultSet);
    void clear();
    // The data set as the grid shows it (its sort order and current row).
    ResultSet &resultSet() { return m_resultSet; }
    const ResultSet &resultSet() const { return m_resultSet; }

    // Sorts the rows on the client by a sort text (see ResultSet::sort) and tells the views.
    void setSortText(const QString &sortText);
    QString sortText() const { return m_resultSet.sortText(); }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool setHeaderData(int section, Qt::Orientation orientation, const QVariant &value,
                       int role = Qt::EditRole) override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    // The text a grid cell shows for a value.
    static QString displayText(const QVariant &value);

    // Sorts the rows of a model and returns where its persistent indexes `before` belong now. The
    // views' current row and selection are persistent indexes: moved with their records, the row
    // the user sees selected stays the one the commands act on.
    static QModelIndexList sortFollowing(const QAbstractItemModel &model, const QModelIndexList &before,
                                         ResultSet &rows, const QString &sortText);

private:
    ResultSet m_resultSet;
    QHash<int, QVariant> m_titles;
};

} // namespace db
