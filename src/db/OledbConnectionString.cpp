#include "db/OledbConnectionString.h"

#include "db/DatabaseError.h"

namespace db {

namespace {

bool isKeyword(const QString &key, std::initializer_list<const char *> names)
{
    for (const char *name : names) {
        if (key.compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

bool isTrue(const QString &value)
{
    return isKeyword(value.trimmed(), {"true", "yes", "sspi", "1"});
}

bool isFalse(const QString &value)
{
    return isKeyword(value.trimmed(), {"false", "no", "0", "optional"});
}

} // namespace

QString ServerAddress::displayText() const
{
    if (!instance.isEmpty())
        return host + QLatin1Char('\\') + instance;
    if (port > 0)
        return host + QLatin1Char(':') + QString::number(port);
    return host;
}

OledbConnectionString::OledbConnectionString(const QString &text)
{
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        // keyword up to "="; "==" stands for a literal "=" inside a keyword
        QString key;
        while (i < n && text[i] != QLatin1Char(';')) {
            if (text[i] == QLatin1Char('=')) {
                if (i + 1 < n && text[i + 1] == QLatin1Char('=')) {
                    key += QLatin1Char('=');
                    i += 2;
                    continue;
                }
                break;
            }
            key += text[i++];
        }
        key = key.trimmed();
        if (i >= n || text[i] == QLatin1Char(';')) {
            // a piece without "=" carries nothing; blanks between semicolons are allowed
            if (!key.isEmpty())
                m_pairs.append({key, QString()});
            ++i;
            continue;
        }
        ++i; // '='
        while (i < n && text[i].isSpace())
            ++i;
        QString value;
        if (i < n && (text[i] == QLatin1Char('"') || text[i] == QLatin1Char('\''))) {
            const QChar quote = text[i++];
            bool closed = false;
            while (i < n) {
                if (text[i] == quote) {
                    if (i + 1 < n && text[i + 1] == quote) {
                        value += quote;
                        i += 2;
                        continue;
                    }
                    closed = true;
                    ++i;
                    break;
                }
                value += text[i++];
            }
            if (!closed)
                throw DatabaseError(QStringLiteral("Invalid connection string: the value of \"%1\" has no "
                                                   "closing quote")
                                        .arg(key));
            while (i < n && text[i].isSpace())
                ++i;
            if (i < n && text[i] != QLatin1Char(';'))
                throw DatabaseError(
                    QStringLiteral("Invalid connection string: text after the quoted value of \"%1\"")
                        .arg(key));
        } else {
            while (i < n && text[i] != QLatin1Char(';'))
                value += text[i++];
            value = value.trimmed();
        }
        ++i; // ';'
        if (!key.isEmpty())
            m_pairs.append({key, value});
    }
}

QString OledbConnectionString::value(const QString &keyword) const
{
    for (auto it = m_pairs.crbegin(); it != m_pairs.crend(); ++it) {
        if (it->first.compare(keyword, Qt::CaseInsensitive) == 0)
            return it->second;
    }
    return {};
}

bool OledbConnectionString::contains(const QString &keyword) const
{
    for (const auto &pair : m_pairs) {
        if (pair.first.compare(keyword, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

ServerAddress OledbConnectionString::server() const
{
    for (const char *key : {"Data Source", "Server", "Address", "Addr", "Network Address"}) {
        if (contains(QLatin1String(key)))
            return parseDataSource(value(QLatin1String(key)));
    }
    return {};
}

QString OledbConnectionString::database() const
{
    return contains(QStringLiteral("Initial Catalog")) ? value(QStringLiteral("Initial Catalog"))
                                                       : value(QStringLiteral("Database"));
}

QString OledbConnectionString::userId() const
{
    return contains(QStringLiteral("User ID")) ? value(QStringLiteral("User ID"))
                                               : value(QStringLiteral("UID"));
}

QString OledbConnectionString::password() const
{
    return contains(QStringLiteral("Password")) ? value(QStringLiteral("Password"))
                                                : value(QStringLiteral("PWD"));
}

bool OledbConnectionString::integratedSecurity() const
{
    return isTrue(value(QStringLiteral("Integrated Security"))) ||
           isTrue(value(QStringLiteral("Trusted_Connection")));
}

bool OledbConnectionString::encryptData() const
{
    for (const char *key : {"Use Encryption for Data", "Encrypt"}) {
        if (contains(QLatin1String(key)))
            return !isFalse(value(QLatin1String(key)));
    }
    return true;
}

bool OledbConnectionString::trustServerCertificate() const
{
    return isTrue(value(QStringLiteral("Trust Server Certificate"))) ||
           isTrue(value(QStringLiteral("TrustServerCertificate")));
}

EncryptionMode OledbConnectionString::encryptionMode(const TlsOptions &options) const
{
    if (options.encryptionOptional || !encryptData())
        return EncryptionMode::Requested;
    return trustServerCertificate() ? EncryptionMode::RequiredUnverified : EncryptionMode::RequiredVerified;
}

bool OledbConnectionString::strictEncryption(const TlsOptions &options) const
{
    if (encryptionMode(options) == EncryptionMode::Requested)
        return false;
    if (options.strictEncryption)
        return true;
    for (const char *key : {"Use Encryption for Data", "Encrypt"}) {
        if (contains(QLatin1String(key)))
            return value(QLatin1String(key))
                       .trimmed()
                       .compare(QLatin1String("strict"), Qt::CaseInsensitive) == 0;
    }
    return false;
}

int OledbConnectionString::connectTimeout() const
{
    for (const char *key : {"Connect Timeout", "Connection Timeout"}) {
        bool ok = false;
        const int seconds = value(QLatin1String(key)).toInt(&ok);
        if (ok && seconds > 0)
            return seconds;
    }
    return 0;
}

QString OledbConnectionString::toOdbc(const QString &driver, const DriverTarget &target,
                                      const QString &databaseOverride) const
{
    QStringList parts;
    parts << QStringLiteral("DRIVER=") + odbcValue(driver);
    const ServerAddress address = server();
    if (!target.configSection.isEmpty()) {
        // the section names host, port or instance; FreeTDS takes no SERVER beside it
        parts << QStringLiteral("SERVERNAME=") + odbcValue(target.configSection);
    } else if (!address.instance.isEmpty()) {
        // FreeTDS asks the SQL Server Browser of the host for the instance's port
        parts << QStringLiteral("SERVER=") + odbcValue(address.host + QLatin1Char('\\') + address.instance);
    } else {
        parts << QStringLiteral("SERVER=") + odbcValue(address.host);
        parts << QStringLiteral("PORT=") + QString::number(address.port > 0 ? address.port : 1433);
    }
    const QString catalog = databaseOverride.isEmpty() ? database() : databaseOverride;
    if (!catalog.isEmpty())
        parts << QStringLiteral("DATABASE=") + odbcValue(catalog);
    if (integratedSecurity()) {
        parts << QStringLiteral("Trusted_Connection=Yes");
        if (!target.serverSpn.isEmpty())
            parts << QStringLiteral("ServerSPN=") + odbcValue(target.serverSpn);
    } else {
        parts << QStringLiteral("UID=") + odbcValue(userId());
        parts << QStringLiteral("PWD=") + odbcValue(password());
    }
    QString application = value(QStringLiteral("Application Name"));
    if (application.isEmpty())
        application = target.application;
    if (!application.isEmpty())
        parts << QStringLiteral("APP=") + odbcValue(application);
    parts << QStringLiteral("TDS_Version=7.4");
    parts << QStringLiteral("ClientCharset=UTF-8");
    parts << QStringLiteral("Encryption=off");
    return parts.join(QLatin1Char(';'));
}

ServerAddress parseDataSource(const QString &dataSource)
{
    ServerAddress address;
    QString text = dataSource.trimmed();
    if (text.startsWith(QLatin1String("tcp:"), Qt::CaseInsensitive))
        text = text.mid(4).trimmed();
    const qsizetype comma = text.indexOf(QLatin1Char(','));
    if (comma >= 0) {
        bool ok = false;
        const int port = text.mid(comma + 1).trimmed().toInt(&ok);
        if (ok && port > 0 && port < 65536)
            address.port = port;
        else
            throw DatabaseError(QStringLiteral("Invalid port in the server name \"%1\"").arg(dataSource));
        text = text.left(comma).trimmed();
    }
    const qsizetype slash = text.indexOf(QLatin1Char('\\'));
    if (slash >= 0) {
        address.instance = text.mid(slash + 1).trimmed();
        text = text.left(slash).trimmed();
        // an explicit port makes the instance lookup unnecessary
        if (address.port > 0)
            address.instance.clear();
    }
    if (text.isEmpty() || text == QLatin1String(".") ||
        text.compare(QLatin1String("(local)"), Qt::CaseInsensitive) == 0)
        text = QStringLiteral("localhost");
    address.host = text;
    return address;
}

QString odbcValue(const QString &value)
{
    bool needsBraces = value.isEmpty() ? false : (value.front().isSpace() || value.back().isSpace());
    for (const QChar c : value) {
        if (c == QLatin1Char(';') || c == QLatin1Char('{') || c == QLatin1Char('}') ||
            c == QLatin1Char('=')) {
            needsBraces = true;
            break;
        }
    }
    if (!needsBraces)
        return value;
    // FreeTDS reads a braced value up to the "}" that ends the attribute (followed by ";" or the end)
    // and takes "}}" literally, so braces inside stay single; "};" inside cannot be written at all
    if (value.contains(QLatin1String("};")))
        throw DatabaseError(QStringLiteral("A value of the connection string holds \"};\", which the FreeTDS "
                                           "driver cannot take"));
    return QLatin1Char('{') + value + QLatin1Char('}');
}

} // namespace db
