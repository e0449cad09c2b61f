#include "app/LoginSettings.h"

#include "app/AppPaths.h"
#include "app/IniFile.h"
#include "app/PasswordScrambler.h"
#include "app/ScrambleKey.h"
#include "app/SecretStore.h"
#include "app/Translation.h"

namespace app {

namespace {

const QString kServer = QStringLiteral("Server");
const QString kPassword = QStringLiteral("Password");
// Set to 1 when the password of this file is held by the desktop's secret store; the file's
// Password value is then empty. Older files without it keep their scrambled password.
const QString kPasswordInSecretStore = QStringLiteral("PasswordInSecretStore");

const QString kUseEncryptionForData = QStringLiteral("UseEncryptionForData");
const QString kTrustServerCertificate = QStringLiteral("TrustServerCertificate");

// The encryption keys are written only where someone chose a value other than the default, so the
// files of everyone else keep their lines.
void writeUnlessDefault(IniFile &ini, const QString &key, bool value, bool defaultValue)
{
    if (value != defaultValue)
        ini.writeString(kServer, key, value ? QStringLiteral("1") : QStringLiteral("0"));
    else if (ini.keyExists(kServer, key))
        ini.deleteKey(kServer, key);
}

void writePassword(IniFile &ini, const LoginSettings &login)
{
    const QString account = SecretStoreAccount(login.serverName, login.login);
    if (!login.password.isEmpty() && SecretStore::instance().write(account, login.password)) {
        ini.writeSecretString(kServer, kPassword, QString());
        ini.writeInteger(kServer, kPasswordInSecretStore, 1);
        return;
    }
    // Scrambled with a key anyone can read in the program: only the file's mode keeps it private.
    ini.writeSecretString(kServer, kPassword, ScramblePassword(login.password, scrambleKey()));
    if (ini.keyExists(kServer, kPasswordInSecretStore)) {
        ini.deleteKey(kServer, kPasswordInSecretStore);
        SecretStore::instance().remove(account);
    }
}

} // namespace

QString SecretStoreAccount(const QString &serverName, const QString &login)
{
    // Server names compare without regard to case (DNS, instance names); a login may be
    // case-sensitive on a server with a binary collation.
    return login.trimmed() + QLatin1Char('@') + serverName.trimmed().toLower();
}

SecretStoreError::SecretStoreError()
    : SettingsError(
          Translate(QStringLiteral("Не удалось прочитать пароль из хранилища паролей рабочего стола")))
{
}

void SaveSettingsTo(const QString &iniPath, const QString &languageFile, const LoginSettings &login,
                    const QString &diskPath, PasswordConsent consent)
{
    IniFile ini(iniPath);
    ini.writeString(QStringLiteral("Interface"), QStringLiteral("LanguageFile"), languageFile);
    ini.writeString(kServer, QStringLiteral("ServerName"), login.serverName);
    ini.writeString(kServer, QStringLiteral("Database"), login.database);
    ini.writeString(kServer, QStringLiteral("WindowsAuth"), login.windowsAuth ? QStringLiteral("1") : QStringLiteral("0"));
    ini.writeString(kServer, QStringLiteral("Login"), login.login);
    if (consent == PasswordConsent::Store && !login.passwordUnknown)
        writePassword(ini, login);
    writeUnlessDefault(ini, kUseEncryptionForData, login.encryptData, true);
    writeUnlessDefault(ini, kTrustServerCertificate, login.trustServerCertificate, false);
    ini.writeString(QStringLiteral("Settings"), QStringLiteral("DiskPath"), diskPath);
}

void SaveSettings(const QString &languageFile, const LoginSettings &login, const QString &diskPath,
                  PasswordConsent consent)
{
    SaveSettingsTo(AppPaths::settingsFilePath(), languageFile, login, diskPath, consent);
}

QString ReadStoredPassword(const QString &iniPath)
{
    const IniFile ini(iniPath);
    if (ini.readInteger(kServer, kPasswordInSecretStore, 0) == 1) {
        // The secret of the server and login the file names now: after an edit of the file's
        // [Server] lines, the password kept for the old server is not sent to the new one.
        std::optional<QString> secret = SecretStore::instance().read(SecretStoreAccount(
            ini.readString(kServer, QStringLiteral("ServerName")), ini.readString(kServer, QStringLiteral("Login"))));
        if (!secret)
            throw SecretStoreError();
        return *secret;
    }
    return UnscramblePassword(ini.readString(kServer, kPassword), scrambleKey());
}

LoginSettings ReadLoginFields(const QString &iniPath)
{
    const IniFile ini(iniPath);
    LoginSettings settings;
    settings.serverName = ini.readString(kServer, QStringLiteral("ServerName"));
    settings.database = ini.readString(kServer, QStringLiteral("Database"));
    settings.windowsAuth = ini.readString(kServer, QStringLiteral("WindowsAuth"), QStringLiteral("0")) == QLatin1String("1");
    settings.login = ini.readString(kServer, QStringLiteral("Login"));
    settings.encryptData =
        ini.readString(kServer, kUseEncryptionForData, QStringLiteral("1")) != QLatin1String("0");
    settings.trustServerCertificate = ini.readString(kServer, kTrustServerCertificate) == QLatin1String("1");
    return settings;
}

LoginSettings ReadLoginSettings(const QString &iniPath)
{
    LoginSettings settings = ReadLoginFields(iniPath);
    settings.password = ReadStoredPassword(iniPath);
    return settings;
}

} // namespace app
