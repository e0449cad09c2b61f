#include "ConnectionFixture.h"
#include "app/AppPaths.h"
#include "app/FileVersion.h"
#include "app/InterfaceLanguage.h"
#include "app/LoginSettings.h"
#include "app/Translation.h"
#include "app/gui/BusyIndicator.h"
#include "app/gui/StatusBar.h"
#include "connection/gui/CertificateTrustBox.h"
#include "connection/gui/LoginDialog.h"
#include "db/Query.h"
#include "support/ResultTableColumns.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QTimer>

using connection::LoginDialog;

namespace {

QLineEdit *edit(QWidget *dialog, const char *name)
{
    return dialog->findChild<QLineEdit *>(QString::fromLatin1(name));
}

QStringList comboItems(app::MainWindow *window)
{
    auto *box = window->widget<QComboBox>(QStringLiteral("ComboBox1"));
    QStringList items;
    for (int i = 0; i < box->count(); ++i)
        items.append(box->itemText(i));
    return items;
}

QStringList menuItems(app::MainWindow *window, const char *name)
{
    QStringList items;
    const auto actions = window->menu(QString::fromLatin1(name))->actions();
    for (QAction *action : actions)
        items.append(action->text());
    return items;
}

bool hasCyrillic(const QString &text)
{
    for (const QChar c : text)
        if (c.unicode() >= 0x0400 && c.unicode() <= 0x04FF)
            return true;
    return false;
}

// The shown texts of a window that are Russian: title, labels, buttons, group boxes, menus and
// their items (the Language menu's names excepted: each is shown in its own language), grid
// titles, status panels.
QStringList russianTexts(QWidget *window)
{
    QStringList texts{window->windowTitle()};
    for (const QLabel *label : window->findChildren<QLabel *>())
        texts.append(label->text());
    for (const QAbstractButton *button : window->findChildren<QAbstractButton *>())
        texts.append(button->text());
    for (const QGroupBox *group : window->findChildren<QGroupBox *>())
        texts.append(group->title());
    for (const QMenu *menu : window->findChildren<QMenu *>()) {
        texts.append(menu->title());
        if (menu->objectName() == QLatin1String("Language1"))
            continue;
        for (const QAction *action : menu->actions())
            texts.append(action->text());
    }
    for (const QTableView *grid : window->findChildren<QTableView *>()) {
        if (!grid->model())
            continue;
        for (int column = 0; column < grid->model()->columnCount(); ++column)
            texts.append(grid->model()->headerData(column, Qt::Horizontal).toString());
    }
    QStringList russian;
    for (const QString &text : texts)
        if (hasCyrillic(text))
            russian.append(text);
    return russian;
}

QString currentDatabase(app::MainWindow *window)
{
    db::Query query(window->connection());
    query.addLine(QStringLiteral("select db_name() d"));
    return window->connection().currentDatabase();
}

// What a refused login and an unreachable server tell the user to do.
const QString kLoginRefused = QString::fromUtf8(
    "Сервер отклонил вход. Проверьте имя пользователя и пароль (в пароле различаются заглавные и "
    "строчные буквы); после нескольких неудачных попыток учётную запись могут заблокировать.");
const QString kUnreachable = QString::fromUtf8(
    "Не удалось подключиться к серверу. Проверьте имя сервера и порт, запущен ли на нём SQL Server и "
    "не закрывает ли подключение сетевой экран.");

// The dialog ends under what it shows (the buttons, or the busy indicator below them while a
// login runs), whatever that is: no empty band at its bottom.
bool fitsItsContents(QDialog &dialog)
{
    dialog.layout()->activate();
    int bottom = 0;
    for (const QWidget *child : dialog.findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        if (child->isVisibleTo(&dialog))
            bottom = std::max(bottom, child->geometry().bottom() + 1);
    }
    const int end = bottom + dialog.layout()->contentsMargins().bottom();
    if (dialog.height() != end)
        qWarning("the dialog is %d px high, its contents end at %d", dialog.height(), end);
    return dialog.height() == end;
}

} // namespace

class tst_Login : public QObject
{
    Q_OBJECT

private slots:
    void automaticLoginSetsUpTheMainWindow()
    {
        ConnectionFixture f;
        f.writeSettings();
        LoginDialog dialog;
        dialog.show();

        app::MainWindow *window = dialog.mainWindow();
        QVERIFY(window);
        QVERIFY2(f.dialogs.messages().isEmpty(), qPrintable(f.dialogs.messages().join(QLatin1Char('\n'))));
        QVERIFY(window->connection().isOpen());
        QVERIFY(window->isVisible());
        QVERIFY(!dialog.isVisible());
        // Hidden for the window system too, not only for the widget.
        QVERIFY(!dialog.windowHandle() || !dialog.windowHandle()->isVisible());
        QVERIFY(!app::shellState().ReloginMode);

        QCOMPARE(comboItems(window), QStringList({QStringLiteral("Sales"), QStringLiteral("Stock")}));
        QCOMPARE(window->widget<QComboBox>(QStringLiteral("ComboBox1"))->currentText(),
                 QStringLiteral("Sales"));
        QCOMPARE(menuItems(window, "N5"), comboItems(window));
        QCOMPARE(window->LinkedMySqlServers, QStringLiteral(",MY1,MY2"));
        QCOMPARE(window->windowTitle(), QString::fromUtf8("Поиск по базе данных -sa"));
        QCOMPARE(window->statusText(1), QString::fromUtf8("Сервер:") + f.serverName() +
                                            QStringLiteral(" (SRV1 Microsoft SQL Server 2019 (RTM))"));
        QCOMPARE(window->statusText(2), dialog.versionLine());
        QVERIFY(window->statusText(2).startsWith(QString::fromUtf8("Версия")));
        QCOMPARE(window->widget<QLabel>(QStringLiteral("Label5"))->text(), QString::fromUtf8("База данных:"));
        QVERIFY(window->widget<QDateTimeEdit>(QStringLiteral("DateTimePicker2"))
                    ->dateTime()
                    .secsTo(QDateTime::currentDateTime()) < 60);
        // Without the setting no linked server is left out.
        QCOMPARE(f.requestsContaining(QStringLiteral("SRV_NAME<>")), 0);
        QCOMPARE(f.requestsContaining(QStringLiteral("where SRV_PRODUCT = 'MySQL'")), 1);
        // The "remember" box was unchecked by the automatic login, so nothing was written.
        QVERIFY(!app::IniFile(f.settingsPath())
                     .keyExists(QStringLiteral("Settings"), QStringLiteral("DiskPath")));
    }

