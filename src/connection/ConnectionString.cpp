#include "connection/ConnectionString.h"

#include "app/Translation.h"
#include "db/SqlText.h"

namespace connection {

namespace {

// Encryption for data unless the settings say otherwise; "Trust Server Certificate" only when set.
QString commonTail(const LoginFields &fields)
{
    return QStringLiteral(
               "Use Procedure for Prepare=1;Auto Translate=True;Packet Size=4096;Use Encryption for Data=") +
           (fields.encryptData ? QStringLiteral("True;") : QStringLiteral("False;")) +
           (fields.trustServerCertificate ? QStringLiteral("Trust Server Certificate=True;") : QString()) +
           QStringLiteral("Tag with column collation when possible=False");
}

} // namespace

QString ConnectionStringValue(const QString &value)
{
    // A leading "=" would be read as part of the keyword: "Password==abc" is the keyword
    // "Password=abc" without a value.
    const bool needsQuotes = value.contains(QLatin1Char(';')) || value.contains(QLatin1Char('"')) ||
                             value.contains(QLatin1Char('\'')) ||
                             (!value.isEmpty() && (value.front().isSpace() || value.back().isSpace() ||
                                                   value.front() == QLatin1Char('=')));
    if (!needsQuotes)
        return value;
    QString doubled = value;
    doubled.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + doubled + QLatin1Char('"');
}

QString BuildConnectionString(const LoginFields &fields)
{
    const QString server = fields.server.trimmed();
    const QString database = fields.database.trimmed();
    const QString user = fields.user.trimmed();
    if (server.isEmpty())
        throw ValidationError(app::Translate(QStringLiteral("Не указан сервер")));
    if (database.isEmpty())
        throw ValidationError(app::Translate(QStringLiteral("Не указана база данных")));

    if (fields.windowsAuth) {
        return QStringLiteral("Provider=SQLOLEDB.1;Integrated Security=SSPI;Persist Security Info=False;"
                              "Initial Catalog=") +
               ConnectionStringValue(database) + QStringLiteral(";Data Source=") +
               ConnectionStringValue(server) + QLatin1Char(';') + commonTail(fields);
    }
    if (user.isEmpty())
        throw ValidationError(app::Translate(QStringLiteral("Не указан пользователь SQL Server")));
    LoginFields trimmed = fields;
    trimmed.server = server;
    trimmed.database = database;
    trimmed.user = user;
    return SqlServerLoginString(trimmed);
}

QString SqlServerLoginString(const LoginFields &fields)
{
    return QStringLiteral("Provider=SQLOLEDB.1;Password=") + ConnectionStringValue(fields.password) +
           QStringLiteral(";Persist Security Info=True;User ID=") + ConnectionStringValue(fields.user) +
           QStringLiteral(";Initial Catalog=") + ConnectionStringValue(fields.database) +
           QStringLiteral(";Data Source=") + ConnectionStringValue(fields.server) + QLatin1Char(';') +
           commonTail(fields);
}

QString ServerNameFromConnectionString(const QString &connectionString)
{
    static const QString source = QStringLiteral("Data Source=");
    const qsizetype start = connectionString.lastIndexOf(source);
    const qsizetype end = connectionString.lastIndexOf(QStringLiteral(";Use Procedure"));
    if (start < 0 || end < 0 || end < start + source.size())
        return {};
    return connectionString.mid(start + source.size(), end - start - source.size());
}

QString VersionSuffix(const QString &versionText)
{
    return QStringLiteral(" (") + versionText.section(QLatin1Char('\n'), 0, 0) + QLatin1Char(')');
}

QStringList DatabaseListQuery()
{
    return {QStringLiteral("SELECT name"), QStringLiteral("FROM sys.databases"),
            QStringLiteral("where (has_dbaccess(name) > 0)"),
            QStringLiteral("and name not in ('master', 'tempdb', 'model', 'msdb')"), QStringLiteral("order by 1")};
}

QStringList LinkedServerTableLines()
{
    return {
        // Left behind by a request cancelled before its drop.
        QStringLiteral("if object_id('tempdb..#ls') is not null drop table #ls"),
        // tempdb has the server's collation, which may be case-sensitive: the columns are named
        // exactly as sp_linkedservers names them and as they are read. Their types are the
        // procedure's own: a data source (an Oracle TNS descriptor, say) runs to thousands of
        // characters and names are Unicode. sysname is written nvarchar(128), since SRV_CAT and
        // the other names may be NULL and sysname is not nullable.
        QStringLiteral(
            "create table #ls(SRV_NAME nvarchar(128), SRV_PROVIDERNAME nvarchar(128), SRV_PRODUCT "
            "nvarchar(128), SRV_DATASOURCE nvarchar(4000), SRV_PROVIDERSTRING nvarchar(4000), SRV_LOCATION "
            "nvarchar(4000), SRV_CAT nvarchar(128))"),
        QString(),
        QStringLiteral("insert into #ls "),
        QStringLiteral("exec sp_linkedservers"),
        QString(),
    };
}

QStringList LinkedMySqlServersQuery(const QString &excludedServer)
{
    QStringList lines = LinkedServerTableLines();
    lines << QStringLiteral("select distinct SRV_NAME from #ls") << QStringLiteral("where SRV_PRODUCT = 'MySQL'");
    if (!excludedServer.isEmpty())
        lines.append(QStringLiteral("and SRV_NAME<>") + db::sqlLiteral(excludedServer, false));
    lines.append(QStringLiteral("drop table #ls"));
    return lines;
}

QString LoginVersionQuery()
{
    return QStringLiteral("select @@SERVERNAME + ' ' + @@VERSION v");
}

QString ProfileVersionQuery()
{
    return QStringLiteral("select @@SERVERNAME +' '+ @@Version v");
}

} // namespace connection
