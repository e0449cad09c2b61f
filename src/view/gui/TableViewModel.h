#pragma once

#include "db/ResultSetModel.h"

namespace view {

// The table view's model: the fields of any data set in field order, titled by field name, with
// the title of the last sorted column in bold and cells that read "SUSPENDED" (blanks around it
// set aside) white on red, which marks suspended processes in the process list.
class TableViewModel : public db::ResultSetModel
{
    Q_OBJECT

public:
    using db::ResultSetModel::ResultSetModel;

    void setBoldColumn(int column);
    int boldColumn() const { return m_boldColumn; }

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    static bool IsSuspendedText(const QString &text);

private:
    int m_boldColumn = -1;
};

} // namespace view