    void withoutSettingsTheDialogWaitsForInput()
    {
        ConnectionFixture f;
        LoginDialog dialog;
        dialog.show();
        app::MainWindow *window = dialog.mainWindow();
        QVERIFY(window);
        QVERIFY(window->isVisible());
        // Nothing to log in with: no attempt, no message, the dialog in front and active.
        QVERIFY2(f.dialogs.messages().isEmpty(), qPrintable(f.dialogs.messages().join(QLatin1Char('\n'))));
        QCOMPARE(f.server.loginCount(), 0);
        QVERIFY(app::shellState().ReloginMode);
        QVERIFY(dialog.isVisible());
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        QVERIFY(!window->connection().isOpen());

        // Войти with typed values connects and sets the window up.
        edit(&dialog, "Edit1")->setText(QLatin1Char(' ') + f.serverName() + QLatin1Char(' '));
        edit(&dialog, "Edit2")->setText(QStringLiteral("Stock"));
        edit(&dialog, "Edit3")->setText(QStringLiteral("sa"));
        edit(&dialog, "Edit4")->setText(QStringLiteral("secret"));
        dialog.findChild<QCheckBox *>(QStringLiteral("CheckBox1"))->setChecked(true);
        dialog.findChild<QPushButton *>(QStringLiteral("Button1"))->click();
        QVERIFY2(f.dialogs.messages().isEmpty(), qPrintable(f.dialogs.messages().join(QLatin1Char('\n'))));
        QVERIFY(window->connection().isOpen());
        QVERIFY(!dialog.isVisible());
        QCOMPARE(comboItems(window).size(), 2);
        // The database typed in the dialog is the one preselected.
        QCOMPARE(window->widget<QComboBox>(QStringLiteral("ComboBox1"))->currentText(),
                 QStringLiteral("Stock"));
        // "Remember" saved the login, password included.
        const app::IniFile ini(f.settingsPath());
        QCOMPARE(ini.readString(QStringLiteral("Server"), QStringLiteral("Database")),
                 QStringLiteral("Stock"));
        QCOMPARE(ini.readString(QStringLiteral("Server"), QStringLiteral("ServerName")), f.serverName());
        QCOMPARE(app::ReadLoginSettings(f.settingsPath()).password, QStringLiteral("secret"));
    }

