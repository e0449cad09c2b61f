#pragma once

namespace app {
class MainWindow;
}

namespace view {

// The right panel shows either the content pane Memo1 (text) or the table view DBGrid2 lying
// over it. Both switches then bring the view commands up to date.
void switch2text(app::MainWindow &window);
void switch2table(app::MainWindow &window);
bool IsTableViewShown(const app::MainWindow &window);

// N38/N39 check marks, ToolButton17 (down, image, hint), N19 after ToolButton10, Excel2.
void UpdateViewCommands(app::MainWindow &window);

} // namespace view
