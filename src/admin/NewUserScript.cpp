#include "admin/NewUserScript.h"

#include "db/SqlText.h"

namespace admin {

QString NewUserInputProblem(const NewUserInput &input)
{
    if (input.password != input.repeatedPassword)
        return QStringLiteral("Пароли не совпадают!");
    if (input.name.trimmed().isEmpty())
        return QStringLiteral("Укажите имя пользователя!");
    const QString password = input.password.trimmed();
    if (password.isEmpty())
        return QStringLiteral("Укажите пароль пользователя!");
    if (password.size() < 10)
        return QStringLiteral("Пароль пользователя должен содержать не менее 10 символов!");
    if (input.role.trimmed().isEmpty())
        return QStringLiteral("Укажите роль пользователя!");
    return {};
}

bool IsHostApplicationDatabase(const QString &database)
{
    return database.contains(QLatin1String("quorbel"), Qt::CaseSensitive);
}

QString HostApplicationPassword(const QString &password, const QString &characters)
{
    Q_ASSERT(characters.size() == 5);
    QString derived(characters.at(0));
    for (qsizetype i = 0; i < 4 && i < password.size(); ++i)
        derived += QString(password.at(i)) + characters.at(i + 1);
    return derived + password.mid(4);
}

QStringList NewUserScript(const NewUserInput &input, const QString &loginPassword, bool hostApplication)
{
    const QString n = db::sqlLiteral(input.name);
    const QString login = db::sqlIdentifier(input.name);
    const QString p = db::sqlLiteral(loginPassword);
    QStringList lines{
        QStringLiteral("if not exists(select * from master..syslogins where upper(name) = upper(") + n +
            QStringLiteral(")) "),
        QStringLiteral("create login ") + login + QStringLiteral(" with password = ") + p,
        QStringLiteral("GO"),
        QStringLiteral("if not exists(select * from sysusers where upper(name)=upper(") + n +
            QStringLiteral(") and islogin=1 and hasdbaccess=1)"),
        QStringLiteral("create user ") + login + QStringLiteral(" for login ") + login + QStringLiteral(";"),
        QStringLiteral("GO"),
        // sp_addrolemember is deprecated; ALTER ROLE takes the names as identifiers.
        QStringLiteral("ALTER ROLE ") + db::sqlIdentifier(input.role) + QStringLiteral(" ADD MEMBER ") +
            login,
        QStringLiteral("GO"),
    };
    if (!hostApplication)
        return lines;
    lines += {
        // One spelling of the host application's user table: in a database with a case-sensitive
        // collation "MSUSER" and "msuser" are two names.
        QStringLiteral("if not exists(select * from msuser where upper(uname) = upper(") + n +
            QStringLiteral("))"),
        QStringLiteral("insert msuser(name, uname, pwr, tip, ExportData)"),
        QStringLiteral("Values( ") + db::sqlLiteral(input.description) + QStringLiteral(", ") + n +
            QStringLiteral(", ") + p + QStringLiteral(", 1,1) "),
        QStringLiteral("else "),
        QStringLiteral("update msuser set name=") + n + QStringLiteral(", pwr=") + p +
            QStringLiteral(", tip=1, ExportData=1 where upper(uname) = upper(") + n + QStringLiteral(") "),
        QStringLiteral("GO"),
        QStringLiteral("EXEC spu_GrantRoles 2,") + n,
        QStringLiteral("GO"),
    };
    return lines;
}

QStringList DatabaseRolesQuery()
{
    return {QStringLiteral("SELECT [name] FROM dbo.sysusers su where su.issqlrole=1")};
}

} // namespace admin
