#include "app/AppPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace app {

namespace {
QString &overriddenPath()
{
    static QString path;
    return path;
}
} // namespace

QString AppPaths::executablePath()
{
    if (!overriddenPath().isEmpty())
        return overriddenPath();
    return QCoreApplication::applicationFilePath();
}

QString AppPaths::executableFolder()
{
    return QFileInfo(executablePath()).absolutePath();
}

QString AppPaths::settingsFilePath()
{
    const QFileInfo exe(executablePath());
    const QString name = exe.fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString base = dot > 0 ? name.left(dot) : name;
    return QDir(exe.absolutePath()).filePath(base + QStringLiteral(".ini"));
}

QString AppPaths::profileFilePath(const QString &profileName)
{
    return executablePath() + QLatin1Char('_') + profileName + QStringLiteral(".ini");
}

QString AppPaths::besideExecutable(const QString &fileName)
{
    return QDir(executableFolder()).filePath(fileName);
}

void AppPaths::overrideExecutablePath(const QString &path)
{
    overriddenPath() = path;
}

} // namespace app
