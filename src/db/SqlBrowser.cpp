#include "db/SqlBrowser.h"

#include "db/DeadlineSocket.h"

#include <QStringList>

#include <atomic>
#include <cerrno>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace db {

namespace {

constexpr quint16 kBrowserPort = 1434;
std::atomic<quint16> browserPort{kBrowserPort};
constexpr char kInstanceRequest = 0x04; // CLNT_UCAST_INST: one instance of one host
constexpr char kResponse = 0x05;        // SVR_RESP

} // namespace

void setBrowserPort(quint16 port)
{
    browserPort = port == 0 ? kBrowserPort : port;
}

std::optional<int> instancePortFromResponse(const QByteArray &response, const QString &instance)
{
    if (response.size() < 3 || response[0] != kResponse)
        return std::nullopt;
    const int length = uchar(response[1]) | (uchar(response[2]) << 8);
    const QString text = QString::fromLocal8Bit(response.mid(3, length));
    // Instances are separated by ";;"; within one, names and values alternate.
    for (const QString &block : text.split(QStringLiteral(";;"), Qt::SkipEmptyParts)) {
        const QStringList fields = block.split(QLatin1Char(';'));
        QString name;
        std::optional<int> port;
        for (qsizetype i = 0; i + 1 < fields.size(); i += 2) {
            if (fields[i].compare(QLatin1String("InstanceName"), Qt::CaseInsensitive) == 0)
                name = fields[i + 1];
            else if (fields[i].compare(QLatin1String("tcp"), Qt::CaseInsensitive) == 0) {
                bool ok = false;
                const int value = fields[i + 1].toInt(&ok);
                if (ok && value > 0 && value < 65536)
                    port = value;
            }
        }
        if (port && name.compare(instance, Qt::CaseInsensitive) == 0)
            return port;
    }
    return std::nullopt;
}

int instancePort(const QString &host, const QString &instance, QDeadlineTimer deadline)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo *addresses = nullptr;
    if (::getaddrinfo(host.toLocal8Bit().constData(), QByteArray::number(browserPort.load()).constData(),
                      &hints, &addresses) != 0)
        throw SocketFailure(SocketFailure::Kind::Unreachable, "the server name does not resolve");
    const QByteArray request = kInstanceRequest + instance.toLocal8Bit() + '\0';
    int fd = -1;
    for (const addrinfo *a = addresses; a && fd < 0; a = a->ai_next) {
        fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
        if (fd >= 0 && ::connect(fd, a->ai_addr, a->ai_addrlen) != 0) {
            ::close(fd);
            fd = -1;
        }
    }
    ::freeaddrinfo(addresses);
    if (fd < 0)
        throw SocketFailure(SocketFailure::Kind::Unreachable, "the server's browser cannot be reached");

    std::optional<int> port;
    bool timedOut = false;
    if (::send(fd, request.constData(), size_t(request.size()), 0) == request.size()) {
        pollfd descriptor{fd, POLLIN, 0};
        int ready;
        do {
            ready = ::poll(&descriptor, 1,
                           deadline.isForever() ? -1 : int(qMax<qint64>(0, deadline.remainingTime())));
        } while (ready < 0 && errno == EINTR);
        timedOut = ready == 0;
        if (ready > 0) {
            QByteArray response(65535, Qt::Uninitialized);
            const ssize_t n = ::recv(fd, response.data(), size_t(response.size()), 0);
            if (n > 0)
                port = instancePortFromResponse(response.left(n), instance);
        }
    }
    ::close(fd);
    if (port)
        return *port;
    throw SocketFailure(timedOut ? SocketFailure::Kind::TimedOut : SocketFailure::Kind::Unreachable,
                        "the server's browser names no TCP port for the instance");
}

} // namespace db
