#pragma once

#include <QList>

class QTableView;
class QWidget;

namespace app {

// Widens each column of the view whose title is wider than the column, so that no title is cut
// (translated titles are often longer than the widths the grids were designed with). Columns are
// never narrowed here: a width the user gave stays when the title fits it.
void FitColumnTitles(QTableView *view);

// The widths a grid was designed with. After a change of language its columns start again from
// them, so that a column widened for one language's long title comes back for a shorter one.
void SetDesignedColumnWidths(QTableView *view, const QList<int> &widths);

// After a change of language: every table view inside the widget back to its designed widths
// (where it has them), then widened where a title or a cell of the rows on view does not fit (a
// date is longer in one language than in another). A cell widens its column up to
// kWidestFittedColumn: a long name or description must not push the other columns away.
void FitColumnTitlesAfterTranslation(QWidget *widget);
constexpr int kWidestFittedColumn = 300;

} // namespace app
