#pragma once

class QTableView;
class QWidget;

namespace app {

// Widens each column of the view whose title is wider than the column, so that no title is cut
// (translated titles are often longer than the widths the grids were designed with). Columns are
// never narrowed: a width the user or the design gave stays when the title fits it.
void FitColumnTitles(QTableView *view);
// The same for every table view inside the widget.
void FitColumnTitles(QWidget *widget);

} // namespace app
