#pragma once

#include "app/SettingsError.h"

#include <QString>

namespace app {

// The connection values of the login dialog as they are saved in the settings and profile files.
struct LoginSettings {
    QString serverName;
    QString database;
    bool windowsAuth = false;
    QString login;
    QString password;
    // The stored password could not be read (the desktop's secret store did not answer): `password`
    // is empty for want of a value, not because the password is empty, and nothing may overwrite
    // the stored one with it.
    bool passwordUnknown = false;
    // "Use Encryption for Data" and "Trust Server Certificate" of the connection string; stored
    // (UseEncryptionForData=0, TrustServerCertificate=1) only where they differ from the default.
    bool encryptData = true;
    bool trustServerCertificate = false;
};

// Whether a save writes the password. Keeping a password on the disk (or in the secret store)
// needs the user's consent: a login with "Запомнить и больше не спрашивать" ticked, or the saving
// of a server profile. Every other save leaves the stored password as it is.
enum class PasswordConsent { KeepStored, Store };

// The password kept for a file could not be read from the desktop's secret store (locked, not
// answering, no session bus). The password is unknown, not empty.
class SecretStoreError : public SettingsError
{
public:
    SecretStoreError();
};

// The name under which the desktop's secret store keeps the password of a login on a server. The
// password belongs to the login on that server, not to the file that names them: two profiles of
// the same login share it, and a file whose server is edited no longer reaches it.
QString SecretStoreAccount(const QString &serverName, const QString &login);

// Writes, in this order, Interface/LanguageFile, Server/ServerName, Database, WindowsAuth, Login,
// Password (only with consent, and never in place of a password that could not be read), the two
// encryption keys where they are not the default, and Settings/DiskPath to the main settings file.
void SaveSettings(const QString &languageFile, const LoginSettings &login, const QString &diskPath,
                  PasswordConsent consent);
// The same keys to any settings file (a server profile).
void SaveSettingsTo(const QString &iniPath, const QString &languageFile, const LoginSettings &login,
                    const QString &diskPath, PasswordConsent consent);

// Section Server of a settings file without the password.
LoginSettings ReadLoginFields(const QString &iniPath);
// Section Server of a settings file. Throws SettingsError for a malformed stored password and
// SecretStoreError when the password lives in a secret store that does not give it.
LoginSettings ReadLoginSettings(const QString &iniPath);

// The password kept for a settings file: from the desktop's secret store (under the account of
// the server and login the file names) when the file says the password lives there, else unscrambled from the file's Password value. Throws as
// ReadLoginSettings does.
QString ReadStoredPassword(const QString &iniPath);

} // namespace app
