#pragma once

#include <QString>

namespace app {

// The connection values of the login dialog as they are saved in the settings and profile files.
struct LoginSettings {
    QString serverName;
    QString database;
    bool windowsAuth = false;
    QString login;
    QString password;
};

// Writes, in this order, Interface/LanguageFile, Server/ServerName, Database, WindowsAuth, Login,
// Password and Settings/DiskPath to the main settings file.
void SaveSettings(const QString &languageFile, const LoginSettings &login, const QString &diskPath);
// The same seven keys to any settings file (a server profile).
void SaveSettingsTo(const QString &iniPath, const QString &languageFile, const LoginSettings &login,
                    const QString &diskPath);

// Section Server of a settings file. Throws SettingsError for a malformed stored password.
LoginSettings ReadLoginSettings(const QString &iniPath);

// The password kept for a settings file: from the desktop's secret store when the file says the
// password lives there, else unscrambled from the file's Password value.
QString ReadStoredPassword(const QString &iniPath);

} // namespace app
