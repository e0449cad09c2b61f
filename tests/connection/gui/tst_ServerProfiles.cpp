#include "ConnectionFixture.h"

#include "connection/ServerProfiles.h"
#include "connection/gui/LoginDialog.h"
#include "connection/gui/SaveServerDialog.h"
#include "connection/gui/ServerCommands.h"

#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>

using connection::LoginDialog;

namespace {

// Answers the save-server dialog: types the name and presses Сохранить.
std::function<int(QDialog *)> typeName(const QString &name)
{
    return [name](QDialog *dialog) {
        dialog->findChild<QLineEdit *>(QStringLiteral("Edit1"))->setText(name);
        dialog->findChild<QPushButton *>(QStringLiteral("Button1"))->click();
        return dialog->result();
    };
}

QStringList profileItems(app::MainWindow *window)
{
    QStringList items;
    bool afterSeparator = false;
    const auto actions = window->menu(QStringLiteral("Server1"))->actions();
    for (QAction *action : actions) {
        if (afterSeparator)
            items.append(action->text());
        if (action->objectName() == QLatin1String("N81"))
            afterSeparator = true;
    }
    return items;
}

QAction *profileItem(app::MainWindow *window, const QString &name)
{
    const auto actions = window->menu(QStringLiteral("Server1"))->actions();
    for (QAction *action : actions)
        if (action->text() == name && action->objectName().isEmpty())
            return action;
    return nullptr;
}

} // namespace

