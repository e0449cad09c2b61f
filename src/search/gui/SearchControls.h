#pragma once

#include <QString>

#include <functional>

namespace app {
class MainWindow;
}

namespace search {

// Reads and writes of the main window's controls that every search command makes.

// The check box or radio button of that name exists and is checked.
bool isChecked(app::MainWindow &window, const QString &name);

// Enables the action of that name when on and some handler serves it; disables it otherwise.
void enableIfServed(app::MainWindow &window, const QString &name, bool on);

// A new search takes the grid from its start: the rows of the last search go, with their export
// and their count in the status line, so that a cancel or a failure never leaves them under the
// new search text as if it had found them.
void StartNewResult(app::MainWindow &window);

// The status line of a search made of several steps that the user cancelled: the cancel, then the
// count of the rows that the finished steps found and the grid shows.
QString CancelledSearchStatusText(int rowCount);

// A progress report for the work of a server step: made on the GUI thread, called on the worker;
// each call sets ProgressBar1 to done of total, through the window's runner on the GUI thread.
std::function<void(qint64 done, qint64 total)> ProgressToBar(app::MainWindow &window);

} // namespace search
