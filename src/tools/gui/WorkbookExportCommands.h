#pragma once

#include "app/gui/CommandsBase.h"

#include <QList>

namespace db {
class ResultSet;
}

namespace tools {

struct WorkbookColumn;

// Grids to .xlsx workbooks: the result grid (ToolButton19, Excel1) in a sheet named after the
// search text, the table view (Excel2) in a sheet "Результат запроса". The user picks the file;
// the workbook is then opened with the desktop's application for it.
class WorkbookExportCommands : public app::CommandsBase
{
    Q_OBJECT

public:
    explicit WorkbookExportCommands(app::MainWindow &window);

    void ExportResultGrid();
    void ExportTableView();

private:
    void exportRows(const QString &sheetName, const QList<WorkbookColumn> &columns,
                    const db::ResultSet &rows);
};

} // namespace tools
