#pragma once

#include <QString>

#include <exception>

class QWidget;

namespace app {

// The message of an exception as the user should read it: the server's text for a database error
// (with what to do about a lost or unreachable server, see ErrorText), the ready message of the
// program's own errors.
QString ExceptionMessage(std::exception_ptr error);

// The application's general error display: shows the message of an exception that left a
// command in an error box owned by `parent`. The program stays usable. A cancel is not an error:
// no box, the main window's status line says "Прервано пользователем" (or that the connection was
// dropped). A command refused because the server is busy shows nothing.
void ShowCommandError(QWidget *parent, std::exception_ptr error);

// "Прервано пользователем" in the current language.
QString CancelledStatusText();

// Runs a command and shows whatever exception escapes it. Commands that catch their own errors
// show their own messages; everything else ends up here.
template <class F> void RunCommand(QWidget *parent, F &&command)
{
    try {
        command();
    } catch (...) {
        ShowCommandError(parent, std::current_exception());
    }
}

} // namespace app
