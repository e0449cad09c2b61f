#include "app/Translation.h"
#include "app/gui/MainWindow.h"
#include "app/gui/ScriptedDialogs.h"
#include "db/Connection.h"
#include "db/Query.h"
#include "support/ResultTableColumns.h"
#include "support/ScriptedTdsServer.h"
#include "support/TemporaryProgramFolder.h"
#include "support/WindowTestParts.h"
#include "view/gui/ContentPane.h"
#include "view/gui/ResultGrid.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

using namespace testsupport;
using namespace Qt::StringLiterals;

namespace {

QStringList items(const QComboBox *box)
{
    QStringList list;
    for (int i = 0; i < box->count(); ++i)
        list << box->itemText(i);
    return list;
}

// The label under the controls that tells what the server said.
QString statusText(QDialog *dialog)
{
    for (QLabel *label : dialog->findChildren<QLabel *>()) {
        if (label->objectName().isEmpty() && label->parent() == dialog)
            return label->text();
    }
    return u"no status label"_s;
}

struct Input
{
    QString recipients;
    QString profile;
    QString subject;
    QString text;
    bool attach = false;
};

void fill(QDialog *dialog, const Input &input)
{
    dialog->findChild<QComboBox *>(u"ComboBox2"_s)->setEditText(input.recipients);
    dialog->findChild<QComboBox *>(u"ComboBox1"_s)->setEditText(input.profile);
    dialog->findChild<QLineEdit *>(u"Edit2"_s)->setText(input.subject);
    dialog->findChild<QPlainTextEdit *>(u"Memo1"_s)->setPlainText(input.text);
    dialog->findChild<QCheckBox *>(u"CheckBox1"_s)->setChecked(input.attach);
}

} // namespace

Q_DECLARE_METATYPE(Input)

// The mail window from the main window: what it shows from msdb and the grid, what it refuses to
// send, and the call of sp_send_dbmail as the server receives it.
class TestMailCommands : public QObject, public testsupport::WindowTestParts
{
    Q_OBJECT

    QList<TdsRequest> sends() const
    {
        QList<TdsRequest> found;
        for (const TdsRequest &request : server->requests()) {
            if (request.sql.contains(u"sp_send_dbmail"_s))
                found << request;
        }
        return found;
    }

    // Opens the window; `handler` gets it, as shown, and returns its result.
    void open(std::function<int(QDialog *)> handler)
    {
        dialogs->queueDialog(std::move(handler));
        window->action(u"N86"_s)->trigger();
    }

private Q_SLOTS:
    void init()
    {
        app::translationDictionary().clear();
        folder = std::make_unique<TemporaryProgramFolder>();
        server = std::make_unique<ScriptedTdsServer>();
        dialogs = std::make_unique<app::ScriptedDialogs>();
        window = std::make_unique<app::MainWindow>();
        window->connection().setConnectionString(server->oledbConnectionString());
        view::ContentPane::of(*window).showText(u"select * from t"_s);
    }

    void cleanup()
    {
        closeWindow();
        app::translationDictionary().clear();
    }

