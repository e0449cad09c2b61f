#include "search/gui/SearchHistoryState.h"

#include "app/gui/MainWindow.h"

#include <QAction>
#include <QPlainTextEdit>

namespace search {

SearchHistoryState &SearchHistoryState::of(app::MainWindow &window)
{
    if (auto *state = window.findChild<SearchHistoryState *>(QStringLiteral("SearchHistory"), Qt::FindDirectChildrenOnly))
        return *state;
    return *new SearchHistoryState(window);
}

SearchHistoryState::SearchHistoryState(app::MainWindow &window) : QObject(&window), m_window(window)
{
    setObjectName(QStringLiteral("SearchHistory"));
}

void SearchHistoryState::record()
{
    auto *edit = m_window.widget<QPlainTextEdit>(QStringLiteral("Edit1"));
    m_history.record(edit ? edit->toPlainText() : QString());
    updateCommands();
}

void SearchHistoryState::ToolButton5Click()
{
    const auto entry = m_history.stepBack();
    updateCommands();
    show(entry);
}

void SearchHistoryState::ToolButton6Click()
{
    const auto entry = m_history.stepForward();
    updateCommands();
    show(entry);
}

void SearchHistoryState::updateCommands()
{
    // The menu items always follow their tool buttons.
    for (const char *name : {"ToolButton5", "N14"}) {
        if (QAction *action = m_window.action(QString::fromLatin1(name)))
            action->setEnabled(m_history.canStepBack());
    }
    for (const char *name : {"ToolButton6", "N15"}) {
        if (QAction *action = m_window.action(QString::fromLatin1(name)))
            action->setEnabled(m_history.canStepForward());
    }
}

void SearchHistoryState::show(const std::optional<QString> &entry)
{
    if (!entry)
        return;
    if (auto *edit = m_window.widget<QPlainTextEdit>(QStringLiteral("Edit1")))
        edit->setPlainText(*entry);
}

void RecordSearchText(app::MainWindow &window)
{
    SearchHistoryState::of(window).record();
}

} // namespace search
