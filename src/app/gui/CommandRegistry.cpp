#include "app/gui/CommandRegistry.h"

#include "app/gui/MainWindow.h"

namespace app {

void CreateRegisteredCommands(MainWindow &window)
{
    // One line per subsystem: new <subsystem>::<Name>Commands(window);
    (void)window;
}

} // namespace app
