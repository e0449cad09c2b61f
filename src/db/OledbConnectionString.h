#pragma once

#include "db/TlsOptions.h"

#include <QList>
#include <QPair>
#include <QString>

namespace db {

// Where a "Data Source" points: host, host,port or host\instance. port is 0 when the value names
// none (the default 1433 applies unless an instance is named).
struct ServerAddress
{
    QString host;
    int port = 0;
    QString instance;

    // host, host:port or host\instance, for messages.
    QString displayText() const;
};

// How the FreeTDS driver is pointed at the server: at the program's encrypted channel, which
// itself connects to the server, so the driver's own encryption stays off.
struct DriverTarget
{
    // A section of the program's generated FreeTDS configuration that holds the channel's address
    // (SERVERNAME=); empty: the server of "Data Source" (SERVER=, PORT=).
    QString configSection;
    // The name the server shows for the session (APP=, program_name in the session lists) when the
    // string names no "Application Name"; empty sends none.
    QString application;
    // The Kerberos service name of the real server (ServerSPN=), for Windows authentication: the
    // driver would otherwise ask for a ticket for the loopback address it connects to.
    QString serverSpn;
};

// The OLE DB connection string that the login dialog writes ("Provider=SQLOLEDB.1;User ID=...;")
// and its translation into an ODBC connection string for the FreeTDS driver. Values holding ";",
// quotes or surrounding blanks arrive enclosed in double (or single) quotes with the quote doubled.
class OledbConnectionString
{
public:
    OledbConnectionString() = default;
    // Throws DatabaseError when a quoted value is not closed; the message never repeats values,
    // since the string holds the password.
    explicit OledbConnectionString(const QString &text);

    // Value of a keyword (case-insensitive); the last occurrence wins, as with OLE DB.
    QString value(const QString &keyword) const;
    bool contains(const QString &keyword) const;

    ServerAddress server() const;
    QString database() const;
    QString userId() const;
    QString password() const;
    bool integratedSecurity() const;
    // "Use Encryption for Data" (or "Encrypt"): true unless the string says false.
    bool encryptData() const;
    // "Trust Server Certificate" (or "TrustServerCertificate"): encrypt without checking the
    // server's certificate. False unless the string says true.
    bool trustServerCertificate() const;
    // What the string asks for, unless the program's settings make encryption optional.
    EncryptionMode encryptionMode(const TlsOptions &options) const;
    // TDS 8.0 ("Encrypt=strict", or the settings' strict encryption), unless the connection is not
    // to be encrypted at all (Requested).
    bool strictEncryption(const TlsOptions &options) const;
    // Seconds from "Connect Timeout", 0 when absent.
    int connectTimeout() const;

    // DRIVER, the server (SERVER and PORT, or the target's configuration section), DATABASE,
    // credentials or Kerberos (with the target's service name), the application name ("Application
    // Name", else the target's), TDS 7.4, UTF-8 client charset and the driver's encryption off. A
    // non-empty databaseOverride replaces "Initial Catalog".
    QString toOdbc(const QString &driver, const DriverTarget &target,
                   const QString &databaseOverride = {}) const;

private:
    QList<QPair<QString, QString>> m_pairs;
};

// Parses "host", "host,port", "host\instance", "tcp:host,port", "(local)" and ".".
ServerAddress parseDataSource(const QString &dataSource);

// An ODBC connection string value as FreeTDS reads it: enclosed in braces when it holds characters
// that would end or change the attribute. Throws DatabaseError for a value holding "};".
QString odbcValue(const QString &value);

} // namespace db
