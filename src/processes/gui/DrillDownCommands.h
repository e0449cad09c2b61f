#pragma once

#include "app/gui/CommandsBase.h"
#include "db/Query.h"

namespace processes {

// A double click on the table view DBGrid2 looks deeper into the current row: the statement of a
// process or of an index advice in the content pane, or what a wait type means in a message box
// (see DrillDownFor).
class DrillDownCommands : public app::CommandsBase
{
    Q_OBJECT

public:
    explicit DrillDownCommands(app::MainWindow &window);

    void DBGrid2DblClick();

private:
    void showStatement(const QVariant &value);
    void showServerStatement(const QVariant &spid);

    db::Query qSQLbySPID;
};

} // namespace processes
