#include "db/Connection.h"

#include "app/Translation.h"
#include "db/DatabaseError.h"
#include "db/DeadlineSocket.h"
#include "db/FreeTdsConfiguration.h"
#include "db/OdbcHandle.h"
#include "db/OledbConnectionString.h"
#include "db/Query.h"
#include "db/ServerLink.h"
#include "db/SqlBrowser.h"
#include "db/SqlText.h"
#include "db/TdsRelay.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace db {

namespace {

constexpr int defaultLoginTimeout = 15;

const char *const driverLibraries[] = {
    "/usr/lib/x86_64-linux-gnu/odbc/libtdsodbc.so",
    "/usr/lib/aarch64-linux-gnu/odbc/libtdsodbc.so",
    "/usr/lib/odbc/libtdsodbc.so",
    "/usr/lib64/libtdsodbc.so",
    "/usr/local/lib/libtdsodbc.so",
};

// Where the program tried to connect, as the driver's messages of a failed connection lack it.
QString whereText(const ServerAddress &address)
{
    return address.instance.isEmpty() ? QStringLiteral(" (server %1, port %2)")
                                            .arg(address.host)
                                            .arg(address.port > 0 ? address.port : 1433)
                                      : QStringLiteral(" (server %1)").arg(address.displayText());
}

// Adds where the program tried to connect to the driver's "server unavailable" message, which
// names neither host nor port.
QString withServerAddress(const QString &message, const ServerAddress &address)
{
    if (address.host.isEmpty())
        return message;
    QStringList lines = message.split(QLatin1Char('\n'));
    bool added = false;
    for (QString &line : lines) {
        if (line.contains(QLatin1String("unavailable or does not exist"), Qt::CaseInsensitive) ||
            line.contains(QLatin1String("Unable to connect:"), Qt::CaseInsensitive)) {
            line += whereText(address);
            added = true;
        }
    }
    if (!added)
        lines.append(app::Translate(QStringLiteral("Сервер: %1")).arg(address.displayText()));
    return lines.join(QLatin1Char('\n'));
}

// The channel's own failures, worded as the driver words its network failures (the window tells
// the user what to do by those words) and naming the server.
[[noreturn]] void raiseChannelFailure(const SocketFailure &failure, const ServerAddress &address)
{
    const QString what = QString::fromUtf8(failure.what());
    switch (failure.kind()) {
    case SocketFailure::Kind::TimedOut:
        throw ConnectionError(
            app::Translate(QStringLiteral("Сервер %1 не ответил за время, отведённое на вход"))
                .arg(address.displayText()),
            QStringLiteral("HYT00"));
    case SocketFailure::Kind::Unreachable:
        throw ConnectionError(QStringLiteral("Unable to connect: %1").arg(what) + whereText(address), // untranslated: the driver's wording, which the window recognises
                              QStringLiteral("08001"));
    case SocketFailure::Kind::Closed:
        break;
    }
    throw ConnectionError(QStringLiteral("Read from the server failed: %1").arg(what) + whereText(address), // untranslated: as above
                          QStringLiteral("08S01"));
}

// A server a routing answer names, set up and checked as the first one. A certificate trusted by
// its fingerprint was trusted for the server the user named, not for this one.
std::unique_ptr<ServerLink> openRoute(const ServerRoute &route, LinkSecurity security,
                                      QDeadlineTimer deadline)
{
    LinkTarget target;
    const qsizetype slash = route.host.indexOf(QLatin1Char('\\'));
    target.host = slash < 0 ? route.host : route.host.left(slash);
    target.instance = slash < 0 ? QString() : route.host.mid(slash + 1);
    target.port = route.port;
    target.display = target.host + QLatin1Char(':') + QString::number(route.port);
    security.tls.trustedFingerprint.clear();
    return ServerLink::open(target, security, deadline);
}

// Connects to the server, sets up and checks its security, and starts the relay the driver will
// log in through.
std::unique_ptr<TdsRelay> openChannel(const ServerAddress &address, const LinkSecurity &security,
                                      QDeadlineTimer deadline)
{
    try {
        LinkTarget target;
        target.host = address.host;
        target.instance = address.instance;
        target.display = address.displayText();
        target.port = !address.instance.isEmpty() ? instancePort(address.host, address.instance, deadline)
                      : address.port > 0          ? address.port
                                                  : 1433;
        std::unique_ptr<ServerLink> link = ServerLink::open(target, security, deadline);
        // The server name of the login, as drivers send it: the host, with the instance.
        const QString name =
            address.instance.isEmpty() ? address.host : address.host + QLatin1Char('\\') + address.instance;
        return std::make_unique<TdsRelay>(
            std::move(link), name,
            [security, deadline](const ServerRoute &route) { return openRoute(route, security, deadline); },
            deadline);
    } catch (const SocketFailure &failure) {
        raiseChannelFailure(failure, address);
    }
}

} // namespace