class tst_ServerProfiles : public QObject
{
    Q_OBJECT

private slots:
    void savingWritesTheProfileAndAddsAnItem()
    {
        ConnectionFixture f;
        f.writeSettings();
        LoginDialog dialog;
        dialog.show();
        app::MainWindow *window = dialog.mainWindow();
        window->widget<QLineEdit>(QStringLiteral("Edit3"))->setText(QStringLiteral("/scripts"));
        QVERIFY(profileItems(window).isEmpty());

        f.dialogs.queueDialog(typeName(QString::fromUtf8(" Тест")));
        window->action(QStringLiteral("N80"))->trigger();
        const QString path = f.folder.filePath(QString::fromUtf8("Morvex_ Тест.ini"));
        QVERIFY(QFile::exists(path));
        QCOMPARE(QFileInfo(path).permissions() & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
        const app::IniFile profile(path);
        QCOMPARE(profile.readString(QStringLiteral("Server"), QStringLiteral("ServerName")), f.serverName());
        QCOMPARE(profile.readString(QStringLiteral("Server"), QStringLiteral("Database")), QStringLiteral("Sales"));
        QCOMPARE(profile.readString(QStringLiteral("Server"), QStringLiteral("WindowsAuth")), QStringLiteral("0"));
        QCOMPARE(profile.readString(QStringLiteral("Server"), QStringLiteral("Login")), QStringLiteral("sa"));
        QCOMPARE(app::UnscramblePassword(profile.readString(QStringLiteral("Server"), QStringLiteral("Password")),
                                         app::scrambleKey()),
                 QStringLiteral("secret"));
        QCOMPARE(profile.readString(QStringLiteral("Settings"), QStringLiteral("DiskPath")), QStringLiteral("/scripts"));
        QVERIFY(profile.keyExists(QStringLiteral("Interface"), QStringLiteral("LanguageFile")));
        QCOMPARE(profileItems(window), QStringList{QString::fromUtf8(" Тест")});

        // The same name again: the file is rewritten and a second item appears.
        f.dialogs.queueDialog(typeName(QString::fromUtf8(" Тест")));
        window->action(QStringLiteral("ToolButton14"))->trigger();
        QCOMPARE(profileItems(window).size(), 2);

        // The close box (a rejected dialog) writes nothing.
        window->action(QStringLiteral("N80"))->trigger();
        QCOMPARE(profileItems(window).size(), 2);
    }

    void anUnwritableNameAddsNoItem()
    {
        ConnectionFixture f;
        f.writeSettings();
        LoginDialog dialog;
        dialog.show();
        app::MainWindow *window = dialog.mainWindow();
        f.dialogs.clear();
        f.dialogs.queueDialog(typeName(QStringLiteral("a/b")));
        window->action(QStringLiteral("N80"))->trigger();
        QCOMPARE(f.dialogs.messages().size(), 1);
        QVERIFY(f.dialogs.messages().first().startsWith(QStringLiteral("Unable to write to ")));
        QVERIFY(profileItems(window).isEmpty());
    }

    void profilesFoundAtStartAreListedByName()
    {
        ConnectionFixture f;
        f.folder.writeFile(QStringLiteral("Morvex_Prod.ini"), "[Server]\n");
        f.folder.writeFile(QStringLiteral("Morvex_Odd.ini.ini"), "[Server]\n");
        f.folder.writeFile(QStringLiteral("Other_X.ini"), "[Server]\n");
        // Opening builds the path from the name in this case; other cases could not be opened.
        f.folder.writeFile(QStringLiteral("morvex_low.ini"), "[Server]\n");
        f.folder.writeFile(QStringLiteral("Morvex_Caps.INI"), "[Server]\n");
        f.writeSettings();
        LoginDialog dialog;
        dialog.show();
        app::MainWindow *window = dialog.mainWindow();
        QStringList names = profileItems(window);
        names.sort();
        QCOMPARE(names, QStringList({QStringLiteral("Odd"), QStringLiteral("Prod")}));
        QVERIFY(window->action(QStringLiteral("N81"))->isVisible());
        QCOMPARE(window->imageIndex(profileItem(window, QStringLiteral("Prod"))), 2);

        // "Odd" stands for Morvex_Odd.ini, which does not exist: clicking it does nothing.
        f.server.clearRequests();
        profileItem(window, QStringLiteral("Odd"))->trigger();
        QVERIFY(f.server.requests().isEmpty());
        QVERIFY(f.dialogs.messages().isEmpty());
    }

    void openingAProfileReconnectsWithItsOwnCaptions()
    {
        ConnectionFixture f;
        f.writeSettings();
        LoginDialog dialog;
        dialog.show();
        app::MainWindow *window = dialog.mainWindow();
        connection::WriteServerProfile(QStringLiteral("Stock"), QString(),
                                       {f.serverName(), QStringLiteral("Stock"), false, QStringLiteral("sa"),
                                        QStringLiteral("secret")},
                                       QStringLiteral("/stock/sql"));
        window->findChild<connection::ServerCommands *>()->AddProfileItems();
        const int loginsBefore = f.server.loginCount();

        profileItem(window, QStringLiteral("Stock"))->trigger();
        QVERIFY2(f.dialogs.messages().isEmpty(), qPrintable(f.dialogs.messages().join(QLatin1Char('\n'))));
        QCOMPARE(f.server.loginCount(), loginsBefore + 1);
        QCOMPARE(window->windowTitle(), QString::fromUtf8("Поиск по базе данных -) sa"));
        QCOMPARE(window->widget<QLabel>(QStringLiteral("Label5"))->text(), QString::fromUtf8("База данных: "));
        QVERIFY(window->statusText(1).startsWith(QString::fromUtf8("Сервер: ") + f.serverName() + QStringLiteral(" (SRV1")));
        QCOMPARE(window->widget<QComboBox>(QStringLiteral("ComboBox1"))->currentText(), QStringLiteral("Stock"));
        QCOMPARE(window->widget<QLineEdit>(QStringLiteral("Edit3"))->text(), QStringLiteral("/stock/sql"));
        QCOMPARE(dialog.loginSettings().database, QStringLiteral("Stock"));
        QCOMPARE(f.requestsContaining(QStringLiteral("select @@SERVERNAME +' '+ @@Version v")), 1);
        QVERIFY(!dialog.isVisible());
    }

    void aBrokenPasswordStopsBeforeConnecting()
    {
        ConnectionFixture f;
        f.writeSettings();
        LoginDialog dialog;
        dialog.show();
        app::MainWindow *window = dialog.mainWindow();
        f.folder.writeFile(QStringLiteral("Morvex_Bad.ini"),
                           "[Server]\nServerName=elsewhere\nDatabase=Other\nLogin=bob\nPassword=ABC\n");
        window->findChild<connection::ServerCommands *>()->AddProfileItems();
        f.dialogs.clear();
        const int loginsBefore = f.server.loginCount();
        profileItem(window, QStringLiteral("Bad"))->trigger();
        QCOMPARE(f.dialogs.messages(), QStringList{QString::fromUtf8("Некорректная hex-строка")});
        QCOMPARE(dialog.loginSettings().serverName, QStringLiteral("elsewhere"));
        QCOMPARE(dialog.loginSettings().login, QStringLiteral("bob"));
        QCOMPARE(dialog.loginSettings().password, QStringLiteral("secret"));
        QCOMPARE(f.server.loginCount(), loginsBefore);
        QVERIFY(window->connection().isOpen());
        QVERIFY(window->connection().connectionString().contains(f.serverName()));
    }

    void anUnreadableProfilePasswordIsNotOverwritten()
    {
        ConnectionFixture f;
        f.writeSettings();
        LoginDialog dialog;
        dialog.show();
        app::MainWindow *window = dialog.mainWindow();
        const QString path = f.folder.writeFile(QStringLiteral("Morvex_Vault.ini"),
                                                "[Server]\nServerName=vault\nDatabase=Keys\nWindowsAuth="
                                                "0\nLogin=bob\nPassword=\nPasswordInSecretStore=1\n");
        const QString account = app::SecretStoreAccount(QStringLiteral("vault"), QStringLiteral("bob"));
        std::map<QString, QString> secrets{{account, QStringLiteral("hidden")}};
        app::SecretStore::install(std::make_unique<ConnectionFixture::SilentSecretStore>(&secrets));
        window->findChild<connection::ServerCommands *>()->AddProfileItems();
        f.dialogs.clear();
        const int loginsBefore = f.server.loginCount();

        profileItem(window, QStringLiteral("Vault"))->trigger();
        QCOMPARE(f.dialogs.messages(),
                 QStringList{
                     QString::fromUtf8("Не удалось прочитать пароль из хранилища паролей рабочего стола")});
        QCOMPARE(dialog.loginSettings().serverName, QStringLiteral("vault"));
        QCOMPARE(dialog.loginSettings().login, QStringLiteral("bob"));
        QCOMPARE(dialog.loginSettings().password, QString());
        QCOMPARE(f.server.loginCount(), loginsBefore);
        QVERIFY(window->connection().isOpen());

        // Saving the profile again under its name keeps its secret where it is.
        f.dialogs.queueDialog(typeName(QStringLiteral("Vault")));
        window->action(QStringLiteral("N80"))->trigger();
        const app::IniFile profile(path);
        QCOMPARE(profile.readString(QStringLiteral("Server"), QStringLiteral("PasswordInSecretStore")),
                 QStringLiteral("1"));
        QCOMPARE(profile.readString(QStringLiteral("Server"), QStringLiteral("Password")), QString());
        QCOMPARE(secrets, (std::map<QString, QString>{{account, QStringLiteral("hidden")}}));
    }

    void aConnectionFailureSetsReloginMode()
    {
        ConnectionFixture f;
        f.writeSettings();
        LoginDialog dialog;
        dialog.show();
        app::MainWindow *window = dialog.mainWindow();
        connection::WriteServerProfile(QStringLiteral("Wrong"), QString(),
                                       {f.serverName(), QStringLiteral("Sales"), false, QStringLiteral("sa"),
                                        QStringLiteral("bad")},
                                       QString());
        window->findChild<connection::ServerCommands *>()->AddProfileItems();
        f.dialogs.clear();
        profileItem(window, QStringLiteral("Wrong"))->trigger();
        QCOMPARE(f.dialogs.messages().size(), 1);
        QVERIFY2(f.dialogs.messages().first().contains(QStringLiteral("Login failed")),
                 qPrintable(f.dialogs.messages().first()));
        QVERIFY(app::shellState().ReloginMode);
        QVERIFY(!window->connection().isOpen());
    }

    // A profile may turn encryption off for its server (UseEncryptionForData=0), as the connection
    // string's "Use Encryption for Data=False"; saving keeps what the profile said.
    void profilesKeepTheEncryptionKeywords()
    {
        ConnectionFixture f;
        f.writeSettings();
        LoginDialog dialog;
        dialog.show();
        app::MainWindow *window = dialog.mainWindow();
        QVERIFY(window->connection().isOpen());
        // The server is now one that cannot do TLS.
        f.server.setEncryption(testsupport::TdsEncryption::NotSupported);
        app::LoginSettings old{f.serverName(), QStringLiteral("Sales"), false, QStringLiteral("sa"),
                               QStringLiteral("secret")};
        old.encryptData = false;
        connection::WriteServerProfile(QStringLiteral("Old"), QString(), old, QString());
        connection::WriteServerProfile(QStringLiteral("Default"), QString(),
                                       {f.serverName(), QStringLiteral("Sales"), false, QStringLiteral("sa"),
                                        QStringLiteral("secret")},
                                       QString());
        const app::IniFile defaults(f.folder.filePath(QStringLiteral("Morvex_Default.ini")));
        QVERIFY(!defaults.keyExists(QStringLiteral("Server"), QStringLiteral("UseEncryptionForData")));
        QVERIFY(!defaults.keyExists(QStringLiteral("Server"), QStringLiteral("TrustServerCertificate")));
        window->findChild<connection::ServerCommands *>()->AddProfileItems();

        f.dialogs.clear();
        profileItem(window, QStringLiteral("Default"))->trigger();
        QCOMPARE(f.dialogs.messages().size(), 1);
        QVERIFY2(f.dialogs.messages().first().contains(QString::fromUtf8("не поддерживает шифрование")),
                 qPrintable(f.dialogs.messages().first()));

        f.dialogs.clear();
        profileItem(window, QStringLiteral("Old"))->trigger();
        QVERIFY2(f.dialogs.messages().isEmpty(), qPrintable(f.dialogs.messages().join(QLatin1Char('\n'))));
        QVERIFY(window->connection().isOpen());
        QVERIFY(window->connection().connectionString().contains(QStringLiteral("Use Encryption for Data=False")));
        QVERIFY(!f.server.connections().last().loginEncrypted);

        f.dialogs.queueDialog(typeName(QStringLiteral("Copy")));
        window->action(QStringLiteral("N80"))->trigger();
        QCOMPARE(app::IniFile(f.folder.filePath(QStringLiteral("Morvex_Copy.ini")))
                     .readString(QStringLiteral("Server"), QStringLiteral("UseEncryptionForData")),
                 QStringLiteral("0"));
    }

    void saveDialogGivesTheNameOnlyOnSave()
    {
        ConnectionFixture f;
        connection::SaveServerDialog dialog;
        dialog.findChild<QLineEdit *>(QStringLiteral("Edit1"))->setText(QStringLiteral(" x "));
        dialog.findChild<QPushButton *>(QStringLiteral("Button2"))->click();
        QCOMPARE(dialog.profileName(), QString());
        dialog.findChild<QPushButton *>(QStringLiteral("Button1"))->click();
        QCOMPARE(dialog.profileName(), QStringLiteral(" x "));
    }
};

QTEST_MAIN(tst_ServerProfiles)
#include "tst_ServerProfiles.moc"
