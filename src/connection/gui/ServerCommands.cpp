#include "connection/gui/ServerCommands.h"

#include "app/AppPaths.h"
#include "app/ShellState.h"
#include "app/gui/CommandRunner.h"
#include "app/gui/Dialogs.h"
#include "app/gui/QueryErrorMessage.h"
#include "connection/ServerProfiles.h"
#include "connection/gui/CertificateTrustBox.h"
#include "connection/gui/ConnectionSetup.h"
#include "connection/gui/LoginAttempt.h"
#include "connection/gui/LoginDialog.h"
#include "connection/gui/SaveServerDialog.h"
#include "db/DatabaseError.h"

#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>

#include <memory>

namespace connection {

ServerCommands::ServerCommands(app::MainWindow &window) : CommandsBase(window)
{
    connectAction(QStringLiteral("N8"), [this] { ChangeServer(); });
    connectAction(QStringLiteral("ToolButton3"), [this] { ChangeServer(); });
    if (auto *hidden = window.widget<QPushButton>(QStringLiteral("Button3")))
        connect(hidden, &QPushButton::clicked, this, &ServerCommands::ChangeServer);
    connectAction(QStringLiteral("N28"), [this] { N28Click(); });
    connectAction(QStringLiteral("N80"), [this] { N80Click(); });
    connectAction(QStringLiteral("ToolButton14"), [this] { N80Click(); });
    connect(&window, &app::MainWindow::firstShown, this, &ServerCommands::AddProfileItems);
}

LoginDialog *ServerCommands::loginDialog() const
{
    return qobject_cast<LoginDialog *>(window().loginDialog());
}

void ServerCommands::ChangeServer()
{
    if (LoginDialog *dialog = loginDialog())
        dialog->makeOpaque();
    app::shellState().ReloginMode = true;
}

void ServerCommands::N28Click()
{
    window().close();
}

void ServerCommands::N80Click()
{
    const auto dialog = std::make_unique<SaveServerDialog>(&window());
    app::Dialogs::exec(dialog.get());
    const QString name = dialog->profileName();
    if (name.isEmpty())
        return;
    SaveServerProfile(name);
}

void ServerCommands::SaveServerProfile(const QString &name)
{
    const LoginDialog *dialog = loginDialog();
    const app::LoginSettings fields = dialog ? dialog->loginSettings() : app::LoginSettings{};
    WriteServerProfile(name, app::shellState().CurrentLanguageFile, fields,
                       window().widget<QLineEdit>(QStringLiteral("Edit3"))->text());
    addProfileItem(name);
}

QAction *ServerCommands::addProfileItem(const QString &name)
{
    QAction *item = window().menu(QStringLiteral("Server1"))->addAction(name);
    connect(item, &QAction::triggered, this,
            [this, item] { app::RunCommand(&window(), [this, item] { Morvex1Click(item); }); });
    return item;
}

void ServerCommands::AddProfileItems()
{
    const QStringList files = FindProfileFiles();
    for (const QString &file : files) {
        window().action(QStringLiteral("N81"))->setVisible(true);
        QAction *item = addProfileItem(ProfileNameFromFileName(file));
        window().setImageIndex(item, app::ImageList::kServerProfileImage);
    }
}

void ServerCommands::Morvex1Click(QAction *item)
{
    const QString path = app::AppPaths::profileFilePath(item->text());
    if (!QFileInfo::exists(path))
        return;
    LoginDialog *dialog = loginDialog();
    if (!dialog)
        return;

    const ServerProfile profile = ReadServerProfile(path);
    app::LoginSettings fields = profile.login;
    fields.password = dialog->loginSettings().password;
    fields.passwordUnknown = dialog->loginSettings().passwordUnknown;
    dialog->setFields(fields);
    try {
        fields.password = ReadProfilePassword(path);
        fields.passwordUnknown = false;
    } catch (const app::SecretStoreError &error) {
        // The profile's password is unknown: the dialog must not offer the previous server's
        // password for it, nor let a later save overwrite the stored one.
        fields.password.clear();
        fields.passwordUnknown = true;
        dialog->setFields(fields);
        app::Dialogs::error(&window(), error.message());
        return;
    } catch (...) {
        // The other fields already show the profile; the connection stays as it was.
        app::ShowCommandError(&window(), std::current_exception());
        return;
    }
    dialog->setFields(fields);
    window().widget<QLineEdit>(QStringLiteral("Edit3"))->setText(profile.diskPath);

    QString connectionString;
    try {
        connectionString = BuildConnectionString(dialog->fields());
    } catch (const ValidationError &error) {
        app::Dialogs::error(&window(), error.message());
        return;
    }
    db::Connection &connection = window().connection();
    const db::TlsOptions tls = dialog->certificateTrustBox()->tlsOptionsFor(dialog->fields().server);
    // The profile's server is logged into on the worker; as before, a login that fails (or that
    // the user abandons) leaves the connection closed and aimed at the profile's server.
    const auto aimAtProfile = [&] {
        connection.close();
        connection.setConnectionString(connectionString);
        connection.setTlsOptions(tls);
        app::shellState().ReloginMode = true;
    };
    try {
        const auto opened = OpenBeside(window(), connectionString, tls);
        connection.swap(*opened);
    } catch (const db::CancelledError &) {
        aimAtProfile();
        window().setStatusText(0, app::CancelledStatusText());
        return;
    } catch (const db::DatabaseError &error) {
        aimAtProfile();
        // A refused certificate can be trusted in the login dialog, which "Сменить сервер" shows.
        dialog->offerCertificateTrust(error);
        app::Dialogs::error(&window(), app::LoginErrorMessage(error));
        return;
    }
    SetUpConnection(window(), *dialog, SetUpVariant::Profile);
}

} // namespace connection
