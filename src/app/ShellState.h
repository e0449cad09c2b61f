#pragma once

#include <QString>

namespace app {

// State of the program shell that outlives any one window: the login dialog reads it before the
// main window exists, and the main window's commands change it.
struct ShellState
{
    // Set by the change-server command and by a failed automatic login; the login dialog's
    // buttons then reconnect (Войти) or return to the main window (Отмена).
    bool ReloginMode = false;
    // Full path of the language file picked in the Language menu since the program started.
    QString CurrentLanguageFile;
    // The database read from the settings file at the login; preselected after a login.
    QString StartupDatabase;
};

// The one instance of the running program; tests reset it with `shellState() = {}`.
ShellState &shellState();

} // namespace app
