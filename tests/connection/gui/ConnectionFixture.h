#pragma once

#include "app/IniFile.h"
#include "app/PasswordScrambler.h"
#include "app/ScrambleKey.h"
#include "app/SecretStore.h"
#include "app/ShellState.h"
#include "app/Translation.h"
#include "app/gui/MainWindow.h"
#include "app/gui/ScriptedDialogs.h"
#include "support/ScriptedTdsServer.h"
#include "support/NoSecretStore.h"
#include "support/SilentSecretStore.h"
#include "support/TemporaryProgramFolder.h"
#include "support/TestCertificates.h"

#include <QDir>

#include <map>

// Shared set-up of the login and profile tests: a temporary program folder, a scripted server
// with two databases, two linked MySQL servers and a version, and scripted dialogs. Logins are
// encrypted and verified as in the field: the server presents a certificate of a test authority,
// which the settings name as the company's (CAFile).
struct ConnectionFixture
{
    // Passwords go to the settings files in their scrambled form, as on a machine without a
    // desktop secret store.
    using NoSecretStore = testsupport::NoSecretStore;
    using SilentSecretStore = testsupport::SilentSecretStore;

    testsupport::TemporaryProgramFolder folder;
    testsupport::ScriptedTdsServer server;
    app::ScriptedDialogs dialogs;
    QString previousDirectory = QDir::currentPath();

    static const testsupport::TestCertificates &certificates()
    {
        static const testsupport::TestCertificates made;
        return made;
    }

    ConnectionFixture()
    {
        app::shellState() = {};
        app::translationDictionary().clear();
        app::MainWindow::setSplashDuration(0);
        app::SecretStore::install(std::make_unique<NoSecretStore>());
        // The login dialog loads "lang_en.txt" from the working directory; keep the tests in Russian.
        QDir::setCurrent(folder.path());
        server.setDatabases({QStringLiteral("Sales"), QStringLiteral("Stock"), QStringLiteral("master")});
        answerDatabases({QStringLiteral("Sales"), QStringLiteral("Stock")});
        server.answer(QStringLiteral("sp_linkedservers"),
                      testsupport::TdsReply().resultSet({{QStringLiteral("SRV_NAME"), testsupport::TdsType::VarChar, 200}},
                                                        {{QStringLiteral("MY1")}, {QStringLiteral("MY2")}}));
        server.answer(QStringLiteral("@@SERVERNAME"),
                      testsupport::TdsReply().resultSet(
                          {{QStringLiteral("v"), testsupport::TdsType::NVarChar, 400}},
                          {{QStringLiteral("SRV1 Microsoft SQL Server 2019 (RTM)\n\tCopyright (C) 2019")}}));
        server.setEncryption(testsupport::TdsEncryption::Offered, {certificates().valid()});
        app::IniFile(settingsPath()).writeString(QStringLiteral("Security"), QStringLiteral("CAFile"),
                                                 certificates().authorityFile());
    }

    ~ConnectionFixture()
    {
        QDir::setCurrent(previousDirectory);
        app::SecretStore::install(nullptr);
        app::shellState() = {};
    }

    void answerDatabases(const QStringList &names)
    {
        QList<QVariantList> rows;
        for (const QString &name : names)
            rows.append({name});
        server.answer(QStringLiteral("FROM sys.databases"),
                      testsupport::TdsReply().resultSet({{QStringLiteral("name"), testsupport::TdsType::NVarChar, 128}},
                                                        rows));
    }

    QString serverName() const { return QStringLiteral("127.0.0.1,%1").arg(server.port()); }

    QString settingsPath() const { return folder.filePath(QStringLiteral("Morvex.ini")); }

    void writeSettings(const QString &database = QStringLiteral("Sales"), const QString &password = QStringLiteral("secret"),
                       const QString &serverName = {})
    {
        app::IniFile ini(settingsPath());
        ini.writeString(QStringLiteral("Server"), QStringLiteral("ServerName"), serverName.isEmpty() ? this->serverName() : serverName);
        ini.writeString(QStringLiteral("Server"), QStringLiteral("Database"), database);
        ini.writeString(QStringLiteral("Server"), QStringLiteral("WindowsAuth"), QStringLiteral("0"));
        ini.writeString(QStringLiteral("Server"), QStringLiteral("Login"), QStringLiteral("sa"));
        ini.writeString(QStringLiteral("Server"), QStringLiteral("Password"),
                        app::ScramblePassword(password, app::scrambleKey()));
    }

    int requestsContaining(const QString &text) const
    {
        int count = 0;
        for (const testsupport::TdsRequest &request : server.requests())
            if (request.sql.contains(text))
                ++count;
        return count;
    }
};
