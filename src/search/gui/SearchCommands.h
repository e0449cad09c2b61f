#pragma once

#include "app/gui/CommandsBase.h"

#include <QPointer>

#include <functional>
#include <memory>

namespace db {
class Query;
}

namespace search {

// The search in the selected database: ToolButton1, N10 and Enter in Edit1 run ToolButton1Click;
// the history commands; the automatic search of text selected in the content pane (CheckBox2).
class SearchCommands : public app::CommandsBase
{
    Q_OBJECT

public:
    explicit SearchCommands(app::MainWindow &window);
    ~SearchCommands() override;

    void ToolButton1Click();
    void Find();
    // Enter searches instead of typing a line break; returns true when the key was taken.
    bool Edit1KeyPress(int key);

    // Scope 3 searches the contents of tables instead; that search plugs in here.
    void setFindTable(std::function<void()> findTable) { m_findTable = std::move(findTable); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void searchSelection();

    std::unique_ptr<db::Query> m_qFind;
    std::function<void()> m_findTable;
    bool m_searching = false;
    bool m_selectionPending = false;
    // Watched by the event filter, which may still run while the window is being destroyed.
    QPointer<QObject> m_edit1;
    QPointer<QObject> m_memoViewport;
};

} // namespace search
