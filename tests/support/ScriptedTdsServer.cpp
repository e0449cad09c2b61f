#include "support/ScriptedTdsServer.h"

#include "support/TdsServerState.h"
#include "support/TdsSession.h"
#include "support/TdsSqlScanner.h"

#include "db/DatabaseError.h"
#include "db/FreeTdsConfiguration.h"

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

// The programs prepare the driver's configuration in main(), before any thread starts, and a
// login fails without it; a test that logs in does the same before its main.
[[maybe_unused]] const bool freeTdsPrepared = [] {
    try {
        db::FreeTdsConfiguration::prepare();
        return true;
    } catch (const db::ConnectionError &) {
        return false; // every login then says why
    }
}();

} // namespace

struct ScriptedTdsServer::Private
{
    tds::TdsServerState state;
    int listenFd = -1;
    quint16 port = 0;
    std::thread acceptor;
    std::mutex sessionsMutex;
    std::vector<std::thread> sessions;
    std::vector<int> sessionFds;

    void acceptLoop();
};

void ScriptedTdsServer::Private::acceptLoop()
{
    for (;;) {
        pollfd fds[2] = {{listenFd, POLLIN, 0}, {state.stopFd, POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        if (fds[1].revents & POLLIN)
            return;
        if (!(fds[0].revents & POLLIN))
            continue;
        const int fd = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        const int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, 1 /* TCP_NODELAY */, &one, sizeof one);
        std::lock_guard lock(sessionsMutex);
        sessionFds.push_back(fd);
        sessions.emplace_back([this, fd] { tds::TdsSession(fd, state).run(); });
    }
}

ScriptedTdsServer::ScriptedTdsServer() : d(std::make_unique<Private>())
{
    d->state.stopFd = ::eventfd(0, EFD_CLOEXEC);
    d->listenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (d->state.stopFd < 0 || d->listenFd < 0)
        qFatal("scripted TDS server: cannot create a socket");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    socklen_t length = sizeof address;
    if (::bind(d->listenFd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 ||
        ::listen(d->listenFd, 64) != 0 ||
        ::getsockname(d->listenFd, reinterpret_cast<sockaddr *>(&address), &length) != 0)
        qFatal("scripted TDS server: cannot listen on 127.0.0.1");
    d->port = ntohs(address.sin_port);
    d->acceptor = std::thread([this] { d->acceptLoop(); });
}

ScriptedTdsServer::~ScriptedTdsServer()
{
    const quint64 one = 1;
    if (::write(d->state.stopFd, &one, sizeof one) != sizeof one)
        qWarning("scripted TDS server: cannot signal the stop");
    d->acceptor.join();
    {
        std::lock_guard lock(d->sessionsMutex);
        // Wakes sessions blocked in a send to a client that stopped reading.
        for (int fd : d->sessionFds)
            ::shutdown(fd, SHUT_RDWR);
    }
    for (std::thread &session : d->sessions)
        session.join();
    for (int fd : d->sessionFds)
        ::close(fd);
    ::close(d->listenFd);
    ::close(d->state.stopFd);
}

quint16 ScriptedTdsServer::port() const
{
    return d->port;
}

void ScriptedTdsServer::setLogin(const QString &user, const QString &password)
{
    std::lock_guard lock(d->state.mutex);
    d->state.user = user;
    d->state.password = password;
}

void ScriptedTdsServer::addLogin(const QString &user, const QString &password)
{
    std::lock_guard lock(d->state.mutex);
    if (user.compare(d->state.user, Qt::CaseInsensitive) == 0) {
        d->state.password = password;
        return;
    }
    auto &logins = d->state.otherLogins;
    logins.removeIf([&](const auto &login) { return login.first.compare(user, Qt::CaseInsensitive) == 0; });
    logins.append({user, password});
}

void ScriptedTdsServer::denySelect(const QString &user, const QString &objectName)
{
    QStringList parts = tds::TdsSqlScanner::nameParts(objectName);
    if (parts.size() != 3 || parts[0].isEmpty() || parts[2].isEmpty())
        qFatal("scripted TDS server: denySelect needs database.schema.name, not %s", qPrintable(objectName));
    if (parts[1].isEmpty())
        parts[1] = QStringLiteral("dbo");
    std::lock_guard lock(d->state.mutex);
    d->state.deniedSelects[user.toLower()].append(parts);
}

void ScriptedTdsServer::setDatabases(const QStringList &databases)
{
    std::lock_guard lock(d->state.mutex);
    d->state.databases = databases;
}

void ScriptedTdsServer::setCyrillicCollation(bool cyrillic)
{
    std::lock_guard lock(d->state.mutex);
    d->state.collation = cyrillic ? tds::cyrillicCollation() : tds::latinCollation();
}

void ScriptedTdsServer::setSilent(bool silent)
{
    std::lock_guard lock(d->state.mutex);
    d->state.silent = silent;
}

void ScriptedTdsServer::setLoginDelay(int milliseconds)
{
    std::lock_guard lock(d->state.mutex);
    d->state.loginDelayMs = milliseconds;
}

void ScriptedTdsServer::setCaseSensitiveCatalog(bool caseSensitive)
{
    std::lock_guard lock(d->state.mutex);
    d->state.caseSensitiveCatalog = caseSensitive;
}

void ScriptedTdsServer::setEncryption(TdsEncryption encryption, const QList<TlsIdentity> &certificates)
{
    if (encryption != TdsEncryption::NotSupported && certificates.isEmpty())
        qFatal("scripted TDS server: TLS needs a certificate");
    std::lock_guard lock(d->state.mutex);
    d->state.encryption = encryption;
    d->state.certificates = certificates;
}

void ScriptedTdsServer::setAnswerEncryptOffToOn(bool answerOff)
{
    std::lock_guard lock(d->state.mutex);
    d->state.answerEncryptOffToOn = answerOff;
}

void ScriptedTdsServer::setRouting(const QString &server, quint16 port)
{
    std::lock_guard lock(d->state.mutex);
    d->state.routeServer = server;
    d->state.routePort = port;
}

void ScriptedTdsServer::answer(const QRegularExpression &sqlPattern, const TdsReply &reply)
{
    std::lock_guard lock(d->state.mutex);
    d->state.rules.append({sqlPattern, QString(), reply, {}});
}

void ScriptedTdsServer::answer(const QRegularExpression &sqlPattern, const TdsResponder &responder)
{
    std::lock_guard lock(d->state.mutex);
    d->state.rules.append({sqlPattern, QString(), TdsReply(), responder});
}

void ScriptedTdsServer::answer(const QString &sqlContains, const TdsReply &reply)
{
    std::lock_guard lock(d->state.mutex);
    d->state.rules.append({QRegularExpression(), sqlContains, reply, {}});
}

void ScriptedTdsServer::clearAnswers()
{
    std::lock_guard lock(d->state.mutex);
    d->state.rules.clear();
}

QList<TdsRequest> ScriptedTdsServer::requests() const
{
    std::lock_guard lock(d->state.mutex);
    return d->state.requests;
}

void ScriptedTdsServer::clearRequests()
{
    std::lock_guard lock(d->state.mutex);
    d->state.requests.clear();
}

int ScriptedTdsServer::loginCount() const
{
    std::lock_guard lock(d->state.mutex);
    return d->state.connections;
}

int ScriptedTdsServer::attentionCount() const
{
    std::lock_guard lock(d->state.mutex);
    return d->state.attentions;
}

QList<TdsConnectionRecord> ScriptedTdsServer::connections() const
{
    std::lock_guard lock(d->state.mutex);
    return d->state.connectionRecords;
}

int ScriptedTdsServer::openConnections() const
{
    std::lock_guard lock(d->state.mutex);
    int open = 0;
    for (const TdsConnectionRecord &record : d->state.connectionRecords)
        open += !record.user.isEmpty() && !record.closed;
    return open;
}

namespace {

// OLE DB form: a value holding ; or " or surrounding blanks goes in double quotes, inner quotes doubled.
QString oledbValue(const QString &value)
{
    if (value.contains(QLatin1Char(';')) || value.contains(QLatin1Char('"')) || value.trimmed() != value)
        return QLatin1Char('"') + QString(value).replace(QStringLiteral("\""), QStringLiteral("\"\"")) +
               QLatin1Char('"');
    return value;
}

// ODBC form: a value holding ; { } = or blanks goes in braces. FreeTDS 1.3 reads a braced value up to the
// closing brace that ends the attribute and takes a doubled "}}" literally, so braces are not doubled.
QString odbcValue(const QString &value)
{
    static const QString special = QStringLiteral(";{}= ");
    for (const QChar c : value) {
        if (special.contains(c))
            return QLatin1Char('{') + value + QLatin1Char('}');
    }
    return value;
}

} // namespace

QString ScriptedTdsServer::oledbConnectionString(const QString &database) const
{
    QString user;
    {
        std::lock_guard lock(d->state.mutex);
        user = d->state.user;
    }
    return oledbConnectionStringFor(user, database);
}

QString ScriptedTdsServer::oledbConnectionStringFor(const QString &user, const QString &database) const
{
    const QString password = d->state.passwordOf(user);
    std::lock_guard lock(d->state.mutex);
    QString text = QStringLiteral("Provider=SQLOLEDB.1;Password=%1;Persist Security Info=True;User ID=%2;")
                       .arg(oledbValue(password), oledbValue(user));
    if (!database.isEmpty())
        text += QStringLiteral("Initial Catalog=%1;").arg(oledbValue(database));
    text += QStringLiteral("Data Source=127.0.0.1,%1").arg(d->port);
    if (d->state.encryption == TdsEncryption::NotSupported)
        text += QStringLiteral(";Use Encryption for Data=False");
    return text;
}

QString ScriptedTdsServer::odbcConnectionString(const QString &database) const
{
    std::lock_guard lock(d->state.mutex);
    QString text = QStringLiteral("DRIVER={FreeTDS};SERVER=127.0.0.1;PORT=%1;UID=%2;PWD=%3;")
                       .arg(d->port)
                       .arg(odbcValue(d->state.user), odbcValue(d->state.password));
    if (!database.isEmpty())
        text += QStringLiteral("DATABASE=%1;").arg(odbcValue(database));
    text += QStringLiteral("TDS_Version=7.4;ClientCharset=UTF-8");
    return text;
}

} // namespace testsupport
