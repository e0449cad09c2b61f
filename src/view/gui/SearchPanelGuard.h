#pragma once

#include <QHash>
#include <QString>

namespace app {
class MainWindow;
}

namespace view {

// Remembers the search options a command changes to run a search of its own (scope, "Во всех
// объектах сервера", the object-kind boxes, "Точное соответствие") and puts them back when it
// goes out of scope, also when the search throws.
class SearchPanelGuard
{
public:
    explicit SearchPanelGuard(app::MainWindow &window);
    ~SearchPanelGuard();
    SearchPanelGuard(const SearchPanelGuard &) = delete;
    SearchPanelGuard &operator=(const SearchPanelGuard &) = delete;

private:
    app::MainWindow &m_window;
    int m_scope = 0;
    bool m_allObjects = false;
    bool m_exact = false;
    QHash<QString, bool> m_kinds;
};

} // namespace view