struct Connection::Private
{
    ~Private()
    {
        {
            const std::lock_guard lock(stateMutex);
            stopCanceller = true;
        }
        cancelWanted.notify_all();
        if (canceller.joinable())
            canceller.join();
    }

    QString connectionString;
    QString pendingDatabase;
    int loginTimeout = -1; // -1: the string's "Connect Timeout" or the default
    TlsOptions tls;
    OdbcHandle environment;
    OdbcHandle connection;

    // The running statements and the requests for the canceller thread, guarded by stateMutex.
    // callMutex is held while the driver's cancel runs (taken before stateMutex), so a statement
    // is freed only after the cancel of it has returned.
    std::mutex stateMutex;
    std::mutex callMutex;
    std::condition_variable cancelWanted;
    std::atomic<bool> cancelled{false};
    std::vector<SQLHSTMT> running;
    std::vector<SQLHSTMT> cancelOne; // statements Query::cancel asked for
    bool cancelAll = false;
    bool stopCanceller = false;
    std::thread canceller;

    // The channel while open; shared with dropLink on another thread.
    std::mutex linkMutex;
    std::shared_ptr<TdsRelay> relay;

    // With stateMutex held.
    void wakeCanceller()
    {
        if (!canceller.joinable())
            canceller = std::thread([this] { cancelLoop(); });
        cancelWanted.notify_one();
    }

    void cancelLoop()
    {
        std::unique_lock lock(stateMutex);
        for (;;) {
            cancelWanted.wait(lock, [this] { return stopCanceller || cancelAll || !cancelOne.empty(); });
            if (stopCanceller)
                return;
            lock.unlock();
            {
                const std::lock_guard call(callMutex);
                std::vector<SQLHSTMT> targets;
                {
                    const std::lock_guard state(stateMutex);
                    if (std::exchange(cancelAll, false)) {
                        targets = running;
                    } else {
                        for (SQLHSTMT statement : cancelOne) {
                            if (std::find(running.cbegin(), running.cend(), statement) != running.cend())
                                targets.push_back(statement);
                        }
                    }
                    cancelOne.clear();
                }
                // The driver sends the attention on the statement's socket; when the statement is
                // idle at that moment it also reads the rest of the answer here.
                for (SQLHSTMT statement : targets)
                    SQLCancel(statement);
            }
            lock.lock();
        }
    }
};

Connection::Connection() : d(std::make_unique<Private>()) {}

Connection::Connection(const QString &oledbConnectionString) : Connection()
{
    d->connectionString = oledbConnectionString;
}

Connection::~Connection()
{
    close();
}

void Connection::swap(Connection &other) noexcept
{
    d.swap(other.d);
}

void Connection::setConnectionString(const QString &oledbConnectionString)
{
    d->connectionString = oledbConnectionString;
    d->pendingDatabase.clear();
}

QString Connection::connectionString() const
{
    return d->connectionString;
}

QString Connection::odbcDriver()
{
    for (const char *path : driverLibraries) {
        const QString library = QString::fromLatin1(path);
        if (QFile::exists(library))
            return library;
    }
    return QStringLiteral("FreeTDS");
}

