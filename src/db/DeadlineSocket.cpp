#include "db/DeadlineSocket.h"

#include <cerrno>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace db {

namespace {

// Milliseconds poll may wait: what is left of the deadline, -1 for none.
int remaining(const QDeadlineTimer &deadline)
{
    if (deadline.isForever())
        return -1;
    return int(qMax<qint64>(0, deadline.remainingTime()));
}

int pollOne(int fd, short events, int milliseconds)
{
    pollfd descriptor{fd, events, 0};
    int ready;
    do {
        ready = ::poll(&descriptor, 1, milliseconds);
    } while (ready < 0 && errno == EINTR);
    return ready;
}

} // namespace

DeadlineSocket::DeadlineSocket(const QString &host, int port, QDeadlineTimer deadline) : m_deadline(deadline)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *addresses = nullptr;
    if (::getaddrinfo(host.toLocal8Bit().constData(), QByteArray::number(port).constData(), &hints,
                      &addresses) != 0)
        throw SocketFailure(SocketFailure::Kind::Unreachable, "the server name does not resolve");
    bool timedOut = false;
    for (const addrinfo *a = addresses; a && m_fd < 0 && !timedOut; a = a->ai_next) {
        const int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a->ai_protocol);
        if (fd < 0)
            continue;
        int rc = ::connect(fd, a->ai_addr, a->ai_addrlen);
        if (rc != 0 && errno == EINPROGRESS) {
            const int ready = pollOne(fd, POLLOUT, remaining(m_deadline));
            int error = 0;
            socklen_t length = sizeof error;
            if (ready == 0)
                timedOut = true;
            else if (ready > 0 && ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0)
                rc = 0;
        }
        if (rc == 0) {
            // Requests and cancels go out at once, as the driver sends them on its own sockets;
            // keep-alives notice a link that died while the session was idle.
            const int one = 1;
            ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
            ::setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &one, sizeof one);
            m_fd = fd;
        } else {
            ::close(fd);
        }
    }
    ::freeaddrinfo(addresses);
    if (m_fd < 0)
        throw SocketFailure(timedOut ? SocketFailure::Kind::TimedOut : SocketFailure::Kind::Unreachable,
                            "the server does not accept the connection");
}

DeadlineSocket::~DeadlineSocket()
{
    ::close(m_fd);
}

void DeadlineSocket::wait(short events)
{
    const int ready = pollOne(m_fd, events, remaining(m_deadline));
    if (ready == 0)
        throw SocketFailure(SocketFailure::Kind::TimedOut, "the server did not answer in time");
    if (ready < 0)
        throw SocketFailure(SocketFailure::Kind::Closed, "the connection failed");
}

void DeadlineSocket::send(const QByteArray &bytes)
{
    qsizetype sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = ::send(m_fd, bytes.constData() + sent, size_t(bytes.size() - sent), MSG_NOSIGNAL);
        if (n > 0) {
            sent += n;
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            wait(POLLOUT);
        } else if (!(n < 0 && errno == EINTR)) {
            throw SocketFailure(SocketFailure::Kind::Closed, "the server closed the connection");
        }
    }
}

QByteArray DeadlineSocket::receive(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    qsizetype received = 0;
    while (received < size) {
        const ssize_t n = ::recv(m_fd, bytes.data() + received, size_t(size - received), 0);
        if (n > 0) {
            received += n;
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            wait(POLLIN);
        } else if (!(n < 0 && errno == EINTR)) {
            throw SocketFailure(SocketFailure::Kind::Closed, "the server closed the connection");
        }
    }
    return bytes;
}

qsizetype DeadlineSocket::receiveSome(char *data, qsizetype size)
{
    for (;;) {
        const ssize_t n = ::recv(m_fd, data, size_t(size), 0);
        if (n > 0)
            return n;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            wait(POLLIN);
        else if (!(n < 0 && errno == EINTR))
            throw SocketFailure(SocketFailure::Kind::Closed, "the server closed the connection");
    }
}

bool DeadlineSocket::waitReadable(int milliseconds)
{
    const int left = remaining(m_deadline);
    const int limit = milliseconds < 0 ? left : (left < 0 ? milliseconds : qMin(milliseconds, left));
    return pollOne(m_fd, POLLIN, limit) > 0;
}

} // namespace db
