#pragma once

namespace app {

class MainWindow;

// Creates the commands object of every subsystem for the main window. Each subsystem adds one
// line to CommandRegistry.cpp.
void CreateRegisteredCommands(MainWindow &window);

} // namespace app