    // A sender who is no sysadmin (the profile accounts are refused to him): the profiles granted
    // to him and to public in the server's order, each once, his default in the box; earlier
    // recipients in the list with the box empty; the current row as the subject, the pane's text
    // as the message.
    void showFillsTheWindow()
    {
        server->addLogin(u"clerk"_s, u"pw"_s);
        server->denySelect(u"clerk"_s, u"msdb.dbo.sysmail_help_profileaccount_sp"_s);
        window->connection().setConnectionString(server->oledbConnectionStringFor(u"clerk"_s));
        server->answer(u"sysmail_help_profileaccount_sp"_s,
                       TdsReply().resultSet(
                           {{u"profile_id"_s, TdsType::Int}, {u"profile_name"_s, TdsType::NVarChar, 128}},
                           {{9, u"Sysadmin only"_s}}));
        server->answer(u"sysmail_help_principalprofile_sp"_s,
                       TdsReply().resultSet({{u"principal_id"_s, TdsType::Int},
                                             {u"principal_name"_s, TdsType::NVarChar, 128},
                                             {u"profile_id"_s, TdsType::Int},
                                             {u"profile_name"_s, TdsType::NVarChar, 128},
                                             {u"is_default"_s, TdsType::Bit}},
                                            {{0, u"public"_s, 1, u"Общий"_s, false},
                                             {5, u"clerk"_s, 2, u"Main"_s, true},
                                             {5, u"clerk"_s, 1, u"Общий"_s, false},
                                             {0, u"public"_s, 3, u"Backup"_s, false}}));
        server->answer(u"sysmail_sentitems"_s, TdsReply().resultSet({{u"recipients"_s, TdsType::VarCharMax}},
                                                                    {{u"a@x.ru"_s}, {u"b@y.ru;c@z.ru"_s}}));
        server->answer(u"select result rows"_s,
                       TdsReply().resultSet(resultTableColumns(),
                                            {{u"Sales"_s, u"05.03.2024"_s, u"Таблица"_s, u"Orders"_s,
                                              QVariant(), 3, QVariant(), QVariant()}}));
        db::Query rows(window->connection());
        rows.setSql({u"select result rows"_s});
        view::ResultGrid::of(*window).setDataSet(rows.open());

        bool shown = false;
        open([&](QDialog *dialog) {
            shown = true;
            auto *profiles = dialog->findChild<QComboBox *>(u"ComboBox1"_s);
            auto *recipients = dialog->findChild<QComboBox *>(u"ComboBox2"_s);
            [&] {
                QCOMPARE(dialog->objectName(), u"Form7"_s);
                QCOMPARE(items(profiles), (QStringList{u"Общий"_s, u"Main"_s, u"Backup"_s}));
                QCOMPARE(profiles->currentText(), u"Main"_s);
                QCOMPARE(items(recipients), (QStringList{u"a@x.ru"_s, u"b@y.ru;c@z.ru"_s}));
                QCOMPARE(recipients->currentText(), QString());
                QCOMPARE(dialog->findChild<QLineEdit *>(u"Edit2"_s)->text(), u"Таблица Orders"_s);
                QCOMPARE(dialog->findChild<QPlainTextEdit *>(u"Memo1"_s)->toPlainText(),
                         u"select * from t"_s);
                QCOMPARE(statusText(dialog), QString());
            }();
            return int(QDialog::Rejected);
        });
        QVERIFY(shown);
        QVERIFY(sends().isEmpty());
    }

    // Without rights on the profile list the window opens all the same, says why the list is
    // empty, and sends with a profile typed in; a slow recipient list is left empty.
    void profileErrorAndSlowRecipients()
    {
        const QString denied =
            u"The EXECUTE permission was denied on the object 'sysmail_help_principalprofile_sp'."_s;
        server->answer(u"sysmail_help_principalprofile_sp"_s, TdsReply().error(229, denied, 14));
        server->answer(
            u"sysmail_sentitems"_s,
            TdsReply().delay(1600).resultSet({{u"recipients"_s, TdsType::VarChar, 100}}, {{u"a@x.ru"_s}}));
        server->answer(u"sp_send_dbmail"_s, TdsReply().info(0, u"Mail (Id: 7) queued."_s));
        int result = -1;
        open([&](QDialog *dialog) {
            [&] {
                QCOMPARE(statusText(dialog), denied);
                QCOMPARE(dialog->findChild<QComboBox *>(u"ComboBox1"_s)->count(), 0);
                QCOMPARE(dialog->findChild<QComboBox *>(u"ComboBox2"_s)->count(), 0);
                QVERIFY(dialog->findChild<QComboBox *>(u"ComboBox1"_s)->isEditable());
            }();
            fill(dialog, {u"a@x.ru"_s, u"Рассылка"_s, u"Hi"_s, u"text"_s, false});
            dialog->findChild<QPushButton *>(u"Button2"_s)->click();
            return result = dialog->result();
        });
        QCOMPARE(result, int(QDialog::Accepted));
        QCOMPARE(sends().size(), 1);
        QCOMPARE(sends()[0].parameters.value(0).value.toString(), u"Рассылка"_s);
        QVERIFY(sends()[0].parameters.value(0).declaredType.toLower().startsWith(u"nvarchar("_s));
        QCOMPARE(window->statusText(0), u"Mail (Id: 7) queued."_s);
    }

