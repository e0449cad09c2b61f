#include "db/ServerRunner.h"

#include "db/Connection.h"
#include "db/DatabaseError.h"

#include <QEventLoop>

#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace db {

namespace {

constexpr int recancelInterval = 200;

} // namespace

// One request between the owning thread and the worker. Shared, so that an abandoned request can
// still be finished by its worker after the owning thread stopped waiting for it.
struct ServerRunner::Request
{
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    bool abandoned = false;
    std::exception_ptr error;
    QEventLoop *loop = nullptr; // while the owning thread waits in it
};

// The worker thread: takes one job at a time. Its state is shared with the thread itself, so a
// detached (abandoned) worker keeps what it needs until its job ends.
class ServerRunner::Worker
{
public:
    Worker() : m_state(std::make_shared<State>())
    {
        m_thread = std::thread([state = m_state] { loop(*state); });
    }
    ~Worker()
    {
        {
            const std::lock_guard lock(m_state->mutex);
            m_state->stop = true;
        }
        m_state->wake.notify_all();
        if (m_thread.joinable())
            m_thread.join();
    }
    Worker(const Worker &) = delete;
    Worker &operator=(const Worker &) = delete;

    void submit(std::function<void()> job)
    {
        {
            const std::lock_guard lock(m_state->mutex);
            m_state->job = std::move(job);
        }
        m_state->wake.notify_all();
    }

    // The thread finishes its job alone and then ends.
    void abandon()
    {
        {
            const std::lock_guard lock(m_state->mutex);
            m_state->stop = true;
        }
        m_state->wake.notify_all();
        m_thread.detach();
    }

private:
    struct State
    {
        std::mutex mutex;
        std::condition_variable wake;
        std::function<void()> job;
        bool stop = false;
    };

    static void loop(State &state)
    {
        for (;;) {
            std::function<void()> job;
            {
                std::unique_lock lock(state.mutex);
                state.wake.wait(lock, [&] { return state.stop || state.job; });
                if (!state.job)
                    return;
                job = std::move(state.job);
                state.job = nullptr;
            }
            job();
            const std::lock_guard lock(state.mutex);
            if (state.stop)
                return;
        }
    }

    std::shared_ptr<State> m_state;
    std::thread m_thread;
};

ServerRunner::ServerRunner(Connection &connection, QObject *parent)
    : QObject(parent), m_connection(connection), m_worker(std::make_shared<Worker>())
{
    m_recancel.setInterval(recancelInterval);
    connect(&m_recancel, &QTimer::timeout, this, [this] { m_connection.cancel(); });
    m_stall.setSingleShot(true);
    m_stall.setInterval(m_stallTimeout);
    connect(&m_stall, &QTimer::timeout, this, [this] {
        if (m_request && !m_dropped)
            emit cancelUnanswered();
    });
}

void ServerRunner::setStallTimeout(int milliseconds)
{
    m_stallTimeout = milliseconds;
    m_stall.setInterval(milliseconds);
}

ServerRunner::~ServerRunner()
{
    if (m_request && !m_abandonable)
        m_connection.cancel();
    m_worker.reset(); // joins
}

void ServerRunner::post(std::function<void()> f)
{
    {
        const std::lock_guard lock(m_postedMutex);
        m_posted.push_back(std::move(f));
    }
    // Called by name, the queued call carries no object of ours across the threads: the functions
    // travel through the queue above, under its lock. (A functor handed to invokeMethod is shared
    // between the threads through a reference count inside Qt, which thread checkers cannot see.)
    QMetaObject::invokeMethod(this, "runPosted", Qt::QueuedConnection);
}

void ServerRunner::runPosted()
{
    std::vector<std::function<void()>> due;
    {
        const std::lock_guard lock(m_postedMutex);
        due.swap(m_posted);
    }
    for (const std::function<void()> &f : due)
        f();
}

void ServerRunner::runRequest(std::function<void()> job, bool abandonable)
{
    if (m_request)
        throw RunnerBusyError();
    auto request = std::make_shared<Request>();
    m_request = request;
    m_abandonable = abandonable;
    m_cancelled = false;
    m_dropped = false;
    m_connection.clearCancel();
    emit requestStarted();

    QEventLoop loop;
    m_loop = &loop;
    {
        const std::lock_guard lock(request->mutex);
        request->loop = &loop;
    }
    m_worker->submit([request, job = std::move(job)] {
        std::exception_ptr error;
        try {
            job();
        } catch (...) {
            error = std::current_exception();
        }
        const std::lock_guard lock(request->mutex);
        request->error = error;
        request->done = true;
        request->finished.notify_all();
        if (request->loop)
            QMetaObject::invokeMethod(request->loop, "quit", Qt::QueuedConnection); // by name, as in post()
    });
    loop.exec();

    std::unique_lock lock(request->mutex);
    request->loop = nullptr;
    if (!request->done && !request->abandoned) {
        // The loop was ended from outside (the application quits): the work may still use this
        // frame's data, so it is stopped and waited for.
        m_connection.cancel();
        request->finished.wait(lock, [&] { return request->done; });
    }
    const bool abandoned = !request->done;
    const std::exception_ptr error = request->error;
    lock.unlock();

    m_loop = nullptr;
    m_request.reset();
    m_recancel.stop();
    m_stall.stop();
    emit requestFinished();
    if (abandoned)
        throw CancelledError(QStringLiteral("Operation cancelled"), QStringLiteral("HY008"));
    if (error && m_dropped)
        throw ConnectionDroppedError(
            QStringLiteral("The server did not answer the cancel; the connection was dropped"),
            QStringLiteral("08S01"));
    if (error)
        std::rethrow_exception(error);
    // The user cancelled after the work's last statement but before the result came back here:
    // the command must stop as it would a moment earlier, not go on with its next step (whose
    // start clears the cancel).
    if (m_cancelled)
        throw CancelledError(QStringLiteral("Operation cancelled"), QStringLiteral("HY008"));
}

void ServerRunner::cancel()
{
    if (!m_request)
        return;
    m_cancelled = true;
    if (m_abandonable) {
        {
            const std::lock_guard lock(m_request->mutex);
            if (m_request->done)
                return;
            m_request->abandoned = true;
            m_request->loop = nullptr;
        }
        m_worker->abandon();
        m_worker = std::make_shared<Worker>();
        if (m_loop)
            m_loop->quit();
        return;
    }
    if (m_recancel.isActive()) {
        if (!m_dropped && m_sinceCancel.elapsed() >= m_stallTimeout)
            m_dropped = m_connection.dropLink();
        return;
    }
    m_sinceCancel.start();
    m_connection.cancel();
    m_recancel.start();
    m_stall.start();
}

} // namespace db
