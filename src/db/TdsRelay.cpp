#include "db/TdsRelay.h"

#include "db/DatabaseError.h"
#include "db/DeadlineSocket.h"
#include "db/ServerLink.h"
#include "db/TdsLogin7.h"
#include "db/TdsPrelogin.h"

#include <cerrno>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace db {

namespace {

// A LOGIN7 is at most 128 KB by the protocol; a login answer holds a few tokens.
constexpr qsizetype MaxDriverMessage = 128 * 1024;
constexpr qsizetype MaxLoginAnswer = 1024 * 1024;
// How much either way may wait in the relay before it stops reading that side.
constexpr qsizetype MaxBuffered = 1024 * 1024;
// Azure SQL routes once; anything beyond a few hops is a loop.
constexpr int MaxRoutes = 3;

struct Stopped
{
};

SocketFailure broken(const char *what)
{
    return SocketFailure(SocketFailure::Kind::Closed, what);
}

// Bytes on their way, taken from the front without moving the rest each time.
class Buffer
{
public:
    bool isEmpty() const { return m_start == m_bytes.size(); }
    qsizetype size() const { return m_bytes.size() - m_start; }
    const char *data() const { return m_bytes.constData() + m_start; }
    void append(const char *data, qsizetype size)
    {
        if (m_start > MaxBuffered) {
            m_bytes.remove(0, m_start);
            m_start = 0;
        }
        m_bytes.append(data, size);
    }
    void append(const QByteArray &bytes) { append(bytes.constData(), bytes.size()); }
    void consume(qsizetype size)
    {
        m_start += size;
        if (m_start == m_bytes.size()) {
            m_bytes.resize(0); // keeps the allocation for the next bytes
            m_start = 0;
        }
    }

private:
    QByteArray m_bytes;
    qsizetype m_start = 0;
};

quint16 packetLength(const QByteArray &bytes)
{
    return quint16((uchar(bytes[2]) << 8) | uchar(bytes[3]));
}

} // namespace

TdsRelay::TdsRelay(std::unique_ptr<ServerLink> server, const QString &serverName, Reconnect reconnect,
                   QDeadlineTimer loginDeadline)
    : m_serverName(serverName), m_reconnect(std::move(reconnect)), m_loginDeadline(loginDeadline),
      m_server(std::move(server))
{
    m_wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (m_wake < 0)
        throw ConnectionError(QStringLiteral("Unable to connect: no local socket for the encrypted channel"), // untranslated: the driver's wording
                              QStringLiteral("08001"));
    m_thread = std::thread([this] { run(); });
}

TdsRelay::~TdsRelay()
{
    m_stopping = true;
    wake();
    m_thread.join();
    if (m_driver >= 0)
        ::close(m_driver);
    ::close(m_wake);
}

void TdsRelay::wake()
{
    const quint64 one = 1;
    [[maybe_unused]] const ssize_t written = ::write(m_wake, &one, sizeof one);
}

void TdsRelay::drop()
{
    {
        const std::lock_guard lock(m_mutex);
        if (m_server)
            m_server->shutDown();
        if (m_driver >= 0)
            ::shutdown(m_driver, SHUT_RDWR);
    }
    wake();
}

std::exception_ptr TdsRelay::failure() const
{
    const std::lock_guard lock(m_mutex);
    return m_failure;
}

void TdsRelay::run()
{
    const int driver = m_listener.acceptOwn(m_loginDeadline, m_wake);
    if (driver < 0)
        return; // the driver gave up before it connected, or the connection closes
    {
        const std::lock_guard lock(m_mutex);
        m_driver = driver;
    }
    try {
        serveLogin(driver);
        pump(driver);
    } catch (const Stopped &) {
    } catch (...) {
        const std::lock_guard lock(m_mutex);
        if (!m_stopping)
            m_failure = std::current_exception();
    }
    const std::lock_guard lock(m_mutex);
    if (m_server)
        m_server->shutDown();
    ::shutdown(driver, SHUT_RDWR);
}

