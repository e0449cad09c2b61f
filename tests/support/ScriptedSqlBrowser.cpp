#include "support/ScriptedSqlBrowser.h"

#include "db/SqlBrowser.h"

#include <QHash>

#include <arpa/inet.h>
#include <cerrno>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace testsupport {

struct ScriptedSqlBrowser::Private
{
    int socket = -1;
    int stop = -1;
    mutable std::mutex mutex;
    QHash<QString, quint16> instances; // by upper-case name
    int requests = 0;
    std::thread thread;

    void run()
    {
        for (;;) {
            pollfd watched[2] = {{socket, POLLIN, 0}, {stop, POLLIN, 0}};
            if (::poll(watched, 2, -1) < 0 && errno != EINTR)
                return;
            if (watched[1].revents & POLLIN)
                return;
            if (!(watched[0].revents & POLLIN))
                continue;
            char request[1024];
            sockaddr_in from{};
            socklen_t fromLength = sizeof from;
            const ssize_t n = ::recvfrom(socket, request, sizeof request, 0,
                                         reinterpret_cast<sockaddr *>(&from), &fromLength);
            // CLNT_UCAST_INST: 0x04, then the instance name ending in a zero byte.
            if (n < 2 || request[0] != 0x04)
                continue;
            const QString name =
                QString::fromLatin1(request + 1, qstrnlen(request + 1, size_t(n - 1))).toUpper();
            quint16 port = 0;
            {
                std::lock_guard lock(mutex);
                ++requests;
                port = instances.value(name);
            }
            if (port == 0)
                continue; // a browser stays silent about instances it does not have
            const QByteArray text =
                QStringLiteral("ServerName;TESTHOST;InstanceName;%1;IsClustered;No;Version;16.0.1000.6;"
                               "tcp;%2;;")
                    .arg(name)
                    .arg(port)
                    .toLatin1();
            QByteArray answer;
            answer.append(char(0x05));
            answer.append(char(text.size() & 0xFF));
            answer.append(char(text.size() >> 8));
            answer.append(text);
            ::sendto(socket, answer.constData(), size_t(answer.size()), 0,
                     reinterpret_cast<sockaddr *>(&from), fromLength);
        }
    }
};

ScriptedSqlBrowser::ScriptedSqlBrowser() : d(std::make_unique<Private>())
{
    d->stop = ::eventfd(0, EFD_CLOEXEC);
    d->socket = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (d->stop < 0 || d->socket < 0 ||
        ::bind(d->socket, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 ||
        ::getsockname(d->socket, reinterpret_cast<sockaddr *>(&address), &length) != 0)
        qFatal("scripted SQL Server Browser: cannot listen on 127.0.0.1");
    db::setBrowserPort(ntohs(address.sin_port));
    d->thread = std::thread([this] { d->run(); });
}

ScriptedSqlBrowser::~ScriptedSqlBrowser()
{
    db::setBrowserPort(0);
    const quint64 one = 1;
    if (::write(d->stop, &one, sizeof one) != sizeof one)
        qWarning("scripted SQL Server Browser: cannot signal the stop");
    d->thread.join();
    ::close(d->socket);
    ::close(d->stop);
}

void ScriptedSqlBrowser::addInstance(const QString &name, quint16 tcpPort)
{
    std::lock_guard lock(d->mutex);
    d->instances.insert(name.toUpper(), tcpPort);
}

int ScriptedSqlBrowser::requests() const
{
    std::lock_guard lock(d->mutex);
    return d->requests;
}

} // namespace testsupport
