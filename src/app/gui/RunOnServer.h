#pragma once

#include "app/gui/MainWindow.h"
#include "db/ServerRunner.h"

#include <utility>

namespace app {

// Runs one server step of a command of the main window on the worker of its connection and
// returns the step's result (or throws its exception) here, on the GUI thread:
//
//     const db::ResultSet rows = RunOnServer(window, [&] { return query.open(); });
//
// The step touches no widget: the command reads its controls before and shows the result after.
// Meanwhile the window keeps repainting and the busy state shows; Esc or "Прервать" cancel the
// step (db::CancelledError). Throws db::RunnerBusyError when another step runs (see
// db::ServerRunner for the rules).
template <class F> auto RunOnServer(MainWindow &window, F &&step)
{
    return window.serverRunner().run(std::forward<F>(step));
}

} // namespace app
