#include "notes/gui/TableCompareWindow.h"

#include "app/gui/FormTranslation.h"
#include "db/Connection.h"

#include <QHeaderView>
#include <QTableWidget>
#include <QVBoxLayout>

namespace notes {

using namespace Qt::StringLiterals;

TableCompareWindow::TableCompareWindow(QWidget *parent, const QString &leftTable, const QString &leftHeader,
                                       const QString &rightHeader, const ColumnDifference &difference,
                                       std::shared_ptr<db::Connection> secondConnection)
    : QDialog(parent), m_secondConnection(std::move(secondConnection))
{
    setObjectName(u"FTabCompare"_s);
    setWindowTitle(u"Сравнение таблиц"_s);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    StringGrid1 = new QTableWidget(this);
    StringGrid1->setObjectName(u"StringGrid1"_s);
    StringGrid1->setColumnCount(2);
    StringGrid1->verticalHeader()->hide();
    StringGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    layout->addWidget(StringGrid1);
    app::CaptureFormTexts(this);
    app::ApplyFormTranslation(this);

    // Set after the translation: data, not design texts.
    setWindowTitle(ComparisonCaption(leftTable));
    StringGrid1->setHorizontalHeaderLabels({leftHeader, rightHeader});
    StringGrid1->setColumnWidth(0, 262);
    StringGrid1->setColumnWidth(1, 261);
    const qsizetype rows = std::max(difference.onlyLeft.size(), difference.onlyRight.size());
    StringGrid1->setRowCount(int(rows));
    for (qsizetype row = 0; row < difference.onlyLeft.size(); ++row)
        StringGrid1->setItem(int(row), 0, new QTableWidgetItem(difference.onlyLeft.at(row)));
    for (qsizetype row = 0; row < difference.onlyRight.size(); ++row)
        StringGrid1->setItem(int(row), 1, new QTableWidgetItem(difference.onlyRight.at(row)));
    resize(575, 384);
}

TableCompareWindow::~TableCompareWindow() = default;

} // namespace notes
