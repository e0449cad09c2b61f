#pragma once

#include "db/ResultSet.h"

#include <QAbstractTableModel>
#include <QStringList>

namespace view {

// The result grid's model: persistent columns bound by field name to whatever data set is
// attached (the result row's fields), with the designed titles and widths. main_text has no
// column. A field missing from the data set shows empty cells. The model keeps its own copy of
// the data set, whose sort order and current row are the grid's.
class ResultGridModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    struct Column
    {
        QString field;
        QString title; // Russian design text, translated when shown
        int width;
    };
    static const QList<Column> &columns();

    explicit ResultGridModel(QObject *parent = nullptr);

    void setDataSet(const db::ResultSet &dataSet);
    void clear();
    bool hasDataSet() const { return m_attached; }
    db::ResultSet &dataSet() { return m_dataSet; }
    const db::ResultSet &dataSet() const { return m_dataSet; }

    // Client-side sort of the attached rows; the grid keeps them.
    void setSortText(const QString &sortText);
    // The column whose title is bold (the last sorted), -1 for none.
    void setBoldColumn(int column);
    int boldColumn() const { return m_boldColumn; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    void bindFields();

    db::ResultSet m_dataSet;
    bool m_attached = false;
    QList<int> m_fieldIndex; // per grid column: index in the data set, -1 when absent
    int m_boldColumn = -1;
};

} // namespace view
