#include "db/Connection.h"

#include "app/Translation.h"
#include "db/CertificateError.h"
#include "db/CertificateProbe.h"
#include "db/ClientSocket.h"
#include "db/DatabaseError.h"
#include "db/DeadlineSocket.h"
#include "db/FreeTdsConfiguration.h"
#include "db/OdbcHandle.h"
#include "db/OledbConnectionString.h"
#include "db/Query.h"
#include "db/SqlBrowser.h"
#include "db/SqlText.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <optional>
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

// Adds where the program tried to connect to the driver's "server unavailable" message, which
// names neither host nor port.
QString withServerAddress(const QString &message, const ServerAddress &address)
{
    if (address.host.isEmpty())
        return message;
    QStringList lines = message.split(QLatin1Char('\n'));
    const QString where = address.instance.isEmpty()
                              ? QStringLiteral(" (server %1, port %2)")
                                    .arg(address.host)
                                    .arg(address.port > 0 ? address.port : 1433)
                              : QStringLiteral(" (server %1)").arg(address.displayText());
    bool added = false;
    for (QString &line : lines) {
        if (line.contains(QLatin1String("unavailable or does not exist"), Qt::CaseInsensitive) ||
            line.contains(QLatin1String("Unable to connect:"), Qt::CaseInsensitive)) {
            line += where;
            added = true;
        }
    }
    if (!added)
        lines.append(QStringLiteral("Server: %1").arg(address.displayText()));
    return lines.join(QLatin1Char('\n'));
}

QByteArray readAuthorities(const QString &caFile)
{
    QFile file(caFile);
    if (!file.open(QIODevice::ReadOnly))
        throw ConnectionError(
            app::Translate(QStringLiteral("Файл центров сертификации %1 не читается или пуст")).arg(caFile));
    return file.readAll();
}

// The driver's configuration for a connection that must verify its server. The program asks the
// server for its certificate first, because the driver reports neither why it refused one nor
// which one it saw, and cannot accept a certificate by its fingerprint: a certificate that fails
// ends the login here, before the driver sends anything. One the user trusts by its fingerprint
// becomes the only authority the driver accepts (its name is then not checked), so a certificate
// swapped in between is refused by the driver itself.
std::unique_ptr<FreeTdsConfiguration::Section> verifiedTarget(const ServerAddress &address,
                                                              const TlsOptions &tls, QDeadlineTimer deadline)
{
    FreeTdsConfiguration::Settings settings;
    settings.address = address;
    if (!tls.caFile.isEmpty())
        settings.authorities = readAuthorities(tls.caFile);

    std::optional<CertificateProbeResult> probe;
    try {
        const int port = !address.instance.isEmpty() ? instancePort(address.host, address.instance, deadline)
                         : address.port > 0          ? address.port
                                                     : 1433;
        probe = probeServerCertificate(address.host, port, address.instance, deadline);
    } catch (const SocketFailure &failure) {
        if (failure.kind() == SocketFailure::Kind::TimedOut)
            throw ConnectionError(
                app::Translate(QStringLiteral("Сервер %1 не ответил за время, отведённое на вход"))
                    .arg(address.displayText()),
                QStringLiteral("HYT00"));
        // Unreachable or broken off: the driver tries on its own, reports the failure in its words
        // and still checks the certificate it gets.
    }
    if (probe) {
        if (!probe->encryptionSupported) {
            const QString refused =
                QStringLiteral("Сервер %1 не поддерживает шифрование, а вход без него запрещён.");
            const QString hint = QStringLiteral("Для серверов без TLS задайте в Morvex.ini %1.");
            throw ConnectionError(
                app::Translate(refused).arg(address.displayText()) + QLatin1Char('\n') +
                    app::Translate(hint).arg(QStringLiteral("[Security] Encryption=optional")),
                QStringLiteral("08001"));
        }
        const ServerCertificate certificate = checkServerCertificate(probe->chain, address.host, tls.caFile);
        if (certificate.problems) {
            const bool trusted = sameFingerprint(certificate.fingerprint, tls.trustedFingerprint);
            const CertificateError refusal(address.displayText(), certificate,
                                           !trusted && !tls.trustedFingerprint.isEmpty());
            if (!trusted || !refusal.trustable())
                throw refusal;
            settings.authorities = certificate.pem;
            settings.checkHostName = false;
        }
    }
    return FreeTdsConfiguration::add(settings);
}

} // namespace

struct Connection::Private
{
    QString connectionString;
    QString pendingDatabase;
    int loginTimeout = -1; // -1: the string's "Connect Timeout" or the default
    TlsOptions tls;
    OdbcHandle environment;
    OdbcHandle connection;

