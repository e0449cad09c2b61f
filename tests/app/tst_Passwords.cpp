#include "app/AppPaths.h"
#include "app/IniFile.h"
#include "app/LoginSettings.h"
#include "app/PasswordScrambler.h"
#include "app/ScrambleKey.h"
#include "app/SecretStore.h"
#include "app/SettingsError.h"
#include "app/Translation.h"
#include "support/TemporaryProgramFolder.h"

#include <QtTest>

#include <map>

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

class NoSecretStore : public SecretStore
{
public:
    bool write(const QString &, const QString &) override { return false; }
    std::optional<QString> read(const QString &) override { return std::nullopt; }
    void remove(const QString &) override {}
};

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
        const LoginSettings login{QStringLiteral(" srv "), QStringLiteral("db"), false, QStringLiteral("sa"), QStringLiteral("s3cret")};
        SaveSettings(QStringLiteral("/x/lang_en.txt"), login, QStringLiteral("/scripts"));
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
        SaveSettingsTo(profile, QString(), {QStringLiteral("srv"), {}, true, {}, QStringLiteral("s3cret")}, QString());
        const IniFile ini(profile);
        QCOMPARE(ini.readString(QStringLiteral("Server"), QStringLiteral("Password")), QString());
        QCOMPARE(ini.readString(QStringLiteral("Server"), QStringLiteral("WindowsAuth")), QStringLiteral("1"));
        QCOMPARE(ReadLoginSettings(profile).password, QStringLiteral("s3cret"));

        // Saving again where no store answers moves the password back into the file.
        SecretStore::install(std::make_unique<NoSecretStore>());
        SaveSettingsTo(profile, QString(), {QStringLiteral("srv"), {}, false, {}, QStringLiteral("other")}, QString());
        QCOMPARE(ReadLoginSettings(profile).password, QStringLiteral("other"));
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
