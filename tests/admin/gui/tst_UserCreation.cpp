#include "app/IniFile.h"
#include "app/ScrambleKey.h"
#include "app/Translation.h"
#include "app/gui/MainWindow.h"
#include "app/gui/ScriptedDialogs.h"
#include "support/ScriptedTdsServer.h"
#include "support/ShownColours.h"
#include "support/TemporaryProgramFolder.h"
#include "support/WindowTestParts.h"
#include "view/gui/ContentPane.h"
#include "view/gui/ViewSwitch.h"

#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QTextEdit>
#include <QtTest>

using namespace testsupport;
using namespace Qt::StringLiterals;

namespace {

QStringList g_logged;

void recordMessage(QtMsgType, const QMessageLogContext &, const QString &message)
{
    g_logged << message;
}

struct Input
{
    QString name, description, password, repeated, role;
};

void fill(QDialog *dialog, const Input &input)
{
    dialog->findChild<QLineEdit *>(u"Edit1"_s)->setText(input.name);
    dialog->findChild<QLineEdit *>(u"Edit2"_s)->setText(input.description);
    dialog->findChild<QLineEdit *>(u"Edit3"_s)->setText(input.password);
    dialog->findChild<QLineEdit *>(u"Edit4"_s)->setText(input.repeated);
    dialog->findChild<QComboBox *>(u"ComboBox1"_s)->setEditText(input.role);
}

void press(QDialog *dialog, const char *button)
{
    dialog->findChild<QPushButton *>(QString::fromLatin1(button))->click();
}

const QString kPassword = u" Пароль'123 "_s;

} // namespace

class TestUserCreation : public QObject, public testsupport::WindowTestParts
{
    Q_OBJECT

    QTextEdit *memo() const { return window->widget<QTextEdit>(u"Memo1"_s); }

    void open(const QString &database)
    {
        window->setDatabases({u"work"_s, database}, 1);
        window->action(u"N88"_s)->trigger();
    }

private Q_SLOTS:
    void init()
    {
        folder = std::make_unique<TemporaryProgramFolder>();
        server = std::make_unique<ScriptedTdsServer>();
        server->setDatabases({u"work"_s, u"quorbel_main"_s});
        server->answer(u"FROM dbo.sysusers su where su.issqlrole=1"_s,
                       TdsReply().resultSet({{u"name"_s, TdsType::NVarChar, 128}},
                                            {{u"db_owner"_s}, {u"Бухгалтерия"_s}}));
        dialogs = std::make_unique<app::ScriptedDialogs>();
        window = std::make_unique<app::MainWindow>();
        window->connection().setConnectionString(server->oledbConnectionString(u"work"_s));
        view::ContentPane::of(*window).showText(u"select 1"_s);
        view::switch2table(*window);
    }

    void cleanup()
    {
        closeWindow();
        app::translationDictionary().clear();
    }

    // The window's texts are translated, the roles (data) are not; the password fields are masked.
    // The script is shown as written, uncoloured, with its trailing blanks; no password is logged.
    void script_data()
    {
        QTest::addColumn<QString>("database");
        QTest::addColumn<QString>("hostCharacters");
        QTest::addColumn<QString>("role");
        QTest::addColumn<QStringList>("lines");
        const QStringList common{
            u"if not exists(select * from master..syslogins where upper(name) = upper(N'O''Brien]')) "_s,
            u"create login [O'Brien]]] with password = N' Пароль''123 '"_s,
            u"GO"_s,
            u"if not exists(select * from sysusers where upper(name)=upper(N'O''Brien]') and islogin=1 and hasdbaccess=1)"_s,
            u"create user [O'Brien]]] for login [O'Brien]]];"_s,
            u"GO"_s,
            u"ALTER ROLE [Бухгалтерия] ADD MEMBER [O'Brien]]]"_s,
            u"GO"_s,
        };
        QTest::newRow("8 lines") << u"work"_s << QString() << u"Бухгалтерия"_s << common;
        QStringList typed = common;
        typed[6] = u"ALTER ROLE [my role] ADD MEMBER [O'Brien]]]"_s;
        QTest::newRow("typed role") << u"work"_s << QString() << u"my role"_s << typed;
        QStringList host = common;
        host[1] = u"create login [O'Brien]]] with password = N'! 1П2а3р4оль''123 '"_s;
        host += {
            u"if not exists(select * from msuser where upper(uname) = upper(N'O''Brien]'))"_s,
            u"insert msuser(name, uname, pwr, tip, ExportData)"_s,
            u"Values( N'Отдел', N'O''Brien]', N'! 1П2а3р4оль''123 ', 1,1) "_s,
            u"else "_s,
            u"update msuser set name=N'O''Brien]', pwr=N'! 1П2а3р4оль''123 ', tip=1, ExportData=1 where upper(uname) = upper(N'O''Brien]') "_s,
            u"GO"_s,
            u"EXEC spu_GrantRoles 2,N'O''Brien]'"_s,
            u"GO"_s,
        };
        QTest::newRow("16 lines") << u"quorbel_main"_s << u"!1234"_s << u"Бухгалтерия"_s << host;
    }

