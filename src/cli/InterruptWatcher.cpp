#include "cli/InterruptWatcher.h"

#include "cli/PasswordPrompt.h"
#include "cli/SearchTool.h"
#include "db/Connection.h"

#include <csignal>
#include <pthread.h>
#include <unistd.h>

namespace cli {

namespace {

sigset_t watchedSignals()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    // Sent to the watcher by the destructor so that sigwait returns.
    sigaddset(&set, SIGUSR1);
    return set;
}

} // namespace

InterruptWatcher::InterruptWatcher()
{
    const sigset_t set = watchedSignals();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    m_thread = std::thread([this] { watch(); });
}

InterruptWatcher::~InterruptWatcher()
{
    pthread_kill(m_thread.native_handle(), SIGUSR1);
    m_thread.join();
}

void InterruptWatcher::setConnection(db::Connection *connection)
{
    const std::lock_guard lock(m_mutex);
    m_connection = connection;
    if (m_connection && m_interrupted.load())
        m_connection->cancel();
}

void InterruptWatcher::watch()
{
    const sigset_t set = watchedSignals();
    for (;;) {
        int signal = 0;
        if (sigwait(&set, &signal) != 0 || signal != SIGINT)
            return;
        // A password prompt waits in a read that no signal ends: the run ends at the first
        // interrupt, with the terminal's echo back on (the prompt's own restore never runs).
        if (RestoreTerminalOfWaitingPrompt() || m_interrupted.exchange(true)) {
            RestoreTerminalOfWaitingPrompt();
            _exit(Interrupted);
        }
        const std::lock_guard lock(m_mutex);
        if (m_connection)
            m_connection->cancel();
    }
}

} // namespace cli