    void send_data()
    {
        QTest::addColumn<Input>("input");
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QVariantList>("values");
        const QString head =
            u"EXEC msdb.dbo.sp_send_dbmail\r\n  @profile_name = @P1,\r\n  @recipients = @P2,\r\n"
            u"  @body = @P3,\r\n  @subject = @P4,\r\n  @body_format = 'HTML'"_s;
        const QString attached =
            u",\r\n  @query = @P5,\r\n  @query_attachment_filename = @P6,\r\n"
            u"  @attach_query_result_as_file = 1,\r\n  @query_result_separator = '  ',\r\n"
            u"  @query_result_width = 32767"_s;
        QTest::newRow("quotes and markup in the text")
            << Input{u" a@x.ru "_s, u"Main"_s, u"It's done"_s, u"select 'a' where x <b and c>\n  & y"_s,
                     false}
            << head
            << QVariantList{u"Main"_s, u"a@x.ru"_s,
                            u"<pre>select 'a' where x &lt;b and c&gt;\n  &amp; y</pre>"_s, u"It's done"_s};
        QTest::newRow("attachment named by the subject")
            << Input{u"a@x.ru"_s, u"Main"_s, u"orders.txt"_s, u"select 'x'"_s, true} << head + attached
            << QVariantList{u"Main"_s,
                            u"a@x.ru"_s,
                            u"<pre>select 'x'</pre>"_s,
                            u"orders.txt"_s,
                            u"set nocount on; select 'x'"_s,
                            u"orders.txt"_s};
        QTest::newRow("attachment without a subject")
            << Input{u"a@x.ru"_s, u"Main"_s, u""_s, u"select 1"_s, true} << head + attached
            << QVariantList{u"Main"_s,
                            u"a@x.ru"_s,
                            u"<pre>select 1</pre>"_s,
                            u""_s,
                            u"set nocount on; select 1"_s,
                            u"result.txt"_s};
    }
    void send()
    {
        QFETCH(Input, input);
        QFETCH(QString, sql);
        QFETCH(QVariantList, values);
        server->answer(u"sp_send_dbmail"_s, TdsReply().info(0, u"Mail (Id: 7) queued."_s));
        int result = -1;
        open([&](QDialog *dialog) {
            fill(dialog, input);
            dialog->findChild<QPushButton *>(u"Button2"_s)->click();
            return result = dialog->result();
        });
        QVERIFY2(dialogs->messages().isEmpty(), qPrintable(dialogs->messages().join(u'\n')));
        QCOMPARE(result, int(QDialog::Accepted));
        QCOMPARE(sends().size(), 1);
        const TdsRequest request = sends()[0];
        QVERIFY(request.rpc);
        QCOMPARE(request.sql, sql);
        QCOMPARE(request.parameters.size(), values.size());
        const QStringList types{u"nvarchar"_s, u"varchar"_s,  u"nvarchar"_s,
                                u"nvarchar"_s, u"nvarchar"_s, u"nvarchar"_s};
        for (int i = 0; i < values.size(); ++i) {
            QCOMPARE(request.parameters[i].value.toString(), values[i].toString());
            QVERIFY2(request.parameters[i].declaredType.toLower().startsWith(types[i] + u'('),
                     qPrintable(request.parameters[i].declaredType));
        }
        QCOMPARE(window->statusText(0), u"Mail (Id: 7) queued."_s);
    }

    // Missing input is named and nothing is sent; a failing send keeps the window and its input.
    void refusedAndFailedSendsKeepTheWindow()
    {
        server->answer(u"sp_send_dbmail"_s, TdsReply().error(14607, u"profile name is not valid"_s));
        QStringList messages;
        int sendsBefore = 0;
        open([&](QDialog *dialog) {
            fill(dialog, {u""_s, u""_s, u""_s, u"text"_s, false});
            dialog->findChild<QPushButton *>(u"Button2"_s)->click();
            sendsBefore = int(sends().size());
            fill(dialog, {u"a@x.ru"_s, u"Nope"_s, u"Hi"_s, u"text"_s, false});
            dialog->findChild<QPushButton *>(u"Button2"_s)->click();
            messages = dialogs->messages();
            [&] {
                QCOMPARE(dialog->result(), int(QDialog::Rejected));
                QCOMPARE(dialog->findChild<QComboBox *>(u"ComboBox1"_s)->currentText(), u"Nope"_s);
                QCOMPARE(dialog->findChild<QPlainTextEdit *>(u"Memo1"_s)->toPlainText(), u"text"_s);
            }();
            return dialog->result();
        });
        QCOMPARE(sendsBefore, 0);
        QCOMPARE(sends().size(), 1);
        QCOMPARE(messages.size(), 2);
        QCOMPARE(messages[0], u"Не указан адресат, профиль"_s);
        QVERIFY2(messages[1].contains(u"profile name is not valid"_s), qPrintable(messages[1]));
    }
};

QTEST_MAIN(TestMailCommands)
#include "tst_MailCommands.moc"