namespace {

// Waits, up to the login deadline, until the descriptor is ready; throws Stopped when the relay
// is asked to end first.
void await(int descriptor, short events, int wake, QDeadlineTimer deadline)
{
    for (;;) {
        pollfd watched[2] = {{descriptor, events, 0}, {wake, POLLIN, 0}};
        const int wait = deadline.isForever() ? -1 : int(qMax<qint64>(0, deadline.remainingTime()));
        const int ready = ::poll(watched, 2, wait);
        if (ready < 0 && errno == EINTR)
            continue;
        if (watched[1].revents & POLLIN)
            throw Stopped();
        if (ready == 0)
            throw SocketFailure(SocketFailure::Kind::TimedOut, "the driver did not log in in time");
        if (ready < 0)
            throw broken("the driver's connection failed");
        return;
    }
}

// One whole message from the driver; what arrived after it stays in `in`.
QByteArray readDriverMessage(int driver, QByteArray &in, quint8 &type, int wake, QDeadlineTimer deadline)
{
    QByteArray payload;
    for (;;) {
        while (in.size() < prelogin::PacketHeaderSize || in.size() < qsizetype(packetLength(in))) {
            await(driver, POLLIN, wake, deadline);
            char chunk[16384];
            const ssize_t n = ::recv(driver, chunk, sizeof chunk, 0);
            if (n == 0)
                throw broken("the driver closed its connection during the login");
            if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
                throw broken("the driver's connection failed");
            if (n > 0)
                in.append(chunk, n);
            if (in.size() >= prelogin::PacketHeaderSize && packetLength(in) < prelogin::PacketHeaderSize)
                throw broken("the driver does not speak TDS");
        }
        const qsizetype length = packetLength(in);
        if (payload.isEmpty())
            type = quint8(in[0]);
        payload += in.mid(prelogin::PacketHeaderSize, length - prelogin::PacketHeaderSize);
        const bool last = in[1] & 0x01;
        in.remove(0, length);
        if (payload.size() > MaxDriverMessage)
            throw broken("the driver's login is larger than any login");
        if (last)
            return payload;
    }
}

void sendToDriver(int driver, const QByteArray &bytes, int wake, QDeadlineTimer deadline)
{
    for (qsizetype at = 0; at < bytes.size();) {
        const ssize_t n = ::send(driver, bytes.constData() + at, size_t(bytes.size() - at), MSG_NOSIGNAL);
        if (n > 0) {
            at += n;
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
            await(driver, POLLOUT, wake, deadline);
        } else {
            throw broken("the driver's connection failed");
        }
    }
}

} // namespace

void TdsRelay::serveLogin(int driver)
{
    QByteArray in;
    quint8 type = 0;
    readDriverMessage(driver, in, type, m_wake, m_loginDeadline);
    if (type != prelogin::PreLoginPacket)
        throw broken("the driver did not begin with PRELOGIN");
    // Towards the driver the channel has no encryption: the session is encrypted on the link.
    const std::optional<QByteArray> answer =
        prelogin::withEncryption(m_server->preloginAnswer(), prelogin::EncryptNotSupported);
    if (!answer)
        throw broken("the server's answer is not a PRELOGIN answer");
    quint8 packetId = 1;
    sendToDriver(driver, prelogin::packets(prelogin::ReplyPacket, *answer, packetId), m_wake,
                 m_loginDeadline);

    const QByteArray login = readDriverMessage(driver, in, type, m_wake, m_loginDeadline);
    if (type != prelogin::Login7Packet)
        throw broken("the driver did not log in after PRELOGIN");
    m_login = login;
    const std::optional<QByteArray> named = login7::withServerName(login, m_serverName);
    if (!named)
        throw broken("the driver's login cannot be read");
    packetId = 1;
    m_server->sendAll(prelogin::packets(prelogin::Login7Packet, *named, packetId), m_loginDeadline);
    if (m_server->loginOnlyTls())
        m_server->endLoginTls();
    if (!in.isEmpty())
        throw broken("the driver sent more before the server answered its login");
}

void TdsRelay::follow(const ServerRoute &route)
{
    std::unique_ptr<ServerLink> next = m_reconnect(route);
    std::unique_ptr<ServerLink> previous;
    {
        const std::lock_guard lock(m_mutex);
        previous = std::exchange(m_server, std::move(next));
        previous->shutDown();
    }
    const std::optional<QByteArray> named = login7::withServerName(m_login, route.host);
    if (!named)
        throw broken("the driver's login cannot be read");
    quint8 packetId = 1;
    m_server->sendAll(prelogin::packets(prelogin::Login7Packet, *named, packetId), m_loginDeadline);
    if (m_server->loginOnlyTls())
        m_server->endLoginTls();
}

