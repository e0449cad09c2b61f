#include "app/AppPaths.h"
#include "app/IniFile.h"
#include "app/LoginSettings.h"
#include "app/PasswordScrambler.h"
#include "app/ScrambleKey.h"
#include "app/SecretStore.h"
#include "app/SettingsError.h"
#include "app/Translation.h"
#include "support/NoSecretStore.h"
#include "support/SilentSecretStore.h"
#include "support/TemporaryProgramFolder.h"

#include <QtTest>

#include <map>
#include <sys/stat.h>

using namespace app;

namespace {

class MemorySecretStore : public SecretStore
{
public:
    explicit MemorySecretStore(std::map<QString, QString> *secrets) : m_secrets(secrets) {}
    bool write(const QString &account, const QString &secret) override
    {
        (*m_secrets)[account] = secret;
        return true;
    }
    std::optional<QString> read(const QString &account) override
    {
        const auto found = m_secrets->find(account);
        return found == m_secrets->end() ? std::nullopt : std::optional<QString>(found->second);
    }
    void remove(const QString &account) override { m_secrets->erase(account); }

private:
    std::map<QString, QString> *m_secrets;
};

using testsupport::NoSecretStore;
using testsupport::SilentSecretStore;

} // namespace

class TestPasswords : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void cleanup() { SecretStore::install(nullptr); }

    void scramblesToUpperCaseHexOfTheXor()
    {
        // 'a' ^ 'K' = 0x2A, 'b' ^ 'e' = 0x07, 'c' ^ 'K' = 0x28 (the key repeats).
        QCOMPARE(ScramblePassword(QStringLiteral("abc"), QStringLiteral("Ke")), QStringLiteral("2A0728"));
        QCOMPARE(ScramblePassword(QString(), QStringLiteral("Ke")), QString());
        QCOMPARE(UnscramblePassword(QStringLiteral("2a0728"), QStringLiteral("Ke")), QStringLiteral("abc"));
        QCOMPARE(UnscramblePassword(QStringLiteral("   "), QStringLiteral("Ke")), QString());
        // Characters that are not hexadecimal digits count as 0: "2Z" is 0x20, and 0x20 ^ 'K' = 'k'.
        QCOMPARE(UnscramblePassword(QStringLiteral("2Z"), QStringLiteral("K")), QStringLiteral("k"));
    }

    void roundTripsAnyPassword_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("key");
        QTest::newRow("ascii") << QStringLiteral("p@ss;w\"ord") << QStringLiteral("0123456789ABCDEF");
        QTest::newRow("cyrillic") << QStringLiteral("пароль") << QStringLiteral("k");
        QTest::newRow("password equals key") << QStringLiteral("same") << QStringLiteral("same");
    }
    void roundTripsAnyPassword()
    {
        QFETCH(QString, password);
        QFETCH(QString, key);
        QCOMPARE(UnscramblePassword(ScramblePassword(password, key), key), password);
    }

    void failsWithTranslatedMessages()
    {
        translationDictionary() = {{QStringLiteral("Ключ шифрования не должен быть пустым"), QStringLiteral("empty key")},
                                   {QStringLiteral("Некорректная hex-строка"), QStringLiteral("bad hex")}};
        auto messageOf = [](auto &&call) {
            try {
                call();
            } catch (const SettingsError &error) {
                return error.message();
            }
            return QString();
        };
        QCOMPARE(messageOf([] { ScramblePassword(QStringLiteral("x"), QString()); }), QStringLiteral("empty key"));
        QCOMPARE(messageOf([] { UnscramblePassword(QStringLiteral("AB"), QString()); }), QStringLiteral("empty key"));
        QCOMPARE(messageOf([] { UnscramblePassword(QStringLiteral("ABC"), QStringLiteral("k")); }), QStringLiteral("bad hex"));
        translationDictionary().clear();
    }

    void keyIsAnInstallationSetting()
    {
        testsupport::TemporaryProgramFolder folder;
        QCOMPARE(scrambleKey().size(), 16);
        IniFile(installationSettingsPath()).writeString(QStringLiteral("Security"), QStringLiteral("ScrambleKey"),
                                                        QStringLiteral("site-key"));
        QCOMPARE(scrambleKey(), QStringLiteral("site-key"));
    }

    void withoutSecretStoreTheFileHoldsTheScrambledPassword()
    {
        testsupport::TemporaryProgramFolder folder;
        SecretStore::install(std::make_unique<NoSecretStore>());
        const LoginSettings login{QStringLiteral(" srv "), QStringLiteral("db"), false, QStringLiteral("sa"),
                                  QStringLiteral("s3cret")};
        SaveSettings(QStringLiteral("/x/lang_en.txt"), login, QStringLiteral("/scripts"),
                     PasswordConsent::Store);
        const IniFile ini(AppPaths::settingsFilePath());
        QCOMPARE(ini.readString(QStringLiteral("Server"), QStringLiteral("Password")),
                 ScramblePassword(QStringLiteral("s3cret"), scrambleKey()));
        QCOMPARE(ini.sectionKeys(QStringLiteral("Server")),
                 (QStringList{QStringLiteral("ServerName"), QStringLiteral("Database"), QStringLiteral("WindowsAuth"),
                              QStringLiteral("Login"), QStringLiteral("Password")}));
        const LoginSettings read = ReadLoginSettings(ini.path());
        // Written untrimmed; surrounding blanks are not part of a value when it is read.
        QCOMPARE(read.serverName, QStringLiteral("srv"));
        QCOMPARE(read.password, QStringLiteral("s3cret"));
        QCOMPARE(ini.readString(QStringLiteral("Settings"), QStringLiteral("DiskPath")), QStringLiteral("/scripts"));
    }

    void secretStoreKeepsThePasswordOutOfTheFile()
    {
        testsupport::TemporaryProgramFolder folder;
        std::map<QString, QString> secrets;
        SecretStore::install(std::make_unique<MemorySecretStore>(&secrets));
        const QString profile = AppPaths::profileFilePath(QStringLiteral("Бой"));
        SaveSettingsTo(profile, QString(), {QStringLiteral("srv"), {}, true, {}, QStringLiteral("s3cret")},
                       QString(), PasswordConsent::Store);
        const IniFile ini(profile);
        QCOMPARE(ini.readString(QStringLiteral("Server"), QStringLiteral("Password")), QString());
        QCOMPARE(ini.readString(QStringLiteral("Server"), QStringLiteral("WindowsAuth")), QStringLiteral("1"));
        QCOMPARE(ReadLoginSettings(profile).password, QStringLiteral("s3cret"));

        // Saving again where no store answers moves the password back into the file.
        SecretStore::install(std::make_unique<NoSecretStore>());
        SaveSettingsTo(profile, QString(), {QStringLiteral("srv"), {}, false, {}, QStringLiteral("other")},
                       QString(), PasswordConsent::Store);
        QCOMPARE(ReadLoginSettings(profile).password, QStringLiteral("other"));
    }

    void withoutConsentTheStoredPasswordStaysAsItIs()
    {
        testsupport::TemporaryProgramFolder folder;
        SecretStore::install(std::make_unique<NoSecretStore>());
        const IniFile ini(AppPaths::settingsFilePath());
        const LoginSettings login{QStringLiteral("srv"), QStringLiteral("db"), false, QStringLiteral("sa"),
                                  QStringLiteral("typed")};

        // Nothing stored yet: the other keys are written, the password is not.
        SaveSettings(QString(), login, QString(), PasswordConsent::KeepStored);
        QCOMPARE(ini.readString(QStringLiteral("Server"), QStringLiteral("Login")), QStringLiteral("sa"));
        QVERIFY(!ini.keyExists(QStringLiteral("Server"), QStringLiteral("Password")));

        // A password stored with consent earlier survives later saves without it.
        SaveSettings(QString(), {QStringLiteral("srv"), {}, false, {}, QStringLiteral("old")}, QString(),
                     PasswordConsent::Store);
        SaveSettings(QString(), login, QString(), PasswordConsent::KeepStored);
        QCOMPARE(ReadLoginSettings(ini.path()).password, QStringLiteral("old"));
        QCOMPARE(ini.readString(QStringLiteral("Server"), QStringLiteral("Database")), QStringLiteral("db"));
    }

    void secretThatCannotBeReadIsUnknownAndKept()
    {
        testsupport::TemporaryProgramFolder folder;
        std::map<QString, QString> secrets;
        SecretStore::install(std::make_unique<MemorySecretStore>(&secrets));
        const QString path = AppPaths::settingsFilePath();
        const LoginSettings saved{QStringLiteral("srv"), QStringLiteral("db"), false, QStringLiteral("sa"),
                                  QStringLiteral("s3cret")};
        SaveSettings(QString(), saved, QString(), PasswordConsent::Store);
        QCOMPARE(secrets.size(), size_t(1));

        SecretStore::install(std::make_unique<SilentSecretStore>(&secrets));
        translationDictionary() = {
            {QStringLiteral("Не удалось прочитать пароль из хранилища паролей рабочего стола"),
             QStringLiteral("unreadable")}};
        try {
            ReadLoginSettings(path);
            QFAIL("an unreadable password was read as a value");
        } catch (const SecretStoreError &error) {
            QCOMPARE(error.message(), QStringLiteral("unreadable"));
        }
        translationDictionary().clear();
        LoginSettings fields = ReadLoginFields(path);
        QCOMPARE(fields.login, QStringLiteral("sa"));

        // Even a save with consent leaves an unknown password alone: marker, file and store.
        fields.passwordUnknown = true;
        SaveSettings(QString(), fields, QString(), PasswordConsent::Store);
        const IniFile ini(path);
        QCOMPARE(ini.readString(QStringLiteral("Server"), QStringLiteral("PasswordInSecretStore")),
                 QStringLiteral("1"));
        QCOMPARE(ini.readString(QStringLiteral("Server"), QStringLiteral("Password")), QString());
        QCOMPARE(secrets.begin()->second, QStringLiteral("s3cret"));
    }

    // A settings file or profile made readable by others (by hand, or by an older version) loses
    // its group and other bits as soon as a password goes into it, scrambled or kept in the store;
    // a save without a password keeps the mode the user chose.
    void savingAPasswordMakesTheFileTheOwnersOnly_data()
    {
        QTest::addColumn<bool>("secretStore");
        QTest::addColumn<int>("consent");
        QTest::addColumn<int>("mode");
        QTest::newRow("scrambled into the file") << false << int(PasswordConsent::Store) << 0600;
        QTest::newRow("kept in the secret store") << true << int(PasswordConsent::Store) << 0600;
        QTest::newRow("no password written") << false << int(PasswordConsent::KeepStored) << 0644;
    }
    void savingAPasswordMakesTheFileTheOwnersOnly()
    {
        QFETCH(bool, secretStore);
        QFETCH(int, consent);
        QFETCH(int, mode);
        testsupport::TemporaryProgramFolder folder;
        std::map<QString, QString> secrets;
        if (secretStore)
            SecretStore::install(std::make_unique<MemorySecretStore>(&secrets));
        else
            SecretStore::install(std::make_unique<NoSecretStore>());
        for (const QString &path : {AppPaths::settingsFilePath(), AppPaths::profileFilePath(QStringLiteral("Prod"))}) {
            folder.writeFile(QFileInfo(path).fileName(), "[Server]\nServerName=srv\n");
            QCOMPARE(::chmod(QFile::encodeName(path).constData(), 0644), 0);
            SaveSettingsTo(path, QString(),
                           {QStringLiteral("srv"), QStringLiteral("db"), false, QStringLiteral("sa"),
                            QStringLiteral("s3cret")},
                           QString(), PasswordConsent(consent));
            struct stat info {};
            QCOMPARE(::stat(QFile::encodeName(path).constData(), &info), 0);
            QCOMPARE(int(info.st_mode & 0777), mode);
        }
    }

    // The stored password belongs to a login on a server: after the file's server (or login) is
    // edited by hand, it is not sent to the new one, and two files of the same login share it.
    void secretStoreKeysThePasswordByServerAndLogin()
    {
        testsupport::TemporaryProgramFolder folder;
        std::map<QString, QString> secrets;
        SecretStore::install(std::make_unique<MemorySecretStore>(&secrets));
        const QString path = AppPaths::settingsFilePath();
        SaveSettings(QString(), {QStringLiteral("Prod"), QStringLiteral("db"), false, QStringLiteral("sa"),
                                 QStringLiteral("s3cret")},
                     QString(), PasswordConsent::Store);
        QCOMPARE(secrets, (std::map<QString, QString>{{SecretStoreAccount(QStringLiteral("prod"), QStringLiteral("sa")),
                                                       QStringLiteral("s3cret")}}));
        const QString profile = AppPaths::profileFilePath(QStringLiteral("Same"));
        folder.writeFile(QFileInfo(profile).fileName(),
                         "[Server]\nServerName=PROD\nLogin=sa\nPassword=\nPasswordInSecretStore=1\n");
        QCOMPARE(ReadStoredPassword(profile), QStringLiteral("s3cret"));

        for (const auto &[key, value] : {std::pair{QStringLiteral("ServerName"), QStringLiteral("attacker")},
                                         std::pair{QStringLiteral("Login"), QStringLiteral("other")}}) {
            folder.writeFile(QFileInfo(path).fileName(), "[Server]\nServerName=Prod\nLogin=sa\nPassword=\n"
                                                           "PasswordInSecretStore=1\n");
            QCOMPARE(ReadStoredPassword(path), QStringLiteral("s3cret"));
            IniFile(path).writeString(QStringLiteral("Server"), key, value);
            QVERIFY_THROWS_EXCEPTION(SecretStoreError, ReadStoredPassword(path));
        }
    }

    void filesWithScrambledPasswordsKeepLoading()
    {
        testsupport::TemporaryProgramFolder folder;
        const QString path = folder.writeFile(
            QStringLiteral("Morvex.ini"),
            "[Server]\nServerName=srv\nWindowsAuth=yes\nPassword=" +
                ScramblePassword(QStringLiteral("old"), scrambleKey()).toLatin1() + "\n");
        const LoginSettings read = ReadLoginSettings(path);
        QCOMPARE(read.password, QStringLiteral("old"));
        QVERIFY(!read.windowsAuth);
    }
};

QTEST_GUILESS_MAIN(TestPasswords)
#include "tst_Passwords.moc"
