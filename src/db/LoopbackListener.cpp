#include "db/LoopbackListener.h"

#include "db/DatabaseError.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace db {

namespace {

// An address as /proc/net/tcp writes it: the IPv4 address as the host stores it, then the port,
// both in hexadecimal ("0100007F:1F90").
QByteArray procAddress(const sockaddr_in &address)
{
    return QByteArray::number(quint32(address.sin_addr.s_addr), 16).rightJustified(8, '0').toUpper() + ':' +
           QByteArray::number(ntohs(address.sin_port), 16).rightJustified(4, '0').toUpper();
}

// The inode of the TCP socket with these local and remote addresses; empty when there is none.
QByteArray socketInode(const QByteArray &local, const QByteArray &remote)
{
    QFile table(QStringLiteral("/proc/self/net/tcp"));
    if (!table.open(QIODevice::ReadOnly))
        return {};
    table.readLine(); // the column titles
    while (!table.atEnd()) {
        const QList<QByteArray> fields = table.readLine().simplified().split(' ');
        // sl local_address rem_address st tx:rx tr:when retrnsmt uid timeout inode …
        if (fields.size() > 9 && fields[1] == local && fields[2] == remote)
            return fields[9];
    }
    return {};
}

} // namespace

LoopbackListener::LoopbackListener()
{
    m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (m_listener < 0 || ::bind(m_listener, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 ||
        ::listen(m_listener, 4) != 0 ||
        ::getsockname(m_listener, reinterpret_cast<sockaddr *>(&address), &length) != 0) {
        if (m_listener >= 0)
            ::close(m_listener);
        throw ConnectionError(QStringLiteral("Unable to connect: no local socket for the encrypted channel"), // untranslated: the driver's wording
                              QStringLiteral("08001"));
    }
    m_port = ntohs(address.sin_port);
}

LoopbackListener::~LoopbackListener()
{
    if (m_listener >= 0)
        ::close(m_listener);
}

int LoopbackListener::acceptOwn(QDeadlineTimer deadline, int wakeDescriptor)
{
    while (m_listener >= 0) {
        pollfd watched[2] = {{m_listener, POLLIN, 0}, {wakeDescriptor, POLLIN, 0}};
        const int wait = deadline.isForever() ? -1 : int(qMax<qint64>(0, deadline.remainingTime()));
        const int ready = ::poll(watched, 2, wait);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0 || (watched[1].revents & POLLIN))
            return -1;
        const int connection = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (connection < 0)
            continue;
        if (!peerIsThisProcess(connection)) {
            ::close(connection);
            continue;
        }
        const int one = 1;
        ::setsockopt(connection, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        ::close(m_listener);
        m_listener = -1;
        return connection;
    }
    return -1;
}

bool LoopbackListener::peerIsThisProcess(int descriptor)
{
    sockaddr_in ours{};
    sockaddr_in peer{};
    socklen_t oursLength = sizeof ours;
    socklen_t peerLength = sizeof peer;
    if (::getsockname(descriptor, reinterpret_cast<sockaddr *>(&ours), &oursLength) != 0 ||
        ::getpeername(descriptor, reinterpret_cast<sockaddr *>(&peer), &peerLength) != 0 ||
        ours.sin_family != AF_INET || peer.sin_family != AF_INET)
        return false;
    // The peer's socket is the one whose local address is our peer and whose remote is us.
    const QByteArray inode = socketInode(procAddress(peer), procAddress(ours));
    if (inode.isEmpty() || inode == "0")
        return false;
    const QByteArray link = "socket:[" + inode + ']';
    const QString folder = QStringLiteral("/proc/self/fd");
    const QStringList entries =
        QDir(folder).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System);
    for (const QString &entry : entries) {
        char target[64];
        const QByteArray path = QFile::encodeName(folder + QLatin1Char('/') + entry);
        const ssize_t n = ::readlink(path.constData(), target, sizeof target);
        if (n > 0 && QByteArray(target, int(n)) == link)
            return true;
    }
    return false;
}

} // namespace db
