#pragma once

#include <QByteArray>
#include <QDeadlineTimer>
#include <QString>

#include <stdexcept>

namespace db {

// Why a connection of the program's own (not the driver's) gave up.
class SocketFailure : public std::runtime_error
{
public:
    enum class Kind {
        Unreachable, // the name does not resolve, or no address accepts the connection
        TimedOut,    // the deadline passed
        Closed,      // the peer closed the connection or reset it
    };
    SocketFailure(Kind kind, const char *what) : std::runtime_error(what), m_kind(kind) {}
    Kind kind() const { return m_kind; }

private:
    Kind m_kind;
};

// A TCP client connection whose every wait ends at one deadline (a login time-out).
class DeadlineSocket
{
public:
    // Connects to the first address of the host that accepts. Throws SocketFailure.
    DeadlineSocket(const QString &host, int port, QDeadlineTimer deadline);
    ~DeadlineSocket();
    DeadlineSocket(const DeadlineSocket &) = delete;
    DeadlineSocket &operator=(const DeadlineSocket &) = delete;

    // Each throws SocketFailure.
    void send(const QByteArray &bytes);
    // Exactly size bytes.
    QByteArray receive(qsizetype size);
    // What has arrived, up to size bytes, once anything has (at least one byte).
    qsizetype receiveSome(char *data, qsizetype size);
    // Whether bytes arrive within the time (and before the deadline).
    bool waitReadable(int milliseconds);
    void setDeadline(QDeadlineTimer deadline) { m_deadline = deadline; }

    // The connected socket, non-blocking; it stays this object's.
    int descriptor() const { return m_fd; }

private:
    void wait(short events);

    int m_fd = -1;
    QDeadlineTimer m_deadline;
};

} // namespace db
