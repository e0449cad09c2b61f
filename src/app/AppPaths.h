#pragma once

#include <QString>

namespace app {

// Where the program keeps its files: everything lives beside the executable (settings, server
// profiles, language files, temp.sql). Names are computed on every call, never cached, so that
// a test can move the whole program folder to a temporary one.
class AppPaths
{
public:
    // Full path of the running executable, or of the stand-in a test installed.
    static QString executablePath();
    static QString executableFolder();
    // The executable's path with its extension replaced by ".ini" (Morvex -> Morvex.ini).
    static QString settingsFilePath();
    // The executable's full path, "_", the profile name as typed, ".ini".
    static QString profileFilePath(const QString &profileName);
    // A file of the given name in the executable's folder.
    static QString besideExecutable(const QString &fileName);

    // Used by tests only: every path above then derives from this stand-in executable path.
    // An empty path restores the real one.
    static void overrideExecutablePath(const QString &path);
};

} // namespace app
