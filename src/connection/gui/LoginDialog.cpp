#include "connection/gui/LoginDialog.h"

#include "app/AppPaths.h"
#include "app/FileVersion.h"
#include "app/IniFile.h"
#include "app/InterfaceLanguage.h"
#include "app/ShellState.h"
#include "app/StartupLanguage.h"
#include "app/Translation.h"
#include "app/gui/BusyIndicator.h"
#include "app/gui/CaptionWidth.h"
#include "app/gui/CommandRunner.h"
#include "app/gui/DesignedWidget.h"
#include "app/gui/Dialogs.h"
#include "app/gui/FormTranslation.h"
#include "app/gui/MainWindow.h"
#include "app/gui/QueryErrorMessage.h"
#include "connection/gui/CertificateTrustBox.h"
#include "connection/gui/ConnectionSetup.h"
#include "connection/gui/LoginAttempt.h"
#include "db/CertificateError.h"
#include "db/Connection.h"
#include "db/DatabaseError.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSpacerItem>
#include <QVBoxLayout>

namespace connection {

namespace {

using app::named;

constexpr int kDesignedWidth = 244;

QString text(const char *designText)
{
    return QString::fromUtf8(designText);
}

} // namespace

LoginDialog::LoginDialog(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(text("Вход на SQL-сервер "));
    setModal(false);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 10, 12, 10);
    layout->setSpacing(3);
    auto *title = named(new QLabel(text("Поисковик по базам данных"), this), "Label5");
    QFont titleFont = title->font();
    titleFont.setBold(true);
    title->setFont(titleFont);
    title->setAlignment(Qt::AlignCenter);
    layout->addWidget(title);
    Label7 = named(new QLabel(this), "Label7");
    Label7->setAlignment(Qt::AlignCenter);
    layout->addWidget(Label7);
    layout->addSpacing(6);

    auto addField = [&](const char *labelName, const char *caption, const char *editName) {
        auto *label = named(new QLabel(text(caption), this), labelName);
        auto *edit = named(new QLineEdit(this), editName);
        label->setBuddy(edit);
        layout->addWidget(label);
        layout->addWidget(edit);
        return std::pair{label, edit};
    };
    Edit1 = addField("Label1", "Имя сервера", "Edit1").second;
    Edit2 = addField("Label2", "База данных", "Edit2").second;
    std::tie(Label3, Edit3) = addField("Label3", "Имя пользователя", "Edit3");
    std::tie(Label4, Edit4) = addField("Label4", "Пароль", "Edit4");
    Edit4->setEchoMode(QLineEdit::Password);

    layout->addSpacing(4);
    CheckBox1 = named(new QCheckBox(text("Запомнить и больше не спрашивать"), this), "CheckBox1");
    layout->addWidget(CheckBox1);
    CheckBox2 = named(new QCheckBox(text("Авторизация Windows"), this), "CheckBox2");
    layout->addWidget(CheckBox2);
    CheckBox3 = named(new CertificateTrustBox(this), "CheckBox3");
    layout->addWidget(CheckBox3);
    layout->addSpacing(6);

    auto *buttons = new QHBoxLayout;
    auto *login = named(new QPushButton(text("Войти"), this), "Button1");
    login->setDefault(true);
    auto *cancel = named(new QPushButton(text("Отмена"), this), "Button2");
    buttons->addWidget(login);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    // The width comes from this spacer (see fitToTexts); the height is what the dialog shows, so
    // that no empty band is left under the buttons when the trust box or the busy indicator comes
    // or goes.
    m_widthSpacer = new QSpacerItem(kDesignedWidth, 0, QSizePolicy::Fixed, QSizePolicy::Fixed);
    layout->addSpacerItem(m_widthSpacer);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(CheckBox2, &QCheckBox::clicked, this, &LoginDialog::UpdateAuthControls);
    // A password typed by the user is known, whatever the store did.
    connect(Edit4, &QLineEdit::textEdited, this, [this] { m_passwordUnknown = false; });
    connect(login, &QPushButton::clicked, this,
            [this] { app::RunCommand(this, [this] { Button1Click(); }); });
    connect(cancel, &QPushButton::clicked, this, &LoginDialog::Button2Click);

    // Every window of a start shows the same language: the saved one, else the desktop's.
    if (!app::shellState().ReloginMode)
        app::LoadLanguageFile(app::StartupLanguageFile());
    app::CaptureFormTexts(this);
    app::ApplyFormTranslation(this);
    UpdateAuthControls();

