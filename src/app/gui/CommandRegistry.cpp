#include "app/gui/CommandRegistry.h"

#include "app/gui/MainWindow.h"
#include "toolbars/gui/ToolbarCommands.h"

namespace app {

void CreateRegisteredCommands(MainWindow &window)
{
    // One line per subsystem: new <subsystem>::<Name>Commands(window);
    new toolbars::ToolbarCommands(window);
}

} // namespace app
