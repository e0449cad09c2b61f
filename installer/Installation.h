#pragma once

#include "Extractor.h"

#include <QString>
#include <QStringList>

namespace installer {

inline const QString ShortcutName = QStringLiteral("Pelgrin Demo");
inline const QString SettingsFileName = QStringLiteral("Morvex.ini");
inline const QString ExecutableName = QStringLiteral("Morvex");

// What the user asked for, taken from the window when Install is pressed.
struct InstallRequest
{
    QString installerDir; // current folder of the extractor; relative targets start here
    QString archivePath;
    Extractor extractor;
    QString folderText;   // the target folder as typed
    QString languageFile; // file name of the chosen language, e.g. "lang_de.txt"
    bool desktopShortcut = true;
    bool startMenuShortcut = true;
    QString desktopFolder; // empty: no desktop, no desktop shortcut
    QString applicationsMenuFolder;
};

// What an installation produced.
struct InstallResult
{
    QString targetFolder;
    QString executable;
    QString settingsFile;
    QStringList shortcuts; // the shortcut files that were saved
};

// The target folder for the typed text: without a trailing "/", and absolute (a relative text is
// taken from the installer's folder, where the extractor runs). Empty for a blank text.
QString TargetFolder(const QString &folderText, const QString &installerDir);

// Creates the target folder, unpacks the archive there, points Morvex's settings at the chosen
// language file and saves the shortcuts that were asked for. Throws InstallError when unpacking or
// writing the settings fails; a shortcut that cannot be saved is left out silently.
InstallResult RunInstallSteps(const InstallRequest &request, const QString &installErrorText);

} // namespace installer
