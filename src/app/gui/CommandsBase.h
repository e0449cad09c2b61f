#pragma once

#include "app/gui/CommandRunner.h"
#include "app/gui/MainWindow.h"

#include <QAction>
#include <QObject>

namespace app {

// Base of the commands classes of each subsystem. A commands object is created by the main window
// (see CommandRegistry.cpp), claims the menu items and tool buttons it serves and connects their
// handlers; an exception that leaves a handler is shown by the general error display.
class CommandsBase : public QObject
{
    Q_OBJECT

public:
    explicit CommandsBase(MainWindow &window);

    MainWindow &window() const { return m_window; }

protected:
    // Connects the action `name` of the main window to `handler` (no arguments) and marks it as
    // served, so it stays enabled (unless the design disables it at start). A trigger while the
    // window's connection is busy is ignored.
    template <class F> void connectAction(const QString &name, F handler)
    {
        QAction *action = m_window.action(name);
        Q_ASSERT_X(action, "CommandsBase::connectAction", qPrintable(name));
        if (!action)
            return;
        m_window.claimAction(name);
        connect(action, &QAction::triggered, this, [this, handler]() {
            // While a server step runs every command is refused, and nothing is queued for later.
            if (m_window.serverBusy())
                return;
            m_window.beginCommand();
            RunCommand(&m_window, handler);
            m_window.endCommand();
        });
    }

private:
    MainWindow &m_window;
};

} // namespace app
