#pragma once

#include "app/LoginSettings.h"

#include <QString>
#include <QStringList>

namespace connection {

// A saved server: a settings file beside the executable named after the executable, "_", the
// profile name and ".ini".

// The profile files of the executable's folder, in the order the file system lists them. Names are
// matched in their case, as the path of a profile is built from its name.
QStringList FindProfileFiles();

// The profile name of a profile file: the text after the executable's name and "_", up to the
// first ".ini".
QString ProfileNameFromFileName(const QString &fileName);

// A profile's values: the Server keys and Settings/DiskPath.
struct ServerProfile
{
    app::LoginSettings login;
    QString diskPath;
};

// Writes the seven keys of a profile (the password in its stored form; saving a profile is the
// user's consent to keep it, unless the password is unknown). Throws SettingsError "Unable to
// write to <path>" when the file cannot be written.
void WriteServerProfile(const QString &profileName, const QString &languageFile,
                        const app::LoginSettings &login, const QString &diskPath);

// What the encryption keys of a login ("UseEncryptionForData", "TrustServerCertificate") say for
// a server other than the one logged in to: they hold for the server they were saved with only.
// The saved login's when it names that server, else those of the first profile that names it,
// else the defaults (encrypted, the certificate verified). Server names compare without regard to
// case and surrounding blanks.
struct EncryptionChoices
{
    bool encryptData = true;
    bool trustServerCertificate = false;
};
EncryptionChoices EncryptionChoicesFor(const QString &server, const app::LoginSettings &saved);

// Reads the server, database, authentication and user name of a profile file, without the
// password (see ReadProfilePassword).
ServerProfile ReadServerProfile(const QString &path);
// The profile's password; throws SettingsError for a malformed stored password and
// SecretStoreError when the secret store does not give it.
QString ReadProfilePassword(const QString &path);

} // namespace connection
