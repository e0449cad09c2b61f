#pragma once

#include "app/gui/MainWindow.h"
#include "app/gui/ScriptedDialogs.h"
#include "support/ScriptedTdsServer.h"
#include "support/TemporaryProgramFolder.h"

#include <memory>

namespace testsupport {

// What a test of the main window's commands sets up for each test function: a program folder, the
// scripted server, scripted dialogs and the window. A test class derives from it after QObject,
// fills the parts in init() as its cases need and calls closeWindow() in cleanup().
struct WindowTestParts
{
    std::unique_ptr<TemporaryProgramFolder> folder;
    std::unique_ptr<ScriptedTdsServer> server;
    std::unique_ptr<app::ScriptedDialogs> dialogs;
    std::unique_ptr<app::MainWindow> window;

    // In the reverse order of their making: the window may still talk to the server and the
    // dialogs as it closes, and all of them live in the folder.
    void closeWindow()
    {
        window.reset();
        dialogs.reset();
        server.reset();
        folder.reset();
    }
};

} // namespace testsupport