    // A first start shows every window in one language: the desktop's when its language file lies
    // beside the executable, else the design language.
    void firstStartShowsOneLanguage_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("file"); // the language file followed; empty for the design texts
        QTest::newRow("English") << QLocale(QLocale::English, QLocale::UnitedKingdom)
                                 << QStringLiteral("lang_en.txt");
        QTest::newRow("C") << QLocale::c() << QStringLiteral("lang_en.txt");
        QTest::newRow("German") << QLocale(QLocale::German, QLocale::Germany)
                                << QStringLiteral("lang_de.txt");
        QTest::newRow("Russian") << QLocale(QLocale::Russian, QLocale::Russia) << QString();
        QTest::newRow("no file for Dutch") << QLocale(QLocale::Dutch, QLocale::Netherlands) << QString();
    }

    void firstStartShowsOneLanguage()
    {
        QFETCH(QLocale, locale);
        QFETCH(QString, file);
        ConnectionFixture f;
        f.folder.copyBuiltLanguageFiles();
        QVERIFY(QFile::exists(f.folder.filePath(QStringLiteral("lang_en.txt"))));
        QVERIFY(!QFile::exists(f.folder.filePath(QStringLiteral("lang_nl.txt"))));
        QLocale::setDefault(locale);
        const auto restoreLocale = qScopeGuard([] { QLocale::setDefault(QLocale::system()); });
        const QString russianTitle = QString::fromUtf8("Вход на SQL-сервер ");
        QString title = russianTitle;
        if (!file.isEmpty()) {
            QFile languageFile(f.folder.filePath(file));
            QVERIFY(languageFile.open(QIODevice::ReadOnly));
            title = app::ParseLanguageText(app::DecodeTextFile(languageFile.readAll()))
                        .value(russianTitle.trimmed()) +
                    QLatin1Char(' ');
        }
        LoginDialog dialog;
        dialog.show();
        app::MainWindow *window = dialog.mainWindow();
        QVERIFY(window);
        QVERIFY2(f.dialogs.messages().isEmpty(), qPrintable(f.dialogs.messages().join(QLatin1Char('\n'))));
        QVERIFY(QTest::qWaitForWindowActive(&dialog));

        const QStringList dialogRussian = russianTexts(&dialog);
        const QStringList windowRussian = russianTexts(window);
        QCOMPARE(dialog.windowTitle(), title);
        if (!file.isEmpty()) {
            QVERIFY2(dialogRussian.isEmpty(), qPrintable(dialogRussian.join(QLatin1Char('\n'))));
            QVERIFY2(windowRussian.isEmpty(), qPrintable(windowRussian.join(QLatin1Char('\n'))));
            if (file == QLatin1String("lang_en.txt"))
                QCOMPARE(dialog.windowTitle(), QStringLiteral("Login to SQL Server "));
        } else {
            QCOMPARE(window->menu(QStringLiteral("Server1"))->title(), QString::fromUtf8("Сервер"));
            auto *grid = window->widget<QTableView>(QStringLiteral("DBGrid1"));
            QVERIFY(hasCyrillic(grid->model()->headerData(0, Qt::Horizontal).toString()));
        }
        // The desktop's language is followed, not saved as the user's choice.
        QCOMPARE(app::IniFile(f.settingsPath())
                     .readString(QStringLiteral("Interface"), QStringLiteral("LanguageFile")),
                 QString());
    }

    void validationErrorsOnLogin_data()
    {
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("database");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("message");
        QTest::newRow("server") << ""
                                << "Sales"
                                << "sa" << QString::fromUtf8("Не указан сервер");
        QTest::newRow("database") << "x"
                                  << " "
                                  << "sa" << QString::fromUtf8("Не указана база данных");
        QTest::newRow("user") << "x"
                              << "Sales"
                              << "" << QString::fromUtf8("Не указан пользователь SQL Server");
    }

    void validationErrorsOnLogin()
    {
        QFETCH(QString, server);
        QFETCH(QString, database);
        QFETCH(QString, user);
        QFETCH(QString, message);
        ConnectionFixture f;
        LoginDialog dialog;
        dialog.show();
        f.dialogs.clear();
        edit(&dialog, "Edit1")->setText(server);
        edit(&dialog, "Edit2")->setText(database);
        edit(&dialog, "Edit3")->setText(user);
        dialog.Button1Click();
        QCOMPARE(f.dialogs.texts(app::DialogRequest::Error), QStringList{message});
        QVERIFY(dialog.isVisible());
        QVERIFY(!dialog.mainWindow()->connection().isOpen());
    }

    // A refused login, at start and on Войти alike: what happened and what to do, then the
    // server's words; no class name of the program.
    void refusedLoginSaysWhatToDo()
    {
        ConnectionFixture f;
        f.writeSettings(QStringLiteral("Sales"), QStringLiteral("wrong"));
        LoginDialog dialog;
        dialog.show();
        QCOMPARE(f.dialogs.messages().size(), 1);
        QVERIFY2(f.dialogs.messages().first().startsWith(kLoginRefused + QLatin1Char('\n')) &&
                     f.dialogs.messages().first().contains(QStringLiteral("Login failed for user 'sa'")),
                 qPrintable(f.dialogs.messages().first()));
        QVERIFY(app::shellState().ReloginMode);
        QVERIFY(dialog.isVisible());
        QVERIFY(QTest::qWaitForWindowActive(&dialog));

        f.dialogs.clear();
        dialog.Button1Click();
        QCOMPARE(f.dialogs.messages().size(), 1);
        const QString message = f.dialogs.messages().first();
        QVERIFY2(message.startsWith(kLoginRefused + QLatin1Char('\n')) &&
                     message.contains(QStringLiteral("Login failed for user 'sa'")),
                 qPrintable(message));
        QVERIFY2(!message.contains(QStringLiteral("Error")), qPrintable(message));
        // The dialog stays with what was typed, for a correction.
        QVERIFY(dialog.isVisible());
        QCOMPARE(edit(&dialog, "Edit4")->text(), QStringLiteral("wrong"));
        edit(&dialog, "Edit4")->setText(QStringLiteral("secret"));
        dialog.Button1Click();
        QCOMPARE(f.dialogs.messages().size(), 1);
        QVERIFY(dialog.mainWindow()->connection().isOpen());
        QVERIFY(!dialog.isVisible());
    }

    // Changing the server to one that refuses the login, or cannot be reached, keeps the working
    // connection; the dialog stays for a correction and the command opens it again later.
    void failedChangeOfServerKeepsTheWorkingConnection_data()
    {
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("sentence");
        QTest::newRow("wrong password") << QString() << QStringLiteral("wrong") << kLoginRefused;
        QTest::newRow("unreachable server")
            << QStringLiteral("127.0.0.1,1") << QStringLiteral("secret") << kUnreachable;
    }

    void failedChangeOfServerKeepsTheWorkingConnection()
    {
        QFETCH(QString, server);
        QFETCH(QString, password);
        QFETCH(QString, sentence);
        ConnectionFixture f;
        f.writeSettings();
        LoginDialog dialog;
        dialog.show();
        app::MainWindow *window = dialog.mainWindow();
        const QString serverLine = window->statusText(1);
        const QString workingString = window->connection().connectionString();

        window->action(QStringLiteral("N8"))->trigger();
        if (!server.isEmpty())
            edit(&dialog, "Edit1")->setText(server);
        edit(&dialog, "Edit4")->setText(password);
        f.dialogs.clear();
        dialog.findChild<QPushButton *>(QStringLiteral("Button1"))->click();
        QCOMPARE(f.dialogs.messages().size(), 1);
        QVERIFY2(f.dialogs.messages().first().startsWith(sentence + QLatin1Char('\n')),
                 qPrintable(f.dialogs.messages().first()));
        QVERIFY(dialog.isVisible());
        QCOMPARE(edit(&dialog, "Edit4")->text(), password);

        // The main window goes on with the server it had.
        QVERIFY(window->connection().isOpen());
        QCOMPARE(window->connection().connectionString(), workingString);
        QCOMPARE(window->statusText(1), serverLine);
        db::Query query(window->connection());
        query.setSql(connection::DatabaseListQuery());
        QCOMPARE(query.open().rowCount(), 2);

        dialog.findChild<QPushButton *>(QStringLiteral("Button2"))->click();
        QVERIFY(!dialog.isVisible());
        window->action(QStringLiteral("N8"))->trigger();
        QVERIFY(dialog.isVisible());
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
    }

    // Esc and the close box are Отмена: with a main window the dialog is hidden and the change-server
    // command brings it back; as the only window (the saved login could not be read) it closes,
    // which ends the program.
    void escapeAndCloseBoxAreCancel_data()
    {
        QTest::addColumn<bool>("reloginMode");
        QTest::addColumn<bool>("closeBox");
        QTest::newRow("change server, Esc") << true << false;
        QTest::newRow("change server, close box") << true << true;
        QTest::newRow("only window, Esc") << false << false;
        QTest::newRow("only window, close box") << false << true;
    }

    void escapeAndCloseBoxAreCancel()
    {
        QFETCH(bool, reloginMode);
        QFETCH(bool, closeBox);
        ConnectionFixture f;
        if (reloginMode)
            f.writeSettings();
        else
            f.folder.writeFile(QStringLiteral("Morvex.ini"), "[Server]\nServerName=srv\nPassword=ABC\n");
        LoginDialog dialog;
        QSignalSpy finished(&dialog, &QDialog::finished);
        dialog.show();
        app::MainWindow *window = dialog.mainWindow();
        QCOMPARE(window != nullptr, reloginMode);
        if (reloginMode)
            window->action(QStringLiteral("ToolButton3"))->trigger();
        QVERIFY(dialog.isVisible());

        if (closeBox)
            dialog.close();
        else
            QTest::keyClick(&dialog, Qt::Key_Escape);
        QVERIFY(!dialog.isVisible());
        if (!reloginMode) {
            QCOMPARE(finished.size(), 1);
            return;
        }
        QCOMPARE(finished.size(), 0);
        QVERIFY(window->connection().isOpen());
        db::Query query(window->connection());
        query.setSql(connection::DatabaseListQuery());
        QCOMPARE(query.open().rowCount(), 2);
        window->action(QStringLiteral("N8"))->trigger();
        QVERIFY(dialog.isVisible());
    }

    void pickingADatabaseSwitchesTheConnection()
    {
        ConnectionFixture f;
        f.writeSettings();
        LoginDialog dialog;
        dialog.show();
        app::MainWindow *window = dialog.mainWindow();
        QCOMPARE(currentDatabase(window), QStringLiteral("Sales"));
        auto *box = window->widget<QComboBox>(QStringLiteral("ComboBox1"));
        emit box->activated(1);
        QCOMPARE(currentDatabase(window), QStringLiteral("Stock"));
        // The program's own selection after a login does not switch.
        box->setCurrentIndex(0);
        QCOMPARE(currentDatabase(window), QStringLiteral("Stock"));
    }

    void unknownStartupDatabaseSelectsTheFirst()
    {
        ConnectionFixture f;
        f.answerDatabases({QStringLiteral("Stock"), QStringLiteral("Sales")});
        f.writeSettings(QStringLiteral("master"));
        LoginDialog dialog;
        dialog.show();
        app::MainWindow *window = dialog.mainWindow();
        QVERIFY2(f.dialogs.messages().isEmpty(), qPrintable(f.dialogs.messages().join(QLatin1Char('\n'))));
        QCOMPARE(window->widget<QComboBox>(QStringLiteral("ComboBox1"))->currentText(),
                 QStringLiteral("Sales"));
    }

    // A server whose certificate cannot be verified: the login stops, before any password is sent,
    // with the reason and the fingerprint, and the dialog offers to trust that certificate.
    // Trusted, the login goes through and the certificate is remembered for the server; a later
    // change of certificate is refused again.
    void unverifiableCertificateCanBeTrusted()
    {
        ConnectionFixture f;
        const testsupport::TlsIdentity selfSigned = ConnectionFixture::certificates().selfSigned();
        f.server.setEncryption(testsupport::TdsEncryption::Offered, {selfSigned});
        f.writeSettings();
        LoginDialog dialog;
        dialog.show();
        auto *trust = dialog.findChild<QCheckBox *>(QStringLiteral("CheckBox3"));
        QVERIFY(trust);
        QCOMPARE(trust->text(), QString::fromUtf8("Доверять сертификату этого сервера"));
        QCOMPARE(f.dialogs.messages().size(), 1);
        QVERIFY2(f.dialogs.messages().first().contains(selfSigned.sha256()) &&
                     f.dialogs.messages().first().contains(QString::fromUtf8("неизвестным центром")),
                 qPrintable(f.dialogs.messages().first()));
        QVERIFY(dialog.isVisible());
        QVERIFY(app::shellState().ReloginMode);
        QVERIFY(trust->isVisible());
        QVERIFY(!trust->isChecked());
        // The box names the certificate it would trust, now that the refusal is closed.
        auto *fingerprint = static_cast<connection::CertificateTrustBox *>(trust)->fingerprintLabel();
        QVERIFY(fingerprint->isVisible());
        QCOMPARE(
            fingerprint->text().section(QLatin1Char('\n'), 1).replace(QLatin1Char('\n'), QLatin1Char(':')),
            selfSigned.sha256().toUpper());
        QVERIFY(fitsItsContents(dialog));

        // Войти without the box is refused the same way.
        f.dialogs.clear();
        dialog.Button1Click();
        QCOMPARE(f.dialogs.messages().size(), 1);
        QVERIFY2(f.dialogs.messages().first().contains(selfSigned.sha256()) &&
                     !f.dialogs.messages().first().contains(QStringLiteral("CertificateError")),
                 qPrintable(f.dialogs.messages().first()));
        QCOMPARE(f.server.loginCount(), 0);
        for (const testsupport::TdsConnectionRecord &connection : f.server.connections())
            QVERIFY(!connection.loginReceived);

        trust->setChecked(true);
        f.dialogs.clear();
        dialog.Button1Click();
        QVERIFY2(f.dialogs.messages().isEmpty(), qPrintable(f.dialogs.messages().join(QLatin1Char('\n'))));
        app::MainWindow *window = dialog.mainWindow();
        QVERIFY(window->connection().isOpen());
        QVERIFY(f.server.requests().last().encrypted);
        QVERIFY(!trust->isVisible());
        QCOMPARE(
            app::IniFile(f.settingsPath()).readString(QStringLiteral("TrustedCertificates"), f.serverName()),
            selfSigned.sha256());

        // Remembered: the next login needs no box, and the re-login dialog has no room left for it.
        window->action(QStringLiteral("N8"))->trigger();
        QVERIFY(dialog.isVisible());
        QVERIFY(!trust->isVisible());
        QVERIFY(fitsItsContents(dialog));
        dialog.Button1Click();
        QVERIFY2(f.dialogs.messages().isEmpty(), qPrintable(f.dialogs.messages().join(QLatin1Char('\n'))));
        QCOMPARE(f.server.loginCount(), 2);

        // The server's certificate is replaced: refused again, and the working connection is kept.
        const testsupport::TlsIdentity replacement = ConnectionFixture::certificates().anotherSelfSigned();
        f.server.setEncryption(testsupport::TdsEncryption::Offered, {replacement});
        window->action(QStringLiteral("N8"))->trigger();
        dialog.Button1Click();
        QCOMPARE(f.dialogs.messages().size(), 1);
        QVERIFY2(f.dialogs.messages().first().contains(replacement.sha256()) &&
                     f.dialogs.messages().first().contains(QString::fromUtf8("сменился")),
                 qPrintable(f.dialogs.messages().first()));
        QVERIFY(trust->isVisible());
        QCOMPARE(f.server.loginCount(), 2);
        QVERIFY(window->connection().isOpen());
    }

    void changeServerThenCancelKeepsTheConnection()
    {
        ConnectionFixture f;
        f.writeSettings();
        LoginDialog dialog;
        dialog.show();
        app::MainWindow *window = dialog.mainWindow();
        window->action(QStringLiteral("ToolButton3"))->trigger();
        QVERIFY(dialog.isVisible());
        QVERIFY(app::shellState().ReloginMode);
        QVERIFY(fitsItsContents(dialog));
        QVERIFY(dialog.width() >= 244); // the designed width
        QCOMPARE(edit(&dialog, "Edit2")->text(), QStringLiteral("Sales"));
        dialog.findChild<QPushButton *>(QStringLiteral("Button2"))->click();
        QVERIFY(!dialog.isVisible());
        QVERIFY(window->connection().isOpen());
        db::Query query(window->connection());
        query.setSql(connection::DatabaseListQuery());
        QCOMPARE(query.open().rowCount(), 2);
    }

    void theTypedDatabaseIsPreselected()
    {
        ConnectionFixture f;
        f.writeSettings(QStringLiteral("Sales"));
        LoginDialog dialog;
        dialog.show();
        app::MainWindow *window = dialog.mainWindow();
        window->action(QStringLiteral("N8"))->trigger();
        edit(&dialog, "Edit2")->setText(QStringLiteral("Stock"));
        dialog.Button1Click();
        QCOMPARE(window->widget<QComboBox>(QStringLiteral("ComboBox1"))->currentText(),
                 QStringLiteral("Stock"));
        QCOMPARE(currentDatabase(window), QStringLiteral("Stock"));
    }

    void aLanguageSwitchKeepsTheConnectionCaptions()
    {
        ConnectionFixture f;
        f.writeSettings();
        f.folder.writeFile(QStringLiteral("lang_de.txt"), "Сервер:=Server:\nВерсия=Version \n"
                                                          "Поиск по базе данных -=Datenbanksuche -\n");
        LoginDialog dialog;
        dialog.show();
        app::MainWindow *window = dialog.mainWindow();
        const QString suffix = QStringLiteral(" (SRV1 Microsoft SQL Server 2019 (RTM))");
        QCOMPARE(window->statusText(1), QString::fromUtf8("Сервер:") + f.serverName() + suffix);

        window->menu(QStringLiteral("Language1"))->actions().first()->trigger();
        QCOMPARE(window->statusText(1), QStringLiteral("Server:") + f.serverName() + suffix);
        QVERIFY2(window->statusText(2).startsWith(QStringLiteral("Version")),
                 qPrintable(window->statusText(2)));
        QCOMPARE(window->statusText(2), dialog.versionLine());
        QCOMPARE(window->windowTitle(), QStringLiteral("Datenbanksuche -sa"));
    }

    // A language chosen in the main window reaches the windows already built: the login dialog that
    // "Сменить сервер" shows again, the grid's titles, the count of the last search, the dates.
    void aLanguageSwitchReachesEveryWindow()
    {
        ConnectionFixture f;
        f.writeSettings();
        f.folder.writeFile(
            QStringLiteral("lang_de.txt"),
            "Войти=Anmelden\nИмя сервера=Servername\nВход на SQL-сервер=Anmeldung am SQL-Server\n"
            "Доверять сертификату этого сервера=Dem Zertifikat dieses Servers vertrauen\n"
            "Имя объекта=Objektname\nНайдено объектов:=Gefundene Objekte:\nВерсия=Version\nот=vom\n");
        // The program's file, with its version, for the dialog's version line.
        f.folder.writeFile(QStringLiteral("Morvex"), app::FileVersionMarkerBytes(QStringLiteral("1.2.3.4")));
        LoginDialog dialog;
        dialog.show();
        app::MainWindow *window = dialog.mainWindow();
        QVERIFY(window->connection().isOpen());
        f.server.answer(
            QStringLiteral("set dateformat dmy"),
            testsupport::TdsReply().resultSet(
                testsupport::resultTableColumns(),
                {{QStringLiteral("Sales"), QStringLiteral("05.03.2024"), QString::fromUtf8("Процедура"),
                  QStringLiteral("p1"), QVariant(), QVariant(), QStringLiteral("select 1"), QVariant()}}));
        window->widget<QPlainTextEdit>(QStringLiteral("Edit1"))->setPlainText(QStringLiteral("p1"));
        window->action(QStringLiteral("ToolButton1"))->trigger();
        QCOMPARE(window->statusText(0), QString::fromUtf8("Найдено объектов: 1"));
        auto *grid = window->widget<QTableView>(QStringLiteral("DBGrid1"));
        QCOMPARE(grid->model()->headerData(3, Qt::Horizontal).toString(), QString::fromUtf8("Имя объекта"));
        QSignalSpy titlesRedrawn(grid->model(), &QAbstractItemModel::headerDataChanged);

        window->menu(QStringLiteral("Language1"))->actions().first()->trigger();
        QCOMPARE(window->statusText(0), QStringLiteral("Gefundene Objekte: 1"));
        QVERIFY(!titlesRedrawn.isEmpty());
        QCOMPARE(grid->model()->headerData(3, Qt::Horizontal).toString(), QStringLiteral("Objektname"));
        // Dates follow the language: the pickers and the grid alike.
        QCOMPARE(QLocale().language(), QLocale::German);
        QCOMPARE(window->widget<QDateTimeEdit>(QStringLiteral("DateTimePicker1"))->displayFormat(),
                 app::InterfaceDateTimeFormat());
        QCOMPARE(grid->model()->index(0, 1).data().toString(), app::FormatInterfaceDate(QDate(2024, 3, 5)));

        window->action(QStringLiteral("N8"))->trigger();
        QVERIFY(dialog.isVisible());
        QCOMPARE(dialog.findChild<QPushButton *>(QStringLiteral("Button1"))->text(),
                 QStringLiteral("Anmelden"));
        QCOMPARE(dialog.findChild<QLabel *>(QStringLiteral("Label1"))->text(), QStringLiteral("Servername"));
        QCOMPARE(dialog.certificateTrustBox()->text(),
                 QStringLiteral("Dem Zertifikat dieses Servers vertrauen"));
        QCOMPARE(dialog.windowTitle().trimmed(), QStringLiteral("Anmeldung am SQL-Server"));
        // The version line is built again, in the new language and with its date.
        QCOMPARE(
            dialog.findChild<QLabel *>(QStringLiteral("Label7"))->text(),
            QStringLiteral("Version 1.2.3.4 vom ") +
                app::FormatInterfaceDate(QFileInfo(app::AppPaths::executablePath()).lastModified().date()));
    }

    // Without "Запомнить и больше не спрашивать" the password never reaches the disk, however
    // often the settings are saved.
    void withoutRememberNoPasswordIsWritten()
    {
        ConnectionFixture f;
        f.folder.writeFile(QStringLiteral("lang_de.txt"), "");
        LoginDialog dialog;
        dialog.show();
        app::MainWindow *window = dialog.mainWindow();
        edit(&dialog, "Edit1")->setText(f.serverName());
        edit(&dialog, "Edit2")->setText(QStringLiteral("Sales"));
        edit(&dialog, "Edit3")->setText(QStringLiteral("sa"));
        edit(&dialog, "Edit4")->setText(QStringLiteral("secret"));
        dialog.Button1Click();
        QVERIFY(window->connection().isOpen());

        const app::IniFile ini(f.settingsPath());
        window->menu(QStringLiteral("Language1"))->actions().first()->trigger();
        QCOMPARE(ini.readString(QStringLiteral("Server"), QStringLiteral("Login")), QStringLiteral("sa"));
        QVERIFY(!ini.keyExists(QStringLiteral("Server"), QStringLiteral("Password")));
        window->close();
        QCOMPARE(ini.readString(QStringLiteral("Server"), QStringLiteral("Database")),
                 QStringLiteral("Sales"));
        QVERIFY(!ini.keyExists(QStringLiteral("Server"), QStringLiteral("Password")));
        QVERIFY(!ini.keyExists(QStringLiteral("Server"), QStringLiteral("PasswordInSecretStore")));
    }

    void loggingInTwiceListsEachDatabaseOnce()
    {
        ConnectionFixture f;
        f.writeSettings();
        LoginDialog dialog;
        dialog.show();
        app::MainWindow *window = dialog.mainWindow();
        window->action(QStringLiteral("N8"))->trigger();
        dialog.Button1Click();
        QCOMPARE(comboItems(window), QStringList({QStringLiteral("Sales"), QStringLiteral("Stock")}));
        QCOMPARE(menuItems(window, "N5"), comboItems(window));
        QCOMPARE(f.server.loginCount(), 2);
    }

    void excludedLinkedServerAndFailingVersion()
    {
        ConnectionFixture f;
        f.writeSettings();
        app::IniFile(f.settingsPath())
            .writeString(QStringLiteral("Settings"), QStringLiteral("ExcludedLinkedServer"),
                         QStringLiteral("O'Hare"));
        f.server.clearAnswers();
        f.answerDatabases({});
        f.server.answer(QStringLiteral("sp_linkedservers"),
                        testsupport::TdsReply().resultSet(
                            {{QStringLiteral("SRV_NAME"), testsupport::TdsType::VarChar, 200}}, {}));
        f.server.answer(QStringLiteral("@@SERVERNAME"),
                        testsupport::TdsReply().error(208, QStringLiteral("nope")));
        LoginDialog dialog;
        dialog.show();
        app::MainWindow *window = dialog.mainWindow();
        QVERIFY2(f.dialogs.messages().isEmpty(), qPrintable(f.dialogs.messages().join(QLatin1Char('\n'))));
        QCOMPARE(f.requestsContaining(QStringLiteral("and SRV_NAME<>'O''Hare'")), 1);
        QCOMPARE(window->LinkedMySqlServers, QString());
        QVERIFY(comboItems(window).isEmpty());
        QVERIFY(menuItems(window, "N5").isEmpty());
        QVERIFY(window->isVisible());
        QCOMPARE(window->statusText(1), QString::fromUtf8("Сервер:") + f.serverName());
    }

    // The linked servers only serve the MySQL rows' commands: when their list fails (here as a
    // too narrow table would, on a long data source) the user is told and still gets the
    // databases and the window.
    void failingLinkedServerListKeepsTheDatabases()
    {
        ConnectionFixture f;
        f.writeSettings();
        f.server.clearAnswers();
        f.answerDatabases({QStringLiteral("Sales")});
        f.server.answer(QStringLiteral("sp_linkedservers"),
                        testsupport::TdsReply().error(8152, QStringLiteral("String or binary data would be truncated.")));
        f.server.answer(QStringLiteral("@@SERVERNAME"),
                        testsupport::TdsReply().resultSet({{QStringLiteral("v"), testsupport::TdsType::NVarChar, 100}},
                                                          {{QStringLiteral("SRV 16.0")}}));
        LoginDialog dialog;
        dialog.show();
        app::MainWindow *window = dialog.mainWindow();
        QCOMPARE(f.dialogs.messages(), QStringList{QStringLiteral("String or binary data would be truncated.")});
        QCOMPARE(comboItems(window), QStringList{QStringLiteral("Sales")});
        QVERIFY(window->isVisible());
    }

    void failingDatabaseListEndsTheSetUp()
    {
        ConnectionFixture f;
        f.writeSettings();
        f.server.clearAnswers();
        f.server.answer(QStringLiteral("FROM sys.databases"),
                        testsupport::TdsReply().error(229, QStringLiteral("denied")));
        LoginDialog dialog;
        dialog.show();
        QCOMPARE(f.dialogs.messages(), QStringList{QStringLiteral("denied")});
        QCOMPARE(dialog.mainWindow()->statusText(1), QString());
    }

    // A login cannot be interrupted through ODBC: "Прервать" (here Esc in the dialog) abandons it.
    // The dialog is usable at once, without a message, and the main window keeps its connection.
    void abandonedLoginLeavesTheDialogUsable()
    {
        ConnectionFixture f;
        f.writeSettings();
        LoginDialog dialog;
        dialog.show();
        app::MainWindow *window = dialog.mainWindow();
        const QString workingString = window->connection().connectionString();
        testsupport::ScriptedTdsServer silent;
        silent.setSilent(true);

        window->action(QStringLiteral("N8"))->trigger();
        edit(&dialog, "Edit1")->setText(QStringLiteral("127.0.0.1,%1").arg(silent.port()));
        f.dialogs.clear();
        auto *busy = dialog.findChild<app::BusyIndicator *>();
        QVERIFY(busy);
        QElapsedTimer sinceCancel;
        QTimer watcher;
        connect(&watcher, &QTimer::timeout, this, [&] {
            if (busy->isVisible() && !sinceCancel.isValid()) {
                sinceCancel.start();
                QTest::keyClick(edit(&dialog, "Edit1"), Qt::Key_Escape);
            }
        });
        watcher.start(20);
        dialog.findChild<QPushButton *>(QStringLiteral("Button1"))->click();
        watcher.stop();
        QVERIFY(sinceCancel.isValid());
        QVERIFY2(sinceCancel.elapsed() < 1000, qPrintable(QString::number(sinceCancel.elapsed())));
        QVERIFY2(f.dialogs.messages().isEmpty(), qPrintable(f.dialogs.messages().join(QLatin1Char('\n'))));
        QVERIFY(dialog.isVisible());
        QVERIFY(window->connection().isOpen());
        QCOMPARE(window->connection().connectionString(), workingString);

        edit(&dialog, "Edit1")->setText(f.serverName());
        dialog.findChild<QPushButton *>(QStringLiteral("Button1"))->click();
        QVERIFY2(f.dialogs.messages().isEmpty(), qPrintable(f.dialogs.messages().join(QLatin1Char('\n'))));
        QVERIFY(!dialog.isVisible());
        QCOMPARE(comboItems(window), (QStringList{QStringLiteral("Sales"), QStringLiteral("Stock")}));
    }

    // The set-up after a login runs its queries on the worker too; a cancel there ends it at that
    // step without an error box.
    void cancelledSetUpIsNoError()
    {
        ConnectionFixture f;
        f.writeSettings();
        f.server.clearAnswers();
        f.server.answer(QStringLiteral("FROM sys.databases"),
                        testsupport::TdsReply().delay(10000).resultSet(
                            {{QStringLiteral("name"), testsupport::TdsType::NVarChar, 128}},
                            {{QStringLiteral("Sales")}}));
        LoginDialog dialog;
        bool cancelled = false;
        QTimer watcher;
        connect(&watcher, &QTimer::timeout, this, [&] {
            app::MainWindow *window = dialog.mainWindow();
            auto *busy = window ? window->findChild<app::BusyIndicator *>() : nullptr;
            if (busy && busy->isVisible() &&
                f.requestsContaining(QStringLiteral("FROM sys.databases")) == 1 && !cancelled) {
                cancelled = true;
                QTest::keyClick(window, Qt::Key_Escape);
            }
        });
        watcher.start(20);
        dialog.show();
        watcher.stop();
        QVERIFY(cancelled);
        QVERIFY2(f.dialogs.messages().isEmpty(), qPrintable(f.dialogs.messages().join(QLatin1Char('\n'))));
        QCOMPARE(f.server.attentionCount(), 1);
        QCOMPARE(dialog.mainWindow()->statusText(0), QString::fromUtf8("Прервано пользователем"));
        QVERIFY(comboItems(dialog.mainWindow()).isEmpty());
    }

    void passwordWithSemicolonLogsIn()
    {
        ConnectionFixture f;
        f.server.setLogin(QStringLiteral("sa"), QStringLiteral("se;c\"ret"));
        f.writeSettings(QStringLiteral("Sales"), QStringLiteral("se;c\"ret"));
        LoginDialog dialog;
        dialog.show();
        QVERIFY2(f.dialogs.messages().isEmpty(), qPrintable(f.dialogs.messages().join(QLatin1Char('\n'))));
        QVERIFY(dialog.mainWindow()->connection().isOpen());
    }

    void closingSavesOnlyWhenThereIsSomethingToRemember()
    {
        ConnectionFixture f;
        {
            LoginDialog dialog;
            dialog.show();
            dialog.mainWindow()->close();
        }
        // The start wrote the toolbar layout, but closing wrote no login.
        QVERIFY(app::IniFile(f.settingsPath()).sectionExists(QStringLiteral("TOOLBAR")));
        QVERIFY(!app::IniFile(f.settingsPath()).sectionExists(QStringLiteral("Server")));

        f.writeSettings();
        LoginDialog dialog;
        dialog.show();
        app::MainWindow *window = dialog.mainWindow();
        window->widget<QLineEdit>(QStringLiteral("Edit3"))->setText(QStringLiteral("/srv/sql"));
        QSignalSpy closed(window, &app::MainWindow::closed);
        window->action(QStringLiteral("N28"))->trigger();
        QCOMPARE(closed.size(), 1);
        const app::IniFile ini(f.settingsPath());
        QCOMPARE(ini.readString(QStringLiteral("Settings"), QStringLiteral("DiskPath")),
                 QStringLiteral("/srv/sql"));
        QCOMPARE(ini.readString(QStringLiteral("Server"), QStringLiteral("Database")),
                 QStringLiteral("Sales"));
    }

    void unreadableSecretStaysWhereItIs()
    {
        ConnectionFixture f;
        f.writeSettings();
        app::IniFile ini(f.settingsPath());
        ini.writeString(QStringLiteral("Server"), QStringLiteral("Password"), QString());
        ini.writeInteger(QStringLiteral("Server"), QStringLiteral("PasswordInSecretStore"), 1);
        // The saved language is selected again while the main window is created, which saves the
        // settings; so does closing the window.
        const QString german = f.folder.writeFile(QStringLiteral("lang_de.txt"), "");
        ini.writeString(QStringLiteral("Interface"), QStringLiteral("LanguageFile"), german);
        const QString account = app::SecretStoreAccount(f.serverName(), QStringLiteral("sa"));
        std::map<QString, QString> secrets{{account, QStringLiteral("secret")}};
        app::SecretStore::install(std::make_unique<ConnectionFixture::SilentSecretStore>(&secrets));

        LoginDialog dialog;
        dialog.show();
        QCOMPARE(f.dialogs.texts(app::DialogRequest::Error),
                 QStringList{
                     QString::fromUtf8("Не удалось прочитать пароль из хранилища паролей рабочего стола")});
        QCOMPARE(edit(&dialog, "Edit1")->text(), f.serverName());
        QCOMPARE(edit(&dialog, "Edit2")->text(), QStringLiteral("Sales"));
        QCOMPARE(edit(&dialog, "Edit3")->text(), QStringLiteral("sa"));
        QCOMPARE(edit(&dialog, "Edit4")->text(), QString());
        QVERIFY(!dialog.findChild<QCheckBox *>(QStringLiteral("CheckBox2"))->isChecked());
        // No login is tried with a password that is not known; the dialog waits for it.
        QCOMPARE(f.server.loginCount(), 0);
        QVERIFY(dialog.isVisible());
        QVERIFY(app::shellState().ReloginMode);
        QCOMPARE(app::shellState().CurrentLanguageFile, german);

        dialog.mainWindow()->close();
        QCOMPARE(ini.readString(QStringLiteral("Server"), QStringLiteral("PasswordInSecretStore")),
                 QStringLiteral("1"));
        QCOMPARE(ini.readString(QStringLiteral("Server"), QStringLiteral("Password")), QString());
        QCOMPARE(secrets, (std::map<QString, QString>{{account, QStringLiteral("secret")}}));
    }

    // A saved login whose password was not remembered: no attempt with an empty password (the
    // server would count a failed login toward the account's lockout at every start). The dialog
    // waits with the focus in the password box; the typed password then logs in.
    void unrememberedPasswordIsAskedForBeforeAnyLogin()
    {
        ConnectionFixture f;
        f.writeSettings();
        app::IniFile(f.settingsPath()).deleteKey(QStringLiteral("Server"), QStringLiteral("Password"));
        LoginDialog dialog;
        dialog.show();
        app::MainWindow *window = dialog.mainWindow();
        QVERIFY(window);
        QVERIFY2(f.dialogs.messages().isEmpty(), qPrintable(f.dialogs.messages().join(QLatin1Char('\n'))));
        QVERIFY(f.server.connections().isEmpty());
        QVERIFY(dialog.isVisible());
        QVERIFY(app::shellState().ReloginMode);
        QCOMPARE(edit(&dialog, "Edit3")->text(), QStringLiteral("sa"));
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        QCOMPARE(QApplication::focusWidget(), edit(&dialog, "Edit4"));

        QTest::keyClicks(edit(&dialog, "Edit4"), QStringLiteral("secret"));
        QTest::keyClick(edit(&dialog, "Edit4"), Qt::Key_Return);
        QVERIFY2(f.dialogs.messages().isEmpty(), qPrintable(f.dialogs.messages().join(QLatin1Char('\n'))));
        QCOMPARE(f.server.loginCount(), 1);
        QVERIFY(window->connection().isOpen());
        QVERIFY(!dialog.isVisible());
    }

    void authControlsFollowWindowsAuthentication()
    {
        ConnectionFixture f;
        LoginDialog dialog;
        auto *windows = dialog.findChild<QCheckBox *>(QStringLiteral("CheckBox2"));
        windows->click();
        QVERIFY(!edit(&dialog, "Edit3")->isEnabled());
        QVERIFY(!edit(&dialog, "Edit4")->isEnabled());
        QVERIFY(!dialog.findChild<QLabel *>(QStringLiteral("Label3"))->isEnabled());
        windows->click();
        QVERIFY(edit(&dialog, "Edit3")->isEnabled());
        QCOMPARE(edit(&dialog, "Edit4")->echoMode(), QLineEdit::Password);
    }
};

QTEST_MAIN(tst_Login)
#include "tst_Login.moc"
