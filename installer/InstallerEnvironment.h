#pragma once

#include "Extractor.h"

#include <QProcessEnvironment>
#include <QString>

namespace installer {

// Where the installer finds things and puts shortcuts. Taken from the process environment in the
// program, built by hand in tests.
struct InstallerEnvironment
{
    QString installerDir; // the installer's folder, with a trailing "/"
    QList<Extractor> systemExtractors;
    QString dataHome;      // XDG_DATA_HOME, default ~/.local/share
    QString desktopFolder; // empty when the desktop reports none
    int textLanguage = 0;  // the installer's own text language at start

    QString archivePath() const;            // installerDir + "Pelgrin.rar"
    QString defaultTargetFolder() const;    // dataHome + "/Pelgrin Demo"
    QString applicationsMenuFolder() const; // dataHome + "/applications"

    static InstallerEnvironment FromSystem(const QString &installerDir,
                                           const QProcessEnvironment &environment, int textLanguage);
};

// The user's desktop folder as the desktop reports it: XDG_DESKTOP_DIR from the environment or
// from user-dirs.dirs in XDG_CONFIG_HOME (default ~/.config), else ~/Desktop when it exists.
// Empty when there is none, including when it names the home folder (which means "no desktop").
QString DesktopFolder(const QProcessEnvironment &environment);

// XDG_DATA_HOME, or ~/.local/share when it is unset or not absolute.
QString DataHome(const QProcessEnvironment &environment);

} // namespace installer
