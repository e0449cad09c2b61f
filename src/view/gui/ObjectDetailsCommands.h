#pragma once

#include "app/gui/CommandsBase.h"
#include "view/gui/ResultGrid.h"

namespace db {
class ResultSet;
}

namespace view {

struct ResultRowValues;

// A look inside the object of the selected result row: a double click lists a table's fields
// (its indexes with Ctrl), N46 its SQL Server indexes, "Найти базовую таблицу" searches for the
// table a trigger, index or field belongs to, "100 уникальных значений" counts a field's values
// and "Содержание таблицы" shows a table's first rows. Field and index lists take the place of
// the search result in the grid; values and rows go to the table view. SQL Server queries run
// in the row's database.
class ObjectDetailsCommands : public app::CommandsBase
{
    Q_OBJECT

public:
    explicit ObjectDetailsCommands(app::MainWindow &window);

    // `control`: Ctrl was held at the moment of the double click.
    void DBGrid1DblClick(bool control);
    void N46Click();
    void N2Click();          // also N79, ToolButton28
    void miTop100Click();    // also N33, ToolButton25
    void ToolButton8Click(); // also N30

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void fieldList(const ResultRowValues &row);
    void indexList(const ResultRowValues &row, const QString &source);
    void showList(const db::ResultSet &rows, ResultGrid::RowsSource source = {});
};

} // namespace view
