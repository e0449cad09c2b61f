#pragma once

#include "notes/TableComparison.h"

#include <QDialog>

#include <memory>

class QTableWidget;

namespace db {
class Connection;
}

namespace notes {

// TFTabCompare: the columns only the first table has on the left, those only the second has on
// the right, under the two tables' titles. It owns the connection to the second table's database,
// which closes with the window.
class TableCompareWindow : public QDialog
{
    Q_OBJECT

public:
    TableCompareWindow(QWidget *parent, const QString &leftTable, const QString &leftHeader,
                       const QString &rightHeader, const ColumnDifference &difference,
                       std::shared_ptr<db::Connection> secondConnection);
    ~TableCompareWindow() override;

private:
    QTableWidget *StringGrid1;
    std::shared_ptr<db::Connection> m_secondConnection;
};

} // namespace notes
