#pragma once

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
    bool encryptionRequired() const;
    // Seconds from "Connect Timeout", 0 when absent.
    int connectTimeout() const;

    // DRIVER, SERVER, PORT, DATABASE, credentials or Kerberos, TDS 7.4, UTF-8 client charset and
    // encryption "request" (TLS whenever the server offers it; "require" when the string asks for
    // encrypted data). A non-empty databaseOverride replaces "Initial Catalog".
    QString toOdbc(const QString &driver, const QString &databaseOverride = {}) const;

private:
    QList<QPair<QString, QString>> m_pairs;
};

// Parses "host", "host,port", "host\instance", "tcp:host,port", "(local)" and ".".
ServerAddress parseDataSource(const QString &dataSource);

// An ODBC connection string value as FreeTDS reads it: enclosed in braces when it holds characters
// that would end or change the attribute. Throws DatabaseError for a value holding "};".
QString odbcValue(const QString &value);

} // namespace db