    // Guards the list of running statements against a cancel from another thread.
    std::mutex cancelMutex;
    std::atomic<bool> cancelled{false};
    std::vector<SQLHSTMT> running;
    std::optional<ClientSocket> link; // the driver's socket while open, when it could be found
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
        throw ConnectionError(QStringLiteral("The connection string names no server (Data Source)"));
    int timeout = d->loginTimeout;
    if (timeout < 0)
        timeout = parsed.connectTimeout() > 0 ? parsed.connectTimeout() : defaultLoginTimeout;
    const QDeadlineTimer deadline =
        timeout > 0 ? QDeadlineTimer(std::chrono::seconds(timeout)) : QDeadlineTimer(QDeadlineTimer::Forever);

    DriverTarget target;
    // Without it the session is anonymous in the server's session lists and traces.
    target.application = QCoreApplication::applicationName();
    std::unique_ptr<FreeTdsConfiguration::Section> section;
    switch (parsed.encryptionMode(d->tls)) {
    case EncryptionMode::Requested:
        break;
    case EncryptionMode::RequiredUnverified:
        target.requireEncryption = true;
        break;
    case EncryptionMode::RequiredVerified:
        target.requireEncryption = true;
        section = verifiedTarget(address, d->tls, deadline);
        target.configSection = section->name();
        break;
    }
    const QString odbc = parsed.toOdbc(odbcDriver(), target, d->pendingDatabase);

    OdbcHandle environment(SQL_HANDLE_ENV, SQL_NULL_HANDLE);
    environment.check(SQLSetEnvAttr(environment.get(), SQL_ATTR_ODBC_VERSION,
                                    reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0),
                      "SQLSetEnvAttr");
    OdbcHandle connection(SQL_HANDLE_DBC, environment.get());
    // What the certificate check left of the time-out (a second at least, as 0 means no limit).
    const qint64 driverTimeout =
        deadline.isForever() ? 0 : qMax<qint64>(1, (deadline.remainingTime() + 999) / 1000);
    connection.check(SQLSetConnectAttrW(connection.get(), SQL_ATTR_LOGIN_TIMEOUT,
                                        reinterpret_cast<SQLPOINTER>(SQLULEN(driverTimeout)), 0),
                     "SQLSetConnectAttr");

    const QList<int> socketsBefore = ClientSocket::connectedDescriptors();
    SQLWCHAR completed[1024];
    SQLSMALLINT completedLength = 0;
    const SQLRETURN rc = SQLDriverConnectW(
        connection.get(), nullptr, const_cast<SQLWCHAR *>(sqlText(odbc)), SQLSMALLINT(odbc.size()), completed,
        SQLSMALLINT(std::size(completed)), &completedLength, SQL_DRIVER_NOPROMPT);
    if (!SQL_SUCCEEDED(rc)) {
        const QList<DiagnosticRecord> records = connection.diagnostics();
        const auto error = makeDatabaseError(records);
        QString message = error ? error->message() : QStringLiteral("Unable to connect to data source");
        message = withServerAddress(message, address);
        if (parsed.integratedSecurity())
            message += QStringLiteral("\nWindows authentication is done through Kerberos: a ticket for the "
                                      "server's service is needed (kinit), or use SQL Server "
                                      "authentication.");
        // every failure to log in is a connection failure, whatever state the driver gave
        throw ConnectionError(message, error ? error->sqlState() : QStringLiteral("08001"),
                              error ? error->nativeError() : 0);
    }
    d->environment = std::move(environment);
    d->connection = std::move(connection);
    d->pendingDatabase.clear();
    // A named instance's port comes from the browser service: its socket is not looked for.
    const int port = address.instance.isEmpty() ? (address.port > 0 ? address.port : 1433) : 0;
    const std::lock_guard lock(d->cancelMutex);
    d->link = port > 0 ? ClientSocket::findNew(socketsBefore, port) : std::nullopt;
}

void Connection::close()
{
    d->connection.reset();
    d->environment.reset();
    const std::lock_guard lock(d->cancelMutex);
    d->link.reset();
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
    const std::lock_guard lock(d->cancelMutex);
    d->cancelled = true;
    // The driver sends the attention on the statement's socket while the running call waits.
    for (SQLHSTMT statement : d->running)
        SQLCancel(statement);
}

bool Connection::dropLink()
{
    const std::lock_guard lock(d->cancelMutex);
    return d->link && d->link->shutDown();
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
    const std::lock_guard lock(d->cancelMutex);
    if (d->cancelled)
        throw CancelledError(QStringLiteral("Operation cancelled"), QStringLiteral("HY008"));
    d->running.push_back(static_cast<SQLHSTMT>(statement));
}

void Connection::endStatement(void *statement)
{
    const std::lock_guard lock(d->cancelMutex);
    std::erase(d->running, static_cast<SQLHSTMT>(statement));
}

} // namespace db
