#pragma once

#include <atomic>
#include <mutex>
#include <thread>

namespace db {
class Connection;
}

namespace cli {

// Ctrl+C for a command-line run: SIGINT is blocked in every thread and taken by a thread of its
// own with sigwait, so that the cancel runs as ordinary code, not in a signal handler. The first
// interrupt cancels the statement running on the registered connection (the driver sends the
// attention) and marks the run interrupted; the run then ends with status 130. A second one ends
// the process at once, for a step that cannot be cancelled (the login). While the password prompt
// waits, the first one ends the process, with the terminal's echo restored.
// Construct it in main() before any other thread starts, so that they inherit the blocked signal.
class InterruptWatcher
{
public:
    InterruptWatcher();
    ~InterruptWatcher();
    InterruptWatcher(const InterruptWatcher &) = delete;
    InterruptWatcher &operator=(const InterruptWatcher &) = delete;

    // The connection to cancel, or null before it closes.
    void setConnection(db::Connection *connection);
    bool interrupted() const { return m_interrupted.load(); }

private:
    void watch();

    std::mutex m_mutex;
    db::Connection *m_connection = nullptr;
    std::atomic<bool> m_interrupted{false};
    std::thread m_thread;
};

} // namespace cli