void Connection::open()
{
    if (isOpen())
        return;
    const OledbConnectionString parsed(d->connectionString);
    const ServerAddress address = parsed.server();
    if (address.host.isEmpty())
        throw ConnectionError(
            app::Translate(QStringLiteral("В строке подключения не указан сервер (Data Source)")));
    int timeout = d->loginTimeout;
    if (timeout < 0)
        timeout = parsed.connectTimeout() > 0 ? parsed.connectTimeout() : defaultLoginTimeout;
    const QDeadlineTimer deadline =
        timeout > 0 ? QDeadlineTimer(std::chrono::seconds(timeout)) : QDeadlineTimer(QDeadlineTimer::Forever);

    LinkSecurity security;
    security.mode = parsed.encryptionMode(d->tls);
    security.strict = parsed.strictEncryption(d->tls);
    security.tls = d->tls;
    const std::shared_ptr<TdsRelay> relay = openChannel(address, security, deadline);

    DriverTarget target;
    // Without it the session is anonymous in the server's session lists and traces.
    target.application = QCoreApplication::applicationName();
    const std::unique_ptr<FreeTdsConfiguration::Section> section =
        FreeTdsConfiguration::addChannel(relay->localPort());
    target.configSection = section->name();
    if (parsed.integratedSecurity())
        target.serverSpn = QStringLiteral("MSSQLSvc/%1:%2")
                               .arg(address.host)
                               .arg(address.instance.isEmpty() && address.port > 0 ? address.port : 1433);
    const QString odbc = parsed.toOdbc(odbcDriver(), target, d->pendingDatabase);

    OdbcHandle environment(SQL_HANDLE_ENV, SQL_NULL_HANDLE);
    environment.check(SQLSetEnvAttr(environment.get(), SQL_ATTR_ODBC_VERSION,
                                    reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0),
                      "SQLSetEnvAttr");
    OdbcHandle connection(SQL_HANDLE_DBC, environment.get());
    // What setting up the channel left of the time-out (a second at least, as 0 means no limit).
    const qint64 driverTimeout =
        deadline.isForever() ? 0 : qMax<qint64>(1, (deadline.remainingTime() + 999) / 1000);
    connection.check(SQLSetConnectAttrW(connection.get(), SQL_ATTR_LOGIN_TIMEOUT,
                                        reinterpret_cast<SQLPOINTER>(SQLULEN(driverTimeout)), 0),
                     "SQLSetConnectAttr");

    SQLWCHAR completed[1024];
    SQLSMALLINT completedLength = 0;
    const SQLRETURN rc = SQLDriverConnectW(
        connection.get(), nullptr, const_cast<SQLWCHAR *>(sqlText(odbc)), SQLSMALLINT(odbc.size()), completed,
        SQLSMALLINT(std::size(completed)), &completedLength, SQL_DRIVER_NOPROMPT);
    if (!SQL_SUCCEEDED(rc)) {
        // The relay's reason comes first: the driver only saw its connection end.
        if (const std::exception_ptr failure = relay->failure()) {
            try {
                std::rethrow_exception(failure);
            } catch (const SocketFailure &socketFailure) {
                raiseChannelFailure(socketFailure, address);
            }
        }
        const QList<DiagnosticRecord> records = connection.diagnostics();
        const auto error = makeDatabaseError(records);
        QString message = error ? error->message() : QStringLiteral("Unable to connect to data source");
        message = withServerAddress(message, address);
        if (parsed.integratedSecurity())
            message += QLatin1Char('\n') +
                       app::Translate(QStringLiteral(
                           "Проверка подлинности Windows идёт через Kerberos: нужен билет для службы сервера (kinit), либо войдите как пользователь SQL Server."));
        // every failure to log in is a connection failure, whatever state the driver gave
        throw ConnectionError(message, error ? error->sqlState() : QStringLiteral("08001"),
                              error ? error->nativeError() : 0);
    }
    d->environment = std::move(environment);
    d->connection = std::move(connection);
    d->pendingDatabase.clear();
    const std::lock_guard lock(d->linkMutex);
    d->relay = relay;
}

void Connection::close()
{
    d->connection.reset();
    d->environment.reset();
    std::shared_ptr<TdsRelay> relay;
    {
        const std::lock_guard lock(d->linkMutex);
        relay.swap(d->relay);
    }
    // The driver has closed its end: the relay's thread ends, and is waited for here.
    relay.reset();
}

bool Connection::isOpen() const
{
    return bool(d->connection);
}

