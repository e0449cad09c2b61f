#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <vector>

class QEventLoop;

namespace db {

class Connection;

// Thrown by run() when a request is asked for while one of the same runner still runs: server
// work is refused while the connection is busy, never queued for later.
class RunnerBusyError : public std::runtime_error
{
public:
    RunnerBusyError() : std::runtime_error("The connection is busy with another request") {}
};

// Runs the server work of one connection on a worker thread of its own, one request at a time.
// A command keeps its steps on the GUI thread: it reads its controls, hands each server step to
// run() and shows the result after it. While the step runs, run() waits in a local event loop, so
// the window repaints, moves and scrolls and the user can cancel; the step's result or exception
// comes back to the caller of run().
//
// Threading rules:
// - The runner lives on the thread that created it (the GUI thread); run(), cancel() and the
//   other members are called there only. The work may call post().
// - While a request runs, the connection and every Query on it belong to the worker. Otherwise
//   nobody talks to the server through the connection; the owning thread may read or change its
//   settings (connection string, login time-out) while no request runs.
// - The work touches no widget and no other QObject of the owning thread. What it reports on the
//   way (progress) goes through post(), which runs it on the owning thread, in order, before
//   run() returns.
// - The work may use the caller's locals by reference: run() returns only once the work has
//   ended. An abandonable request (runAbandonable) is the exception: its work must own all it uses.
class ServerRunner : public QObject
{
    Q_OBJECT

public:
    explicit ServerRunner(Connection &connection, QObject *parent = nullptr);
    // Cancels a running request and waits for the worker.
    ~ServerRunner() override;
    ServerRunner(const ServerRunner &) = delete;
    ServerRunner &operator=(const ServerRunner &) = delete;

    Connection &connection() const { return m_connection; }

    // Runs work() on the worker and returns its result, or throws what it threw. The cancel flag of
    // the connection is cleared first, so a new command always starts clean. Throws
    // RunnerBusyError when a request runs already. A cancel asked for while the request ran throws
    // CancelledError, also when the work finished regardless (the cancel came after its last
    // statement): the caller's next step never runs as if nobody had asked.
    template <class F> auto run(F &&work);

    // For work that no cancel reaches (the login: ODBC cannot interrupt it). A cancel abandons the
    // request: run returns at once with CancelledError, and the work ends on its own later, on a
    // thread that is then no longer the runner's. The work is copied and must own what it uses.
    template <class F> auto runAbandonable(F &&work);

    bool isRunning() const { return m_request != nullptr; }

    // The user's cancel. The connection's running statement is cancelled (and every later one is
    // refused); the cancel is sent again every 200 ms while the request lasts, so that one falling
    // just before a statement reaches the server is not lost. A server that does not answer the
    // cancel (a network stall) holds the request: a cancel asked for once more after the stall
    // time-out drops the connection (Connection::dropLink), and run() then throws
    // ConnectionDroppedError. Does nothing while nothing runs.
    void cancel();
    // How long after the first cancel another one drops the connection (default 10 s).
    void setStallTimeout(int milliseconds);
    bool cancelRequested() const { return m_cancelled; }

    // Runs f on the owning thread, after what was posted before it. Callable from the work.
    void post(std::function<void()> f);

signals:
    void requestStarted();
    void requestFinished();
    // The server has left the first cancel of the running request unanswered for the stall
    // time-out: a cancel asked for now drops the connection. Not for an abandonable request, which
    // a cancel ends at once.
    void cancelUnanswered();

private slots:
    void runPosted();

private:
    struct Request;
    class Worker;

    void runRequest(std::function<void()> job, bool abandonable);

    Connection &m_connection;
    std::shared_ptr<Worker> m_worker;
    std::shared_ptr<Request> m_request;
    QEventLoop *m_loop = nullptr;
    bool m_abandonable = false;
    bool m_cancelled = false;
    bool m_dropped = false;
    int m_stallTimeout = 10000;
    QElapsedTimer m_sinceCancel;
    QTimer m_recancel;
    QTimer m_stall; // from the first cancel to cancelUnanswered
    std::mutex m_postedMutex;
    std::vector<std::function<void()>> m_posted; // by post(), not yet run
};

template <class F> auto ServerRunner::run(F &&work)
{
    using Result = std::remove_cvref_t<std::invoke_result_t<F &>>;
    if constexpr (std::is_void_v<Result>) {
        runRequest([&work] { work(); }, false);
    } else {
        std::optional<Result> result;
        runRequest([&work, &result] { result.emplace(work()); }, false);
        return std::move(*result);
    }
}

template <class F> auto ServerRunner::runAbandonable(F &&work)
{
    using Work = std::remove_cvref_t<F>;
    using Result = std::remove_cvref_t<std::invoke_result_t<Work &>>;
    if constexpr (std::is_void_v<Result>) {
        runRequest([work = Work(std::forward<F>(work))]() mutable { work(); }, true);
    } else {
        auto result = std::make_shared<std::optional<Result>>();
        runRequest([work = Work(std::forward<F>(work)), result]() mutable { result->emplace(work()); }, true);
        return std::move(**result);
    }
}

} // namespace db
