#include "InstallerEnvironment.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

namespace installer {
namespace {

QString homeFolder(const QProcessEnvironment &environment)
{
    const QString home = environment.value(QStringLiteral("HOME"));
    return home.isEmpty() ? QDir::homePath() : QDir::cleanPath(home);
}

QString absoluteXdgFolder(const QProcessEnvironment &environment, const QString &variable,
                          const QString &fallbackUnderHome)
{
    const QString value = environment.value(variable);
    // XDG base directories must be absolute; a relative value is ignored.
    if (!value.isEmpty() && QDir::isAbsolutePath(value))
        return QDir::cleanPath(value);
    return homeFolder(environment) + QLatin1Char('/') + fallbackUnderHome;
}

// user-dirs.dirs holds shell assignments such as XDG_DESKTOP_DIR="$HOME/Desktop"; only "$HOME/"
// and absolute paths are allowed there.
QString desktopFromUserDirs(const QProcessEnvironment &environment)
{
    const QString configHome =
        absoluteXdgFolder(environment, QStringLiteral("XDG_CONFIG_HOME"), QStringLiteral(".config"));
    QFile file(configHome + QStringLiteral("/user-dirs.dirs"));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    static const QRegularExpression assignment(QStringLiteral("^\\s*XDG_DESKTOP_DIR\\s*=\\s*\"(.*)\"\\s*$"));
    QString found;
    while (!file.atEnd()) {
        const QRegularExpressionMatch match = assignment.match(QString::fromUtf8(file.readLine()));
        if (match.hasMatch())
            found = match.captured(1); // the last assignment wins, as in the shell
    }
    found.replace(QLatin1String("\\\""), QLatin1String("\""));
    if (found.startsWith(QLatin1String("$HOME")))
        found = homeFolder(environment) + found.mid(5);
    return QDir::isAbsolutePath(found) ? found : QString();
}

} // namespace

QString InstallerEnvironment::archivePath() const
{
    return installerDir + QStringLiteral("Pelgrin.rar");
}

QString InstallerEnvironment::defaultTargetFolder() const
{
    return dataHome + QStringLiteral("/Pelgrin Demo");
}

QString InstallerEnvironment::applicationsMenuFolder() const
{
    return dataHome + QStringLiteral("/applications");
}

QString DataHome(const QProcessEnvironment &environment)
{
    return absoluteXdgFolder(environment, QStringLiteral("XDG_DATA_HOME"), QStringLiteral(".local/share"));
}

QString DesktopFolder(const QProcessEnvironment &environment)
{
    QString folder = environment.value(QStringLiteral("XDG_DESKTOP_DIR"));
    if (!QDir::isAbsolutePath(folder))
        folder = desktopFromUserDirs(environment);
    if (folder.isEmpty()) {
        const QString fallback = homeFolder(environment) + QStringLiteral("/Desktop");
        if (QDir(fallback).exists())
            folder = fallback;
    }
    if (folder.isEmpty())
        return {};
    folder = QDir::cleanPath(folder);
    return folder == homeFolder(environment) ? QString() : folder;
}

InstallerEnvironment InstallerEnvironment::FromSystem(const QString &installerDir,
                                                      const QProcessEnvironment &environment,
                                                      int textLanguage)
{
    InstallerEnvironment result;
    result.installerDir = QDir::cleanPath(installerDir);
    if (!result.installerDir.endsWith(QLatin1Char('/')))
        result.installerDir += QLatin1Char('/');
    result.systemExtractors = SystemExtractors();
    result.dataHome = DataHome(environment);
    result.desktopFolder = DesktopFolder(environment);
    result.textLanguage = textLanguage;
    return result;
}

} // namespace installer
