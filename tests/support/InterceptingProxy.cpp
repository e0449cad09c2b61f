#include "support/InterceptingProxy.h"

#include <arpa/inet.h>
#include <cerrno>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace testsupport {

namespace {

constexpr int kHeader = 8;
constexpr quint8 kPreLogin = 0x12;

int connectTo(quint16 port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    if (::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool sendAll(int fd, const QByteArray &bytes)
{
    for (qsizetype at = 0; at < bytes.size();) {
        const ssize_t n = ::send(fd, bytes.constData() + at, size_t(bytes.size() - at), MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        at += n;
    }
    return true;
}

// The client's ENCRYPTION option set from ON to OFF in a one-packet PRELOGIN message; false when
// there was nothing to rewrite.
bool downgrade(QByteArray &packet)
{
    const QByteArray payload = packet.mid(kHeader);
    for (qsizetype at = 0; at + 5 <= payload.size() && quint8(payload[at]) != 0xFF; at += 5) {
        const int offset = (uchar(payload[at + 1]) << 8) | uchar(payload[at + 2]);
        if (quint8(payload[at]) == 0x01 && offset < payload.size() && payload[offset] == 0x01) {
            packet[kHeader + offset] = 0x00;
            return true;
        }
    }
    return false;
}

} // namespace

struct InterceptingProxy::Private
{
    struct Pair
    {
        int client = -1;
        int server = -1;
        bool firstSeen = false; // the client's first message went through
        QByteArray first;       // its bytes until then
        bool ended = false;
    };

    quint16 serverPort = 0;
    bool downgradeOn = false;
    int listener = -1;
    int stop = -1;
    quint16 port = 0;
    std::vector<Pair> pairs; // the proxy thread's
    mutable std::mutex mutex;
    QByteArray recorded;
    int rewrites = 0;
    std::thread thread;

    void record(const char *data, qsizetype size)
    {
        std::lock_guard lock(mutex);
        recorded.append(data, size);
    }

    void fromClient(Pair &pair, const char *data, qsizetype size)
    {
        if (pair.firstSeen) {
            record(data, size);
            sendAll(pair.server, QByteArray::fromRawData(data, size));
            return;
        }
        pair.first.append(data, size);
        if (quint8(pair.first[0]) == kPreLogin) {
            if (pair.first.size() < kHeader)
                return;
            const int length = (uchar(pair.first[2]) << 8) | uchar(pair.first[3]);
            if (pair.first.size() < length)
                return;
            if (downgradeOn && downgrade(pair.first)) {
                std::lock_guard lock(mutex);
                ++rewrites;
            }
        }
        pair.firstSeen = true;
        record(pair.first.constData(), pair.first.size());
        sendAll(pair.server, pair.first);
        pair.first.clear();
    }

    void run()
    {
        for (;;) {
            std::vector<pollfd> watched{{listener, POLLIN, 0}, {stop, POLLIN, 0}};
            std::vector<size_t> owners; // the pair of each watched connection after the first two
            for (size_t p = 0; p < pairs.size(); ++p) {
                if (pairs[p].ended)
                    continue;
                watched.push_back({pairs[p].client, POLLIN, 0});
                watched.push_back({pairs[p].server, POLLIN, 0});
                owners.push_back(p);
                owners.push_back(p);
            }
            if (::poll(watched.data(), watched.size(), -1) < 0 && errno != EINTR)
                return;
            if (watched[1].revents & POLLIN)
                return;
            if (watched[0].revents & POLLIN) {
                const int client = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
                const int server = client >= 0 ? connectTo(serverPort) : -1;
                if (server >= 0) {
                    pairs.push_back({client, server, false, {}, false});
                } else if (client >= 0) {
                    ::close(client);
                }
            }
            for (size_t i = 2; i < watched.size(); ++i) {
                if (!(watched[i].revents & (POLLIN | POLLHUP | POLLERR)))
                    continue;
                Pair &pair = pairs[owners[i - 2]];
                if (pair.ended)
                    continue;
                const bool client = (i - 2) % 2 == 0;
                char buffer[65536];
                const ssize_t n = ::recv(client ? pair.client : pair.server, buffer, sizeof buffer, 0);
                if (n <= 0) {
                    ::shutdown(pair.client, SHUT_RDWR);
                    ::shutdown(pair.server, SHUT_RDWR);
                    pair.ended = true;
                    continue;
                }
                if (client) {
                    fromClient(pair, buffer, n);
                } else {
                    record(buffer, n);
                    sendAll(pair.client, QByteArray::fromRawData(buffer, n));
                }
            }
        }
    }
};

InterceptingProxy::InterceptingProxy(quint16 serverPort, bool downgrade) : d(std::make_unique<Private>())
{
    d->serverPort = serverPort;
    d->downgradeOn = downgrade;
    d->stop = ::eventfd(0, EFD_CLOEXEC);
    d->listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (d->stop < 0 || d->listener < 0 ||
        ::bind(d->listener, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 ||
        ::listen(d->listener, 16) != 0 ||
        ::getsockname(d->listener, reinterpret_cast<sockaddr *>(&address), &length) != 0)
        qFatal("intercepting proxy: cannot listen on 127.0.0.1");
    d->port = ntohs(address.sin_port);
    d->thread = std::thread([this] { d->run(); });
}

InterceptingProxy::~InterceptingProxy()
{
    const quint64 one = 1;
    if (::write(d->stop, &one, sizeof one) != sizeof one)
        qWarning("intercepting proxy: cannot signal the stop");
    d->thread.join();
    for (const Private::Pair &pair : d->pairs) {
        ::close(pair.client);
        ::close(pair.server);
    }
    ::close(d->listener);
    ::close(d->stop);
}

quint16 InterceptingProxy::port() const
{
    return d->port;
}

int InterceptingProxy::rewrites() const
{
    std::lock_guard lock(d->mutex);
    return d->rewrites;
}

QByteArray InterceptingProxy::recorded() const
{
    std::lock_guard lock(d->mutex);
    return d->recorded;
}

bool InterceptingProxy::sawInClear(const QString &text) const
{
    const QByteArray utf16(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
    const QByteArray bytes = recorded();
    return bytes.contains(utf16) || bytes.contains(text.toUtf8());
}

} // namespace testsupport
