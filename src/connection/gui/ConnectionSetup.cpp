#include "connection/gui/ConnectionSetup.h"

#include "app/AppPaths.h"
#include "app/IniFile.h"
#include "app/ShellState.h"
#include "app/Translation.h"
#include "app/gui/CommandRunner.h"
#include "app/gui/Dialogs.h"
#include "app/gui/MainWindow.h"
#include "app/gui/RunOnServer.h"
#include "connection/ConnectionString.h"
#include "connection/gui/LoginDialog.h"
#include "db/DatabaseError.h"
#include "db/Query.h"

#include <QCheckBox>
#include <QDateTimeEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>

namespace connection {

QString ExcludedLinkedServer()
{
    return app::IniFile(app::AppPaths::settingsFilePath())
        .readString(QStringLiteral("Settings"), QStringLiteral("ExcludedLinkedServer"));
}

void SetUpConnection(app::MainWindow &window, LoginDialog &dialog, SetUpVariant variant)
{
    const bool login = variant == SetUpVariant::Login;
    const app::LoginSettings fields = dialog.loginSettings();
    auto *diskPath = window.widget<QLineEdit>(QStringLiteral("Edit3"));

    if (login && dialog.findChild<QCheckBox *>(QStringLiteral("CheckBox1"))->isChecked())
        app::SaveSettings(app::shellState().CurrentLanguageFile, fields, diskPath->text(),
                          app::PasswordConsent::Store);

    // The title and the status lines are built from translated pieces; a language switch resets
    // them to their (empty) design texts and builds them again in the new language.
    const auto title = [login, windowsAuth = fields.windowsAuth, user = fields.login] {
        if (login) {
            return app::Translate(QStringLiteral("Поиск по базе данных -")) +
                   (windowsAuth ? app::Translate(QStringLiteral("Windows authentication")) : user);
        }
        return app::Translate(QStringLiteral("Поиск по базе данных -)")) + QLatin1Char(' ') + user;
    };
    QPointer<LoginDialog> versionSource(&dialog);
    const auto setTitleAndVersion = [&window, title, versionSource] {
        window.setWindowTitle(title());
        if (versionSource)
            window.setStatusText(2, versionSource->versionLine());
    };
    window.setConnectionCaptions(setTitleAndVersion);
    window.widget<QDateTimeEdit>(QStringLiteral("DateTimePicker2"))
        ->setDateTime(QDateTime::currentDateTime());

    db::Connection &connection = window.connection();
    QStringList databases;
    try {
        const db::ResultSet rows = app::RunOnServer(window, [&connection] {
            db::Query QDBList(connection);
            QDBList.setSql(DatabaseListQuery());
            return QDBList.open();
        });
        for (int row = 0; row < rows.rowCount(); ++row)
            databases.append(rows.value(row, QStringLiteral("name")).toString());
    } catch (const db::CancelledError &) {
        // A cancel ends the set-up at this step too, but it is not an error.
        window.setStatusText(0, app::CancelledStatusText());
        return;
    } catch (const db::DatabaseError &error) {
        app::Dialogs::error(&window, error.message());
        return;
    }

    window.LinkedMySqlServers.clear();
    try {
        const QStringList linkedServersQuery = LinkedMySqlServersQuery(ExcludedLinkedServer());
        const db::ResultSet servers = app::RunOnServer(window, [&connection, &linkedServersQuery] {
            db::Query qLinkedMySQLsrv(connection);
            qLinkedMySQLsrv.setSql(linkedServersQuery);
            return qLinkedMySQLsrv.open();
        });
        for (int row = 0; row < servers.rowCount(); ++row)
            window.LinkedMySqlServers +=
                QLatin1Char(',') + servers.value(row, QStringLiteral("SRV_NAME")).toString();
    } catch (const db::CancelledError &) {
        window.setStatusText(0, app::CancelledStatusText());
        return;
    } catch (const db::DatabaseError &error) {
        // The linked servers only add the MySQL rows' commands: the user is told, and the window
        // is set up with its databases all the same.
        app::Dialogs::error(&window, error.message());
    }

    // The database typed in the dialog when the server has it, as a profile's; after a login the
    // one read from the settings file otherwise.
    int selected = databases.indexOf(fields.database.trimmed());
    if (selected < 0 && login)
        selected = databases.indexOf(app::shellState().StartupDatabase);
    window.setDatabases(databases, selected >= 0 ? selected : (databases.isEmpty() ? -1 : 0));

    window.show();
    window.raise();
    window.activateWindow();

    const QString server = ServerNameFromConnectionString(connection.connectionString());
    QString suffix;
    try {
        const QString versionQuery = login ? LoginVersionQuery() : ProfileVersionQuery();
        const db::ResultSet version = app::RunOnServer(window, [&connection, &versionQuery] {
            db::Query qVer(connection);
            qVer.addLine(versionQuery);
            return qVer.open();
        });
        if (version.rowCount() > 0)
            suffix = VersionSuffix(version.value(0, QStringLiteral("v")).toString());
    } catch (const db::CancelledError &) {
        // Cancelled: the status line says so, and the window is set up without the version.
        window.setStatusText(0, app::CancelledStatusText());
    } catch (const std::exception &) {
        // A server that will not tell its version is still usable; the status line just lacks it.
        suffix.clear();
    }

    if (login) {
        window.widget<QLabel>(QStringLiteral("Label5"))
            ->setText(app::Translate(QStringLiteral("База данных:")));
    } else {
        window.widget<QLabel>(QStringLiteral("Label5"))
            ->setText(app::Translate(QStringLiteral("База данных")) + QStringLiteral(": "));
    }
    window.setConnectionCaptions([&window, setTitleAndVersion, login, server, suffix] {
        setTitleAndVersion();
        if (login)
            window.setStatusText(1, app::Translate(QStringLiteral("Сервер:")) + server + suffix);
        else
            window.setStatusText(1, app::Translate(QStringLiteral("Сервер")) + QStringLiteral(": ") + server +
                                        suffix);
    });
    if (login)
        dialog.makeTransparent();
}

} // namespace connection
