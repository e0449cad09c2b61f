#pragma once

#include "app/gui/CommandsBase.h"

namespace processes {

// The wait and I/O statistics of the "Статистика" menu: the wait report (N21, ToolButton11), the
// reset of the wait statistics (N22, ToolButton12) and the I/O latency of the database files
// (N35, ToolButton13).
class WaitStatsCommands : public app::CommandsBase
{
    Q_OBJECT

public:
    explicit WaitStatsCommands(app::MainWindow &window);

    void ToolButton11Click();
    void ToolButton12Click();
    void ToolButton13Click();
};

} // namespace processes
