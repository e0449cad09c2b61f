#include "app/AppPaths.h"
#include "app/FileVersionMarker.h"
#include "cli/InterruptWatcher.h"
#include "cli/PasswordPrompt.h"
#include "cli/SearchTool.h"
#include "db/DatabaseError.h"
#include "db/FreeTdsConfiguration.h"

#include <QCoreApplication>
#include <QFile>

#include <unistd.h>

MORVEX_EMBED_FILE_VERSION();

int main(int argc, char *argv[])
{
    // Before any thread starts: they all inherit the blocked SIGINT.
    cli::InterruptWatcher interrupts;
    try {
        db::FreeTdsConfiguration::prepare();
    } catch (const db::ConnectionError &) {
        // Every login then fails with this reason: none may set the environment later.
    }
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("morvex-search"));
    // Installed beside the window, the command line shares its settings, profiles and language
    // files, which are named after the window's executable.
    app::AppPaths::overrideExecutablePath(QCoreApplication::applicationDirPath() + QStringLiteral("/Morvex"));

    QFile out;
    QFile err;
    // By descriptor, not through stdio's buffer: a write that fails (a full disk behind ">") fails
    // here, where the exit status can still say so, not at exit.
    out.open(STDOUT_FILENO, QIODevice::WriteOnly | QIODevice::Unbuffered);
    err.open(STDERR_FILENO, QIODevice::WriteOnly | QIODevice::Unbuffered);

    cli::ToolConsole console;
    console.out = &out;
    console.err = &err;
    console.outputIsTerminal = isatty(STDOUT_FILENO);
    console.errorIsTerminal = isatty(STDERR_FILENO);
    if (qEnvironmentVariableIsSet("MORVEX_PASSWORD"))
        console.environmentPassword = qEnvironmentVariable("MORVEX_PASSWORD");
    if (cli::CanPromptForPassword())
        console.promptPassword = cli::PromptForPassword;
    console.connectionOpened = [&interrupts](db::Connection *connection) {
        interrupts.setConnection(connection);
    };
    console.interrupted = [&interrupts] { return interrupts.interrupted(); };
    return cli::RunSearchTool(QCoreApplication::arguments(), console);
}
