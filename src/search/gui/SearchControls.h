#pragma once

#include <QString>

namespace app {
class MainWindow;
}

namespace search {

// Reads and writes of the main window's controls that every search command makes.

// The check box or radio button of that name exists and is checked.
bool isChecked(app::MainWindow &window, const QString &name);

// Enables the action of that name when on and some handler serves it; disables it otherwise.
void enableIfServed(app::MainWindow &window, const QString &name, bool on);

} // namespace search
