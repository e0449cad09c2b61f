#include "Installation.h"

#include "DesktopEntry.h"
#include "InstallError.h"
#include "ProcessRunner.h"
#include "SettingsFileWriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace installer {

QString TargetFolder(const QString &folderText, const QString &installerDir)
{
    if (folderText.trimmed().isEmpty())
        return {};
    return QDir::cleanPath(QDir(installerDir).absoluteFilePath(folderText));
}

namespace {

void unpack(const InstallRequest &request, const QString &target, const QString &installErrorText)
{
    if (!QDir().mkpath(target))
        throw InstallError(QStringLiteral("Unable to create folder %1").arg(target));
    const ProcessResult run =
        RunCaptured(request.extractor.path, UnpackArguments(request.extractor, request.archivePath, target),
                    request.installerDir);
    if (!run.started || !run.exitedNormally || run.exitCode != 0)
        throw InstallError(installErrorText);
}

void makeExecutable(const QString &executable)
{
    // An archive made without Unix permissions unpacks the program without its executable bit.
    QFile file(executable);
    if (file.exists())
        file.setPermissions(file.permissions() | QFile::ExeOwner | QFile::ExeUser);
}

} // namespace

InstallResult RunInstallSteps(const InstallRequest &request, const QString &installErrorText)
{
    InstallResult result;
    result.targetFolder = TargetFolder(request.folderText, request.installerDir);
    if (result.targetFolder.isEmpty())
        throw InstallError(installErrorText);
    unpack(request, result.targetFolder, installErrorText);

    result.settingsFile = result.targetFolder + QLatin1Char('/') + SettingsFileName;
    WriteIniString(result.settingsFile, QStringLiteral("Interface"), QStringLiteral("LanguageFile"),
                   result.targetFolder + QLatin1Char('/') + request.languageFile);

    result.executable = result.targetFolder + QLatin1Char('/') + ExecutableName;
    makeExecutable(result.executable);
    const QString entry = DesktopEntryText(ShortcutName, result.executable, result.targetFolder);
    const QString fileName = ShortcutName + QStringLiteral(".desktop");

    if (request.desktopShortcut && !request.desktopFolder.isEmpty()) {
        const QString path = QDir(request.desktopFolder).filePath(fileName);
        if (SaveDesktopEntry(path, entry, false))
            result.shortcuts.append(path);
    }
    if (request.startMenuShortcut && !request.applicationsMenuFolder.isEmpty()) {
        const QString path =
            QDir(request.applicationsMenuFolder).filePath(ShortcutName + QLatin1Char('/') + fileName);
        if (SaveDesktopEntry(path, entry, true))
            result.shortcuts.append(path);
    }
    return result;
}

} // namespace installer