    void script()
    {
        QFETCH(QString, database);
        QFETCH(QString, hostCharacters);
        QFETCH(QString, role);
        QFETCH(QStringList, lines);
        if (!hostCharacters.isEmpty())
            app::IniFile(app::installationSettingsPath())
                .writeString(u"Security"_s, u"HostPasswordCharacters"_s, hostCharacters);
        app::translationDictionary().insert(u"Пароль:"_s, u"Password:"_s);
        app::translationDictionary().insert(u"Бухгалтерия"_s, u"Accounts"_s);
        QStringList items;
        QString label;
        bool masked = false;
        dialogs->queueDialog([&](QDialog *dialog) {
            auto *roles = dialog->findChild<QComboBox *>(u"ComboBox1"_s);
            for (int i = 0; i < roles->count(); ++i)
                items << roles->itemText(i);
            label = dialog->findChild<QLabel *>(u"Label3"_s)->text();
            masked = dialog->findChild<QLineEdit *>(u"Edit3"_s)->echoMode() == QLineEdit::Password &&
                     dialog->findChild<QLineEdit *>(u"Edit4"_s)->echoMode() == QLineEdit::Password;
            fill(dialog, {u"O'Brien]"_s, u"Отдел"_s, kPassword, kPassword, role});
            press(dialog, "Button1");
            return dialog->result();
        });
        g_logged.clear();
        const QtMessageHandler previous = qInstallMessageHandler(recordMessage);
        open(database);
        qInstallMessageHandler(previous);

        QCOMPARE(items, (QStringList{u"db_owner"_s, u"Бухгалтерия"_s}));
        QCOMPARE(label, u"Password:"_s);
        QVERIFY(masked);
        QVERIFY2(dialogs->messages().isEmpty(), qPrintable(dialogs->messages().join(u'\n')));
        QVERIFY(!view::IsTableViewShown(*window));
        QCOMPARE(memo()->toPlainText(), lines.join(u'\n'));
        QCOMPARE(TextsShownIn(*memo()->document(), QColor(Qt::blue)), QStringList());
        for (const QString &message : std::as_const(g_logged)) {
            QVERIFY2(!message.contains(u"Пароль"_s) && !message.contains(u"оль'123"_s), qPrintable(message));
        }
    }

    // A refused input shows its message and keeps the window open: the first check that fails wins.
    void refusedInput_data()
    {
        QTest::addColumn<QString>("database");
        QTest::addColumn<QStringList>("fields"); // name, password, repeated, role
        QTest::addColumn<QString>("message");
        const QString ten = u"0123456789"_s;
        QTest::newRow("mismatch before a missing name")
            << u"work"_s << QStringList{QString(), ten, ten + u'0', u"r"_s} << u"Пароли не совпадают!"_s;
        QTest::newRow("nine characters") << u"work"_s << QStringList{u"u"_s, u"012345678"_s, u"012345678"_s, u"r"_s}
                                         << u"Пароль пользователя должен содержать не менее 10 символов!"_s;
        QTest::newRow("host rule not set")
            << u"quorbel_main"_s << QStringList{u"u"_s, ten, ten, u"r"_s}
            << u"Не задано правило паролей базы: пять символов в ключе HostPasswordCharacters раздела [Security] файла MorvexInstall.ini."_s;
    }

    void refusedInput()
    {
        QFETCH(QString, database);
        QFETCH(QStringList, fields);
        QFETCH(QString, message);
        // four characters only: no rule, never a script with a wrong password
        app::IniFile(app::installationSettingsPath()).writeString(u"Security"_s, u"HostPasswordCharacters"_s, u"!123"_s);
        bool stayedOpen = false;
        dialogs->queueDialog([&](QDialog *dialog) {
            fill(dialog, {fields[0], QString(), fields[1], fields[2], fields[3]});
            press(dialog, "Button1");
            stayedOpen = dialog->result() != QDialog::Accepted;
            press(dialog, "Button2");
            return dialog->result();
        });
        open(database);
        QVERIFY(stayedOpen);
        QCOMPARE(dialogs->messages(), QStringList{message});
        QCOMPARE(memo()->toPlainText(), u"select 1"_s);
    }

    // Without the role list the window opens all the same, after the query's own message.
    void roleQueryFails()
    {
        server->clearAnswers();
        server->answer(u"FROM dbo.sysusers"_s, TdsReply().error(208, u"Invalid object name 'dbo.sysusers'."_s));
        int items = -1;
        dialogs->queueDialog([&](QDialog *dialog) {
            items = dialog->findChild<QComboBox *>(u"ComboBox1"_s)->count();
            return int(QDialog::Rejected);
        });
        open(u"work"_s);
        QCOMPARE(items, 0);
        QCOMPARE(dialogs->messages(),
                 QStringList{u"При выполнеии запроса возникла ошибка в классе: DatabaseError\r\n"
                             u"Сообщение об ошибке: Invalid object name 'dbo.sysusers'."_s});
        QCOMPARE(memo()->toPlainText(), u"select 1"_s);
    }
};

QTEST_MAIN(TestUserCreation)
#include "tst_UserCreation.moc"