bool Connection::linkLost() const
{
    if (!isOpen())
        return false;
    SQLUINTEGER dead = SQL_CD_FALSE;
    const SQLRETURN rc = SQLGetConnectAttrW(d->connection.get(), SQL_ATTR_CONNECTION_DEAD, &dead, 0, nullptr);
    return SQL_SUCCEEDED(rc) && dead == SQL_CD_TRUE;
}

QString Connection::currentDatabase() const
{
    if (!isOpen()) {
        if (!d->pendingDatabase.isEmpty())
            return d->pendingDatabase;
        try {
            return OledbConnectionString(d->connectionString).database();
        } catch (const DatabaseError &) {
            return {};
        }
    }
    std::vector<SQLWCHAR> buffer(1024);
    SQLINTEGER length = 0;
    SQLRETURN rc = SQLGetConnectAttrW(d->connection.get(), SQL_ATTR_CURRENT_CATALOG, buffer.data(),
                                      SQLINTEGER(buffer.size() * sizeof(SQLWCHAR)), &length);
    if (rc == SQL_SUCCESS_WITH_INFO && size_t(length) >= buffer.size() * sizeof(SQLWCHAR)) {
        buffer.resize(size_t(length) / sizeof(SQLWCHAR) + 1);
        rc = SQLGetConnectAttrW(d->connection.get(), SQL_ATTR_CURRENT_CATALOG, buffer.data(),
                                SQLINTEGER(buffer.size() * sizeof(SQLWCHAR)), &length);
    }
    d->connection.check(rc, "SQLGetConnectAttr");
    return QString::fromUtf16(reinterpret_cast<const char16_t *>(buffer.data()),
                              qsizetype(length) / qsizetype(sizeof(SQLWCHAR)));
}

void Connection::setCurrentDatabase(const QString &name)
{
    if (!isOpen()) {
        d->pendingDatabase = name;
        return;
    }
    // sent as a plain batch: a USE inside a parameterised request would not persist
    Query use(*this);
    use.setSql({QStringLiteral("USE ") + sqlIdentifier(name)});
    use.execute();
}

void Connection::setTlsOptions(const TlsOptions &options)
{
    d->tls = options;
}

TlsOptions Connection::tlsOptions() const
{
    return d->tls;
}

void Connection::setLoginTimeout(int seconds)
{
    d->loginTimeout = std::max(0, seconds);
}

int Connection::loginTimeout() const
{
    return d->loginTimeout < 0 ? defaultLoginTimeout : d->loginTimeout;
}

void *Connection::odbcHandle() const
{
    return d->connection.get();
}

void Connection::cancel()
{
    const std::lock_guard lock(d->stateMutex);
    d->cancelled = true;
    if (d->running.empty())
        return;
    d->cancelAll = true;
    d->wakeCanceller();
}

void Connection::cancelStatement(void *statement)
{
    const std::lock_guard lock(d->stateMutex);
    d->cancelOne.push_back(static_cast<SQLHSTMT>(statement));
    d->wakeCanceller();
}

bool Connection::dropLink()
{
    std::shared_ptr<TdsRelay> relay;
    {
        const std::lock_guard lock(d->linkMutex);
        relay = d->relay;
    }
    if (!relay)
        return false;
    relay->drop();
    return true;
}

void Connection::clearCancel()
{
    d->cancelled = false;
}

bool Connection::cancelRequested() const
{
    return d->cancelled;
}

void Connection::beginStatement(void *statement)
{
    // Checked under the lock that cancel() takes: a cancel either comes before and is seen here,
    // or after and finds the statement registered.
    const std::lock_guard lock(d->stateMutex);
    if (d->cancelled)
        throw CancelledError(QStringLiteral("Operation cancelled"), QStringLiteral("HY008"));
    d->running.push_back(static_cast<SQLHSTMT>(statement));
}

void Connection::endStatement(void *statement)
{
    const std::lock_guard call(d->callMutex);
    const std::lock_guard lock(d->stateMutex);
    std::erase(d->running, static_cast<SQLHSTMT>(statement));
    std::erase(d->cancelOne, static_cast<SQLHSTMT>(statement));
}

} // namespace db
