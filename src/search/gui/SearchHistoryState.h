#pragma once

#include "search/SearchHistory.h"

#include <QObject>

namespace app {
class MainWindow;
}

namespace search {

// The main window's search history with its commands: ToolButton5/N14 step back, ToolButton6/N15
// step forward, each putting the chosen text into Edit1 without searching. Every search command
// records its text first with RecordSearchText.
class SearchHistoryState : public QObject
{
    Q_OBJECT

public:
    static SearchHistoryState &of(app::MainWindow &window);

    const SearchHistory &history() const { return m_history; }
    // Records the text of Edit1 (trimmed) as the newest entry.
    void record();
    void ToolButton5Click();
    void ToolButton6Click();

private:
    explicit SearchHistoryState(app::MainWindow &window);
    void updateCommands();
    void show(const std::optional<QString> &entry);

    app::MainWindow &m_window;
    SearchHistory m_history;
};

// Called at the start of every search command, before the text gets its "%" signs.
void RecordSearchText(app::MainWindow &window);

} // namespace search
