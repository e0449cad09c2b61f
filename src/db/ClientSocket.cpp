#include "db/ClientSocket.h"

#include <QDir>

#include <cstring>
#include <netinet/in.h>
#include <sys/stat.h>
#include <unistd.h>

namespace db {

namespace {

bool addresses(int descriptor, sockaddr_storage &local, sockaddr_storage &peer)
{
    socklen_t localSize = sizeof local;
    socklen_t peerSize = sizeof peer;
    if (::getsockname(descriptor, reinterpret_cast<sockaddr *>(&local), &localSize) != 0 ||
        ::getpeername(descriptor, reinterpret_cast<sockaddr *>(&peer), &peerSize) != 0)
        return false;
    return local.ss_family == AF_INET || local.ss_family == AF_INET6;
}

int portOf(const sockaddr_storage &address)
{
    if (address.ss_family == AF_INET)
        return ntohs(reinterpret_cast<const sockaddr_in &>(address).sin_port);
    if (address.ss_family == AF_INET6)
        return ntohs(reinterpret_cast<const sockaddr_in6 &>(address).sin6_port);
    return 0;
}

bool sameAddress(const sockaddr_storage &a, const sockaddr_storage &b)
{
    if (a.ss_family != b.ss_family)
        return false;
    const size_t size = a.ss_family == AF_INET ? sizeof(sockaddr_in) : sizeof(sockaddr_in6);
    return std::memcmp(&a, &b, size) == 0;
}

} // namespace

QList<int> ClientSocket::connectedDescriptors()
{
    QList<int> found;
    const QStringList entries = QDir(QStringLiteral("/proc/self/fd"))
                                    .entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System);
    for (const QString &entry : entries) {
        bool number = false;
        const int descriptor = entry.toInt(&number);
        struct stat info
        {
        };
        if (!number || ::fstat(descriptor, &info) != 0 || !S_ISSOCK(info.st_mode))
            continue;
        sockaddr_storage local{};
        sockaddr_storage peer{};
        if (addresses(descriptor, local, peer))
            found.append(descriptor);
    }
    return found;
}

std::optional<ClientSocket> ClientSocket::findNew(const QList<int> &before, int port)
{
    std::optional<ClientSocket> result;
    for (const int descriptor : connectedDescriptors()) {
        if (before.contains(descriptor))
            continue;
        ClientSocket socket;
        socket.m_descriptor = descriptor;
        if (!addresses(descriptor, socket.m_local, socket.m_peer) || portOf(socket.m_peer) != port)
            continue;
        if (result)
            return std::nullopt; // not told apart
        result = socket;
    }
    return result;
}

int ClientSocket::localPort() const
{
    return portOf(m_local);
}

bool ClientSocket::stillTheSame() const
{
    sockaddr_storage local{};
    sockaddr_storage peer{};
    return addresses(m_descriptor, local, peer) && sameAddress(local, m_local) && sameAddress(peer, m_peer);
}

bool ClientSocket::shutDown() const
{
    return stillTheSame() && ::shutdown(m_descriptor, SHUT_RDWR) == 0;
}

} // namespace db
