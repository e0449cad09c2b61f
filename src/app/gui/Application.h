#pragma once

namespace app {

// Builds the application object and runs the program until its main window closes.
int runApplication(int argc, char *argv[]);

} // namespace app