void TdsRelay::pump(int driver)
{
    Buffer toServer;
    Buffer toDriver;
    // Until the login is answered, the server's packets are gathered into whole messages and read
    // before the driver gets them.
    bool loggingIn = true;
    int routes = 0;
    QByteArray loginIn;      // packets not yet complete
    QByteArray loginPackets; // the complete packets of the message so far
    QByteArray loginMessage; // their payload
    bool serverEnded = false;
    char chunk[65536];

    const auto takeLoginBytes = [&](const char *data, qsizetype size) {
        loginIn.append(data, size);
        while (loggingIn && loginIn.size() >= prelogin::PacketHeaderSize) {
            const qsizetype length = packetLength(loginIn);
            if (length < prelogin::PacketHeaderSize)
                throw broken("the server's answer to the login is not TDS");
            if (loginIn.size() < length)
                return;
            loginPackets += loginIn.left(length);
            loginMessage += loginIn.mid(prelogin::PacketHeaderSize, length - prelogin::PacketHeaderSize);
            const bool last = loginIn[1] & 0x01;
            loginIn.remove(0, length);
            if (loginMessage.size() > MaxLoginAnswer)
                throw broken("the server's answer to the login is larger than any such answer");
            if (!last)
                continue;
            const LoginAnswer answer = readLoginAnswer(loginMessage);
            loginMessage.clear();
            if (answer.route) {
                if (++routes > MaxRoutes)
                    throw broken("the server sends the login on from server to server without end");
                loginPackets.clear();
                loginIn.clear();
                follow(*answer.route);
                return;
            }
            if (!answer.readable)
                throw broken("the server's answer to the login cannot be read");
            toDriver.append(loginPackets);
            loginPackets.clear();
            if (answer.loggedIn || !answer.continues) {
                loggingIn = false;
                toDriver.append(loginIn);
                loginIn.clear();
            }
        }
    };

    for (;;) {
        ServerLink &server = *m_server;
        const bool serverReadable = !serverEnded && toDriver.size() < MaxBuffered;
        pollfd watched[3] = {
            {driver, short((toServer.size() < MaxBuffered ? POLLIN : 0) | (toDriver.isEmpty() ? 0 : POLLOUT)),
             0},
            {server.descriptor(),
             short((serverReadable ? POLLIN : 0) | (!serverEnded && !toServer.isEmpty() ? POLLOUT : 0)), 0},
            {m_wake, POLLIN, 0},
        };
        const bool decrypted = serverReadable && server.hasPending();
        const int ready = ::poll(watched, 3, decrypted ? 0 : -1);
        if (ready < 0 && errno != EINTR)
            throw broken("waiting for the connections failed");
        if (watched[2].revents & POLLIN)
            throw Stopped();

        if (watched[0].revents & (POLLIN | POLLHUP | POLLERR)) {
            while (toServer.size() < MaxBuffered) {
                const ssize_t n = ::recv(driver, chunk, sizeof chunk, 0);
                if (n == 0) {
                    // The driver disconnected: the session ends normally.
                    if (!serverEnded)
                        server.sayGoodbye();
                    return;
                }
                if (n < 0) {
                    if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)
                        break;
                    return;
                }
                toServer.append(chunk, n);
            }
        }
        if (serverEnded) {
            toServer.consume(toServer.size());
        } else {
            try {
                while (!toServer.isEmpty()) {
                    const qsizetype n = server.send(toServer.data(), toServer.size());
                    if (n == 0)
                        break;
                    toServer.consume(n);
                }
            } catch (const SocketFailure &) {
                serverEnded = true; // what the server still sent reaches the driver first
            }
        }
        if (serverReadable && (decrypted || (watched[1].revents & (POLLIN | POLLHUP | POLLERR)))) {
            while (toDriver.size() < MaxBuffered) {
                qsizetype n = 0;
                try {
                    n = server.receive(chunk, sizeof chunk);
                } catch (const SocketFailure &) {
                    // The server ended the session (a failed login closes it): what it said first
                    // still reaches the driver, then the driver's connection ends too.
                    if (loggingIn && !loginIn.isEmpty())
                        throw broken("the server closed the connection in the middle of its answer");
                    serverEnded = true;
                    break;
                }
                if (n == 0)
                    break;
                if (!loggingIn) {
                    toDriver.append(chunk, n);
                    continue;
                }
                takeLoginBytes(chunk, n);
                if (&server != m_server.get())
                    break; // routed: the next server's answer is read from the next round on
            }
        }
        while (!toDriver.isEmpty()) {
            const ssize_t n = ::send(driver, toDriver.data(), size_t(toDriver.size()), MSG_NOSIGNAL);
            if (n < 0) {
                if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)
                    break;
                return;
            }
            toDriver.consume(n);
        }
        if (serverEnded && toDriver.isEmpty())
            return;
    }
}

} // namespace db
