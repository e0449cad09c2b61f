#include "connection/ServerProfiles.h"

#include "app/AppPaths.h"
#include "app/IniFile.h"

#include <QDir>
#include <QFileInfo>

namespace connection {

QStringList FindProfileFiles()
{
    const QFileInfo executable(app::AppPaths::executablePath());
    const QDir folder = executable.absoluteDir();
    // Matched in the case of the name that opening a profile builds, so that every listed profile
    // can be opened.
    const QStringList names = folder.entryList({executable.fileName() + QStringLiteral("_*.ini")},
                                               QDir::Files | QDir::CaseSensitive, QDir::Unsorted);
    QStringList files;
    for (const QString &name : names)
        files.append(folder.filePath(name));
    return files;
}

QString ProfileNameFromFileName(const QString &fileName)
{
    const QString name = QFileInfo(fileName).fileName();
    const QString prefix = QFileInfo(app::AppPaths::executablePath()).fileName() + QLatin1Char('_');
    const qsizetype start = name.startsWith(prefix) ? prefix.size() : name.indexOf(QLatin1Char('_')) + 1;
    const qsizetype end = name.indexOf(QLatin1String(".ini"), start);
    return end < 0 ? name.mid(start) : name.mid(start, end - start);
}

void WriteServerProfile(const QString &profileName, const QString &languageFile, const app::LoginSettings &login,
                        const QString &diskPath)
{
    app::SaveSettingsTo(app::AppPaths::profileFilePath(profileName), languageFile, login, diskPath,
                        app::PasswordConsent::Store);
}

ServerProfile ReadServerProfile(const QString &path)
{
    ServerProfile profile;
    profile.login = app::ReadLoginFields(path);
    profile.diskPath = app::IniFile(path).readString(QStringLiteral("Settings"), QStringLiteral("DiskPath"));
    return profile;
}

EncryptionChoices EncryptionChoicesFor(const QString &server, const app::LoginSettings &saved)
{
    const auto same = [&server](const QString &name) {
        return name.trimmed().compare(server.trimmed(), Qt::CaseInsensitive) == 0;
    };
    const auto choicesOf = [](const app::LoginSettings &login) {
        return EncryptionChoices{login.encryptData, login.trustServerCertificate};
    };
    if (same(saved.serverName))
        return choicesOf(saved);
    for (const QString &path : FindProfileFiles()) {
        const app::LoginSettings login = app::ReadLoginFields(path);
        if (same(login.serverName))
            return choicesOf(login);
    }
    return {};
}

QString ReadProfilePassword(const QString &path)
{
    return app::ReadStoredPassword(path);
}

} // namespace connection
