#pragma once

#include "app/LoginSettings.h"
#include "connection/ConnectionString.h"

#include <QDialog>

#include <memory>

class QCheckBox;
class QLabel;
class QLineEdit;

namespace app {
class MainWindow;
}

namespace db {
class DatabaseError;
}

class QSpacerItem;

namespace connection {

class CertificateTrustBox;

// TForm1 "Вход на SQL-сервер ": the login dialog. It is the first window of the program: when it
// is shown for the first time it reads the saved login, creates the main window and logs in (or,
// with nothing saved to log in with, waits for input). After a login it is hidden but kept (the
// change-server command shows it again); Войти and Отмена then act as the re-login mode says. Esc
// and the close box are Отмена.
class LoginDialog : public QDialog
{
    Q_OBJECT

public:
    explicit LoginDialog(QWidget *parent = nullptr);
    ~LoginDialog() override;

    app::MainWindow *mainWindow() const { return m_mainWindow.get(); }

    LoginFields fields() const;
    app::LoginSettings loginSettings() const;
    // Fills the fields (the user name and password follow the Windows-authentication box).
    void setFields(const app::LoginSettings &settings);

    void UpdateAuthControls();
    void LoadLoginSettings();
    void FormShow();
    void Button1Click();
    void Button2Click();

    // The version line: "Версия", the executable's version, " от ", its modification date.
    QString versionLine() const;
    // Shows the dialog again, in front of the main window and active.
    void makeOpaque();
    // Hides the dialog after a login; it stays alive.
    void makeTransparent();

    // "Доверять сертификату этого сервера": offered after a certificate refusal, used by every
    // login with the dialog's fields (the dialog's own and a server profile's).
    CertificateTrustBox *certificateTrustBox() const { return CheckBox3; }
    // After a failed login: offers to trust the server's certificate when that was the failure.
    void offerCertificateTrust(const db::DatabaseError &error);

    void setVisible(bool visible) override;
    void reject() override;

signals:
    void mainWindowCreated(app::MainWindow *window);

private:
    // The designed size, or more where the texts (the title among them) need it.
    void fitToTexts();
    // Whether the settings file names a server to log in with.
    static bool hasSavedServer();
    // Whether the settings file keeps a password for the saved login.
    static bool hasSavedPassword();
    void createMainWindow();
    // Shows the dialog in front, active, for the user to type.
    void waitForInput();
    // After a login: keeps the certificate the trust box vouched for.
    void rememberTrustedCertificate();

    QLineEdit *Edit1;
    QLineEdit *Edit2;
    QLineEdit *Edit3;
    QLineEdit *Edit4;
    QLabel *Label3;
    QLabel *Label4;
    QLabel *Label7;
    QCheckBox *CheckBox1;
    QCheckBox *CheckBox2;
    CertificateTrustBox *CheckBox3;
    std::unique_ptr<app::MainWindow> m_mainWindow;
    bool m_shownOnce = false;
    // The saved password could not be read; see LoginSettings::passwordUnknown.
    bool m_passwordUnknown = false;
    // The encryption keywords of the saved settings; the dialog shows no control for them.
    bool m_encryptData = true;
    QSpacerItem *m_widthSpacer = nullptr; // owned by the layout
    bool m_trustServerCertificate = false;
};

} // namespace connection