    // The translation of the texts follows the language by itself; the version line is built.
    connect(&app::languageChanges(), &app::LanguageChanges::changed, this, [this] {
        if (!Label7->text().isEmpty())
            Label7->setText(versionLine());
        fitToTexts();
    });
    fitToTexts();
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

LoginDialog::~LoginDialog() = default;

void LoginDialog::fitToTexts()
{
    // The designed width at least, and wide enough for the title too: a window manager elides a
    // title wider than its window.
    const QMargins margins = layout()->contentsMargins();
    const int width = std::max(kDesignedWidth, app::TitleWidth(this)) - margins.left() - margins.right();
    m_widthSpacer->changeSize(width, 0, QSizePolicy::Fixed, QSizePolicy::Fixed);
    layout()->invalidate();
    layout()->activate();
}

LoginFields LoginDialog::fields() const
{
    return {Edit1->text(),          Edit2->text(), Edit3->text(),           Edit4->text(),
            CheckBox2->isChecked(), m_encryptData, m_trustServerCertificate};
}

app::LoginSettings LoginDialog::loginSettings() const
{
    return {Edit1->text(), Edit2->text(),     CheckBox2->isChecked(), Edit3->text(),
            Edit4->text(), m_passwordUnknown, m_encryptData,          m_trustServerCertificate};
}

void LoginDialog::setFields(const app::LoginSettings &settings)
{
    Edit1->setText(settings.serverName);
    Edit2->setText(settings.database);
    CheckBox2->setChecked(settings.windowsAuth);
    Edit3->setText(settings.login);
    Edit4->setText(settings.password);
    m_passwordUnknown = settings.passwordUnknown;
    m_encryptData = settings.encryptData;
    m_trustServerCertificate = settings.trustServerCertificate;
    UpdateAuthControls();
}

void LoginDialog::offerCertificateTrust(const db::DatabaseError &error)
{
    const auto *refusal = dynamic_cast<const db::CertificateError *>(&error);
    if (!refusal)
        return;
    CheckBox3->offer(Edit1->text(), *refusal);
    fitToTexts();
}

void LoginDialog::UpdateAuthControls()
{
    const bool sqlAuth = !CheckBox2->isChecked();
    for (QWidget *widget : {static_cast<QWidget *>(Label3), static_cast<QWidget *>(Edit3),
                            static_cast<QWidget *>(Label4), static_cast<QWidget *>(Edit4)})
        widget->setEnabled(sqlAuth);
    const QPalette::ColorRole role = sqlAuth ? QPalette::Base : QPalette::Button;
    for (QLineEdit *edit : {Edit3, Edit4}) {
        QPalette palette = edit->palette();
        palette.setColor(QPalette::Base, this->palette().color(role));
        palette.setColor(QPalette::Disabled, QPalette::Base, this->palette().color(role));
        edit->setPalette(palette);
    }
}

void LoginDialog::LoadLoginSettings()
{
    const QString path = app::AppPaths::settingsFilePath();
    // Everything but the password first: a password that cannot be read still leaves the dialog
    // showing the server and the user to log in with.
    app::LoginSettings saved = app::ReadLoginFields(path);
    setFields(saved);
    app::shellState().StartupDatabase = Edit2->text();
    try {
        saved.password = app::ReadStoredPassword(path);
    } catch (const app::SecretStoreError &) {
        // Unknown, not empty: nothing may save an empty password in place of the stored one.
        saved.passwordUnknown = true;
        setFields(saved);
        throw;
    }
    setFields(saved);
}

QString LoginDialog::versionLine() const
{
    const QString executable = app::AppPaths::executablePath();
    const QDate modified = QFileInfo(executable).lastModified().date();
    const QString version = app::ReadFileVersion(executable);
    // A part the file does not tell (no version marker, no date) is left out, not shown empty.
    return app::Translate(QStringLiteral("Версия")) +
           (version.isEmpty() ? QString() : QLatin1Char(' ') + version) +
           (modified.isValid() ? app::Translate(QStringLiteral(" от ")) + app::FormatInterfaceDate(modified)
                               : QString());
}

void LoginDialog::setVisible(bool visible)
{
    QDialog::setVisible(visible);
    // The automatic login runs once the dialog is on screen: hidden from inside its own show
    // event, the window system would still map its (empty) frame right after.
    if (visible && !m_shownOnce) {
        m_shownOnce = true;
        FormShow();
    }
}

bool LoginDialog::hasSavedServer()
{
    return !app::IniFile(app::AppPaths::settingsFilePath())
                .readString(QStringLiteral("Server"), QStringLiteral("ServerName"))
                .isEmpty();
}

bool LoginDialog::hasSavedPassword()
{
    // A remembered password, even an empty one, leaves the key; a login saved without the user's
    // consent to keep the password has none.
    return app::IniFile(app::AppPaths::settingsFilePath())
        .keyExists(QStringLiteral("Server"), QStringLiteral("Password"));
}

void LoginDialog::FormShow()
{
    Label7->setText(versionLine());
    if (!hasSavedServer()) {
        // A first start: there is nothing to log in with, so the dialog asks for it.
        createMainWindow();
        app::shellState().ReloginMode = true;
        waitForInput();
        return;
    }
    try {
        LoadLoginSettings();
    } catch (const app::SecretStoreError &error) {
        // The password is unknown: no automatic login with an empty one. The main window comes up
        // as usual and the dialog waits for the password.
        createMainWindow();
        app::Dialogs::error(this, error.message());
        app::shellState().ReloginMode = true;
        waitForInput();
        Edit4->setFocus();
        return;
    } catch (...) {
        // The main window is not created: this dialog is then the program's only window, and
        // Войти creates the main window and connects as in re-login mode.
        app::ShowCommandError(this, std::current_exception());
        waitForInput();
        return;
    }
    if (!CheckBox2->isChecked() && Edit4->text().isEmpty() && !hasSavedPassword()) {
        // The password was not remembered. A login with an empty one would only fail, and each
        // failure counts toward the lockout of the account on the server: the dialog asks instead.
        createMainWindow();
        app::shellState().ReloginMode = true;
        waitForInput();
        Edit4->setFocus();
        return;
    }
    try {
        createMainWindow();
        const auto opened = OpenBeside(*m_mainWindow, BuildConnectionString(fields()),
                                       CheckBox3->tlsOptionsFor(Edit1->text()));
        m_mainWindow->connection().swap(*opened);
    } catch (const db::CancelledError &) {
        // The user abandoned the login: the dialog waits for another try, without a message.
        app::shellState().ReloginMode = true;
        waitForInput();
        return;
    } catch (const db::DatabaseError &error) {
        offerCertificateTrust(error);
        app::Dialogs::error(this, app::LoginErrorMessage(error));
        app::shellState().ReloginMode = true;
        waitForInput();
        return;
    } catch (...) {
        app::Dialogs::error(this, app::ExceptionMessage(std::current_exception()));
        app::shellState().ReloginMode = true;
        waitForInput();
        return;
    }
    CheckBox1->setChecked(false);
    app::RunCommand(this, [this] { Button1Click(); });
}

void LoginDialog::createMainWindow()
{
    if (m_mainWindow)
        return;
    m_mainWindow = std::make_unique<app::MainWindow>();
    m_mainWindow->setLoginDialog(this, [this] { return loginSettings(); });
    // A login runs on the worker of the main window's connection; the dialog shows its busy state
    // too, and Esc here abandons the login instead of closing the dialog.
    layout()->addWidget(new app::BusyIndicator(m_mainWindow->serverRunner(), this, this));
    emit mainWindowCreated(m_mainWindow.get());
    m_mainWindow->FormCreate();
    m_mainWindow->show();
    m_mainWindow->widget<QLineEdit>(QStringLiteral("Edit3"))->clear();
}

void LoginDialog::Button1Click()
{
    const bool reconnect = app::shellState().ReloginMode ||
                           !QFileInfo::exists(app::AppPaths::settingsFilePath()) || !m_mainWindow;
    if (reconnect) {
        createMainWindow();
        QString connectionString;
        try {
            connectionString = BuildConnectionString(fields());
        } catch (const ValidationError &error) {
            app::Dialogs::error(this, error.message());
            return;
        }
        // The new connection is opened beside the working one and takes its place only once it
        // is open: a mistyped password or an unreachable server leaves the main window working
        // with the server it had.
        std::shared_ptr<db::Connection> candidate;
        try {
            candidate = OpenBeside(*m_mainWindow, connectionString, CheckBox3->tlsOptionsFor(Edit1->text()));
        } catch (const db::CancelledError &) {
            // Abandoned by the user: no message, the dialog is usable at once.
            app::shellState().ReloginMode = true;
            waitForInput();
            return;
        } catch (const db::DatabaseError &error) {
            offerCertificateTrust(error);
            app::Dialogs::error(this, app::LoginErrorMessage(error));
            // The dialog keeps what was typed and waits for a correction; Отмена returns to the
            // main window.
            app::shellState().ReloginMode = true;
            waitForInput();
            return;
        }
        m_mainWindow->connection().swap(*candidate);
        rememberTrustedCertificate();
    }
    SetUpConnection(*m_mainWindow, *this, SetUpVariant::Login);
}

void LoginDialog::rememberTrustedCertificate()
{
    try {
        CheckBox3->loggedIn(Edit1->text());
    } catch (...) {
        // The login stands; only remembering the certificate failed, and the next login asks again.
        app::ShowCommandError(this, std::current_exception());
    }
}

void LoginDialog::Button2Click()
{
    if (app::shellState().ReloginMode)
        makeTransparent();
    else
        QDialog::reject(); // without a main window this ends the program
}

void LoginDialog::reject()
{
    // Esc and the close box are Отмена.
    Button2Click();
}

void LoginDialog::waitForInput()
{
    show();
    raise();
    activateWindow();
}

void LoginDialog::makeOpaque()
{
    waitForInput();
}

void LoginDialog::makeTransparent()
{
    hide();
}

} // namespace connection
