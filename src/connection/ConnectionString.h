#pragma once

#include <QString>
#include <QStringList>

#include <stdexcept>

namespace connection {

// The values of the login dialog's fields.
struct LoginFields
{
    QString server;
    QString database;
    QString user;
    QString password;
    bool windowsAuth = false;
    // Not shown in the dialog: taken from the saved settings or profile.
    bool encryptData = true;
    bool trustServerCertificate = false;
};

// A required field of the login dialog is empty; the message is translated and ready to show.
class ValidationError : public std::runtime_error
{
public:
    explicit ValidationError(const QString &message)
        : std::runtime_error(message.toStdString()), m_message(message)
    {
    }
    QString message() const { return m_message; }

private:
    QString m_message;
};

// The OLE DB connection string of the login fields (provider SQLOLEDB.1). Server, database and
// user are taken trimmed, the password as typed. Throws ValidationError for an empty server,
// database or (with SQL Server authentication) user.
QString BuildConnectionString(const LoginFields &fields);

// The OLE DB connection string of a SQL Server login with every value exactly as given (not
// trimmed, nothing checked): the table comparison's other server is reached with what was typed.
QString SqlServerLoginString(const LoginFields &fields);

// A value as it must stand in a connection string: enclosed in double quotes, inner double quotes
// doubled, when it contains a semicolon, a quote or surrounding blanks or begins with "=";
// unchanged otherwise.
QString ConnectionStringValue(const QString &value);

// The server part of a connection string: the text between the last "Data Source=" and the last
// ";Use Procedure".
QString ServerNameFromConnectionString(const QString &connectionString);

// " (" + the version text up to its first line feed + ")".
QString VersionSuffix(const QString &versionText);

// The query that lists the databases the login can open, without the system databases.
QStringList DatabaseListQuery();

// The start of every batch that reads the linked servers: the session's table #ls, dropped first
// when a cancelled batch left it, and filled by sp_linkedservers.
QStringList LinkedServerTableLines();

// The query that lists the linked servers whose product is MySQL (column SRV_NAME). A non-empty
// `excludedServer` is left out of the list.
QStringList LinkedMySqlServersQuery(const QString &excludedServer);

// The version queries of a login and of a server profile.
QString LoginVersionQuery();
QString ProfileVersionQuery();

} // namespace connection
