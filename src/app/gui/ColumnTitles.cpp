#include "app/gui/ColumnTitles.h"

#include <QHeaderView>
#include <QTableView>

namespace app {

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

void FitColumnTitles(QWidget *widget)
{
    if (auto *view = qobject_cast<QTableView *>(widget))
        FitColumnTitles(view);
    for (QTableView *view : widget->findChildren<QTableView *>())
        FitColumnTitles(view);
}

} // namespace app
