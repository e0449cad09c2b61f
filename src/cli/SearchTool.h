#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QIODevice;

namespace db {
class Connection;
}

namespace cli {

// The exit statuses of morvex-search: a script tests "found" with && and tells the failures apart.
// Like grep, an input that could not be searched outranks the hits: the rows found are still
// written, and the status says that the answer is not complete.
enum ExitStatus : int {
    FoundSomething = 0,
    FoundNothing = 1,
    UsageError = 2, // also: a database named with --database does not exist
    Failure = 3,    // connection, server, settings or file error; a named database the server would
                    // not open, or a column of --tables that could not be searched
    Interrupted = 130,
};

// What the command line is run with; main() fills it from the process, tests with buffers.
struct ToolConsole
{
    QIODevice *out = nullptr;
    QIODevice *err = nullptr;
    bool outputIsTerminal = false;
    bool errorIsTerminal = false;
    // MORVEX_PASSWORD of the environment, when set.
    std::optional<QString> environmentPassword;
    // Asks for the password without echo; null when no terminal is attached. Gives nothing when
    // the user ended the input.
    std::function<std::optional<QString>(const QString &prompt)> promptPassword;
    // Told of the connection once it is open and with null before it closes, so that an interrupt
    // can cancel its running statement.
    std::function<void(db::Connection *)> connectionOpened;
    // Whether the user interrupted the run (Ctrl+C); asked by the script scan before each file.
    std::function<bool()> interrupted;
};

// Runs morvex-search with its arguments (the program name first): reads them, loads the
// language, connects, searches, writes the rows and returns the exit status. Messages go to the
// console's error stream in the chosen language and never hold the password.
int RunSearchTool(const QStringList &arguments, ToolConsole &console);

} // namespace cli
