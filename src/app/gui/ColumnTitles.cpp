#include "app/gui/ColumnTitles.h"

#include <QHeaderView>
#include <QTableView>
#include <QVariant>

#include <algorithm>

namespace app {

namespace {

const char *const designedWidthsProperty = "designedColumnWidths";

} // namespace

void FitColumnTitles(QTableView *view)
{
    QHeaderView *titles = view->horizontalHeader();
    if (titles->isHidden() || !view->model())
        return;
    for (int column = 0; column < titles->count(); ++column) {
        if (titles->isSectionHidden(column))
            continue;
        const int needed = titles->sectionSizeHint(column);
        if (titles->sectionSize(column) < needed)
            titles->resizeSection(column, needed);
    }
}

void SetDesignedColumnWidths(QTableView *view, const QList<int> &widths)
{
    view->setProperty(designedWidthsProperty, QVariant::fromValue(widths));
    for (int column = 0; column < widths.size(); ++column)
        view->setColumnWidth(column, widths[column]);
    FitColumnTitles(view);
}

void FitColumnTitlesAfterTranslation(QWidget *widget)
{
    QList<QTableView *> views = widget->findChildren<QTableView *>();
    if (auto *view = qobject_cast<QTableView *>(widget))
        views.prepend(view);
    for (QTableView *view : views) {
        const QList<int> designed = view->property(designedWidthsProperty).value<QList<int>>();
        for (int column = 0; column < designed.size(); ++column)
            view->setColumnWidth(column, designed[column]);
        FitColumnTitles(view);
        if (designed.isEmpty() || !view->model())
            continue;
        for (int column = 0; column < view->model()->columnCount(); ++column) {
            // QTableView hides the measure that QAbstractItemView offers (a cell's widest on view).
            const int need = std::min(kWidestFittedColumn,
                                      static_cast<QAbstractItemView *>(view)->sizeHintForColumn(column));
            if (need > view->columnWidth(column))
                view->setColumnWidth(column, need);
        }
    }
}

} // namespace app
