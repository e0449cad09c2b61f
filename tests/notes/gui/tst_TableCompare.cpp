#include "app/LoginSettings.h"
#include "app/gui/BusyIndicator.h"
#include "app/gui/MainWindow.h"
#include "app/gui/RunOnServer.h"
#include "app/gui/ScriptedDialogs.h"
#include "connection/ServerProfiles.h"
#include "db/Connection.h"
#include "db/Query.h"
#include "support/ResultTableColumns.h"
#include "support/ScriptedTdsServer.h"
#include "support/TemporaryProgramFolder.h"
#include "support/WindowTestParts.h"
#include "view/gui/ResultGrid.h"

#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QTimer>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <QtTest>

using namespace testsupport;
using namespace Qt::StringLiterals;

namespace {

const QString columnListMarker = u"INFORMATION_SCHEMA.COLUMNS"_s;

// What the comparison window showed before it closed.
struct Shown
{
    bool shown = false;
    QString caption;
    QStringList headers;
    QStringList left;
    QStringList right;
};

Shown readWindow(QDialog *dialog)
{
    Shown shown;
    shown.shown = true;
    shown.caption = dialog->windowTitle();
    auto *grid = dialog->findChild<QTableWidget *>(u"StringGrid1"_s);
    for (int column = 0; column < 2; ++column)
        shown.headers << grid->horizontalHeaderItem(column)->text();
    for (int row = 0; row < grid->rowCount(); ++row) {
        for (int column = 0; column < 2; ++column) {
            QTableWidgetItem *item = grid->item(row, column);
            if (item && !item->text().isEmpty())
                (column == 0 ? shown.left : shown.right) << item->text();
        }
    }
    return shown;
}

} // namespace

// The table comparison through the real window and the scripted server: the second connection,
// which database and server each column list runs on, the window's contents, and the failures.
class TestTableCompare : public QObject, public testsupport::WindowTestParts
{
    Q_OBJECT

    std::unique_ptr<db::Query> rows;
    QWidget loginDialog;
    QHash<QString, QStringList> columnsByDatabase; // of `server`

    // Attaches one result row: a table T of database A, as an object search shows it.
    void attachTableRow(const QString &table = u"T"_s, const QString &db = u"A"_s)
    {
        server->answer(
            u"select rows"_s,
            TdsReply().resultSet(resultTableColumns(), {{db, QVariant(), u"Таблица"_s, table, QVariant(),
                                                         QVariant(), u"id"_s, QVariant()}}));
        rows = std::make_unique<db::Query>(window->connection());
        rows->setSql({u"select rows"_s});
        view::ResultGrid::of(*window).setDataSet(rows->open());
    }

    static void answerColumns(ScriptedTdsServer &target, const QHash<QString, QStringList> *byDatabase)
    {
        target.answer(QRegularExpression(QRegularExpression::escape(columnListMarker)),
                      [byDatabase](const TdsRequest &request) {
                          QList<QVariantList> names;
                          for (const QString &name : byDatabase->value(request.database))
                              names << QVariantList{name};
                          return TdsReply().resultSet({{u"COLUMN_NAME"_s, TdsType::NVarChar, 128}}, names);
                      });
    }

    QList<TdsRequest> columnRequests(const ScriptedTdsServer &target) const
    {
        QList<TdsRequest> found;
        for (const TdsRequest &request : target.requests()) {
            if (request.sql.contains(columnListMarker))
                found << request;
        }
        return found;
    }

    void clickDatabaseItem(const QString &caption)
    {
        for (QAction *item : window->menu(u"N5"_s)->actions()) {
            if (item->text() == caption) {
                item->trigger();
                return;
            }
        }
        QFAIL(qPrintable(u"no N5 item "_s + caption));
    }

private Q_SLOTS:
    void init()
    {
        folder = std::make_unique<TemporaryProgramFolder>();
        server = std::make_unique<ScriptedTdsServer>();
        server->setLogin(u"sa"_s, u"pw"_s);
        server->setDatabases({u"master"_s, u"A"_s, u"B"_s});
        dialogs = std::make_unique<app::ScriptedDialogs>();
        window = std::make_unique<app::MainWindow>();
        window->connection().setConnectionString(server->oledbConnectionString(u"A"_s));
        window->SearchSource = u"MSSQL"_s;
        window->setDatabases({u"A"_s, u"B"_s}, 0);
        columnsByDatabase = {{u"A"_s, {u"id"_s, u"Order Date"_s, u"only_a"_s}},
                             {u"B"_s, {u"id"_s, u"OrderDate"_s, u"only_b"_s}}};
        answerColumns(*server, &columnsByDatabase);
    }

    void cleanup()
    {
        rows.reset();
        closeWindow();
    }

    // Another database of this server: a second login with the main credentials into it, the
    // left list on the main connection, the right one on the second, closed with the window.
    void sameServerOtherDatabase()
    {
        attachTableRow();
        const int openBefore = server->openConnections();
        Shown shown;
        int openWhileShown = 0;
        dialogs->queueDialog([&](QDialog *dialog) {
            shown = readWindow(dialog);
            openWhileShown = server->openConnections();
            return int(QDialog::Accepted);
        });
        clickDatabaseItem(u"B"_s);

        QVERIFY(shown.shown);
        QCOMPARE(shown.caption, u"Сравнение таблиц \"T\""_s);
        QCOMPARE(shown.headers, (QStringList{u"[A].T"_s, u"B.T"_s}));
        QCOMPARE(shown.left, QStringList{u"only_a"_s});
        QCOMPARE(shown.right, QStringList{u"only_b"_s});
        QCOMPARE(openWhileShown, openBefore + 1);
        const TdsConnectionRecord second = server->connections().last();
        QCOMPARE(second.user, u"sa"_s);
        QCOMPARE(second.database, u"B"_s);

        const QList<TdsRequest> lists = columnRequests(*server);
        QCOMPARE(lists.size(), 2);
        const int secondIndex = int(server->connections().size() - 1);
        for (const TdsRequest &request : lists) {
            QCOMPARE(request.connection == secondIndex, request.database == u"B"_s);
            QCOMPARE(request.sql.contains(u"N'T'"_s), true);
        }
        QTRY_COMPARE(server->openConnections(), openBefore);
        QVERIFY(dialogs->messages().isEmpty());
    }

    // The other side's server takes 5 s to answer the login: "Прервать" abandons that login at
    // once, and pressed again after the stall time-out it never drops the main connection, which
    // keeps its session (result table, open transaction) and answers the next step.
    void cancelledComparisonLeavesTheMainConnection()
    {
        attachTableRow();
        const int openBefore = server->openConnections();
        const int connectionsBefore = int(server->connections().size());
        window->serverRunner().setStallTimeout(200);
        server->setLoginDelay(5000);
        auto *busy = window->findChild<app::BusyIndicator *>(u"BusyIndicator"_s);
        QVERIFY(busy);
        QElapsedTimer sinceCancel;
        QTimer::singleShot(0, this, [&] {
            QTRY_VERIFY(server->connections().size() > connectionsBefore);
            QTest::qWait(100);
            sinceCancel.start();
            busy->button()->click();
            QTest::qWait(400);
            busy->button()->click();
        });
        clickDatabaseItem(u"B"_s);
        QVERIFY(sinceCancel.isValid());
        QVERIFY2(sinceCancel.elapsed() < 1500, qPrintable(QString::number(sinceCancel.elapsed())));
        QCOMPARE(window->statusText(0), u"Прервано пользователем"_s);
        QVERIFY2(dialogs->messages().isEmpty(), qPrintable(dialogs->messages().join(u'\n')));
        QVERIFY(!window->serverBusy());

        // The main session is the one it was.
        server->setLoginDelay(0);
        QCOMPARE(server->connections().size(), connectionsBefore + 1);
        db::Query query(window->connection());
        query.setSql({u"select rows"_s});
        QCOMPARE(app::RunOnServer(*window, [&] { return query.open().rowCount(); }), 1);
        QCOMPARE(server->connections().size(), connectionsBefore + 1);
        QTRY_COMPARE_WITH_TIMEOUT(server->openConnections(), openBefore, 10000);
    }

    // A row of Sales.T: both lists are of the Sales table, not of every T of the database.
    void bothListsKeepToTheRowsSchema()
    {
        QList<TdsColumn> columns = resultTableColumns();
        columns.append({u"sch"_s, TdsType::NVarChar, 128});
        server->answer(u"select rows"_s,
                       TdsReply().resultSet(columns, {{u"A"_s, QVariant(), u"Таблица"_s, u"T"_s, QVariant(),
                                                       QVariant(), u"id"_s, QVariant(), u"Sales"_s}}));
        rows = std::make_unique<db::Query>(window->connection());
        rows->setSql({u"select rows"_s});
        view::ResultGrid::of(*window).setDataSet(rows->open());
        dialogs->queueDialog([](QDialog *) { return int(QDialog::Accepted); });
        clickDatabaseItem(u"B"_s);

        const QList<TdsRequest> lists = columnRequests(*server);
        QCOMPARE(lists.size(), 2);
        for (const TdsRequest &request : lists)
            QVERIFY2(request.sql.contains(u"TABLE_NAME=N'T' and TABLE_SCHEMA=N'Sales' "_s),
                     qPrintable(request.sql));
    }

    void tableAgainstItselfListsNothing()
    {
        attachTableRow();
        Shown shown;
        dialogs->queueDialog([&](QDialog *dialog) {
            shown = readWindow(dialog);
            return int(QDialog::Accepted);
        });
        clickDatabaseItem(u"A"_s);
        QVERIFY(shown.shown);
        QVERIFY(shown.left.isEmpty());
        QVERIFY(shown.right.isEmpty());
    }

    // The row's database is made current for the left list, whatever the connection was in.
    void leftListRunsInTheRowsDatabase()
    {
        attachTableRow(u"T"_s, u"B"_s);
        QCOMPARE(window->connection().currentDatabase(), u"A"_s);
        Shown shown;
        dialogs->queueDialog([&](QDialog *dialog) {
            shown = readWindow(dialog);
            return int(QDialog::Accepted);
        });
        clickDatabaseItem(u"A"_s);
        QCOMPARE(shown.headers, (QStringList{u"[B].T"_s, u"A.T"_s}));
        QCOMPARE(shown.left, QStringList{u"only_b"_s});
    }

    void missingRightTableShowsTheMessageOnly()
    {
        attachTableRow();
        columnsByDatabase[u"B"_s].clear();
        bool windowShown = false;
        dialogs->queueDialog([&](QDialog *) {
            windowShown = true;
            return int(QDialog::Accepted);
        });
        const int openBefore = server->openConnections();
        clickDatabaseItem(u"B"_s);
        QVERIFY(!windowShown);
        QCOMPARE(dialogs->messages(), QStringList{u"В базе данных B отсутствует таблица  T"_s});
        QTRY_COMPARE(server->openConnections(), openBefore);
    }

    // The database is told to the second connection, never spliced into its string: a password
    // holding the string's own keywords, and database names with "&", ";" or a leading blank.
    void derivedConnectionKeepsCredentials_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("database");
        QTest::addColumn<QString>("caption");
        QTest::newRow("keywords in the password")
            << u"p;Data Source=x;Initial Catalog=y"_s << u"B"_s << u"B"_s;
        QTest::newRow("ampersand") << u"pw"_s << u"R&D"_s << u"R&&D"_s;
        QTest::newRow("semicolon") << u"pw"_s << u"a;b"_s << u"a;b"_s;
        QTest::newRow("leading blank") << u"pw"_s << u" x"_s << u" x"_s;
    }

    void derivedConnectionKeepsCredentials()
    {
        QFETCH(QString, password);
        QFETCH(QString, database);
        QFETCH(QString, caption);
        server->setLogin(u"sa"_s, password);
        server->setDatabases({u"master"_s, u"A"_s, database});
        window->connection().setConnectionString(server->oledbConnectionString(u"A"_s));
        window->setDatabases({u"A"_s, database}, 0);
        columnsByDatabase[database] = {u"id"_s};
        attachTableRow();
        Shown shown;
        dialogs->queueDialog([&](QDialog *dialog) {
            shown = readWindow(dialog);
            return int(QDialog::Accepted);
        });
        clickDatabaseItem(caption);
        QVERIFY2(shown.shown, qPrintable(dialogs->messages().join(u'\n')));
        QCOMPARE(server->connections().last().database, database);
        QCOMPARE(shown.headers.value(1), database + u".T"_s);
    }

    // Another server: Form4 filled from the login dialog, the typed credentials reach the second
    // server; a wrong password leaves Form4 open with its values and no connection behind. The
    // server has no TLS: its own profile says so.
    void otherServer()
    {
        ScriptedTdsServer other;
        other.setLogin(u"bob"_s, u"s3cret"_s);
        other.setDatabases({u"master"_s, u"Remote"_s});
        const QHash<QString, QStringList> remoteColumns{{u"Remote"_s, {u"id"_s, u"extra"_s}}};
        answerColumns(other, &remoteColumns);
        folder->writeFile(u"Morvex.ini"_s, "[Server]\r\nUseEncryptionForData=0\r\n");
        app::LoginSettings otherProfile;
        otherProfile.serverName = u"127.0.0.1,"_s + QString::number(other.port());
        otherProfile.encryptData = false;
        connection::WriteServerProfile(u"Other"_s, QString(), otherProfile, QString());
        window->setLoginDialog(&loginDialog, [] {
            app::LoginSettings login;
            login.serverName = u"main-server"_s;
            login.database = u"A"_s;
            login.login = u"sa"_s;
            login.password = u"pw"_s;
            login.encryptData = false;
            return login;
        });
        attachTableRow(u"O'Brien"_s);
        columnsByDatabase[u"A"_s] = {u"id"_s, u"mine"_s};

        QStringList prefilled;
        bool echoHidden = false;
        QStringList messagesAfterWrongPassword;
        int openAfterWrongPassword = -1;
        Shown shown;
        dialogs->queueDialog([&](QDialog *form) {
            const auto edit = [form](const char *name) {
                return form->findChild<QLineEdit *>(QString::fromLatin1(name));
            };
            for (const char *name : {"Edit1", "Edit2", "Edit3", "Edit4", "Edit5"})
                prefilled << edit(name)->text();
            echoHidden = edit("Edit4")->echoMode() == QLineEdit::Password;
            edit("Edit1")->setText(u"127.0.0.1,"_s + QString::number(other.port()));
            edit("Edit2")->setText(u"Remote"_s);
            edit("Edit3")->setText(u"bob"_s);
            edit("Edit4")->setText(u"wrong"_s);
            form->findChild<QPushButton *>(u"Button1"_s)->click();
            messagesAfterWrongPassword = dialogs->messages();
            openAfterWrongPassword = other.openConnections();
            if (form->result() == QDialog::Accepted)
                return form->result();
            edit("Edit4")->setText(u"s3cret"_s);
            form->findChild<QPushButton *>(u"Button1"_s)->click();
            return form->result();
        });
        dialogs->queueDialog([&](QDialog *dialog) {
            shown = readWindow(dialog);
            return int(QDialog::Accepted);
        });
        window->action(u"N6"_s)->trigger();

        QCOMPARE(prefilled, (QStringList{u"main-server"_s, u"A"_s, u"sa"_s, u"pw"_s, u"O'Brien"_s}));
        QVERIFY(echoHidden);
        QCOMPARE(messagesAfterWrongPassword.size(), 1);
        QVERIFY2(messagesAfterWrongPassword.first().contains(u"Login failed"_s),
                 qPrintable(messagesAfterWrongPassword.first()));
        QVERIFY(!messagesAfterWrongPassword.first().contains(u"wrong"_s));
        QCOMPARE(openAfterWrongPassword, 0);

        QVERIFY2(shown.shown, qPrintable(dialogs->messages().join(u"\n"_s)));
        QCOMPARE(shown.headers, (QStringList{u"A.O'Brien"_s, u"127.0.0.1,"_s + QString::number(other.port()) +
                                                                 u".Remote.O'Brien"_s}));
        QCOMPARE(shown.left, QStringList{u"mine"_s});
        QCOMPARE(shown.right, QStringList{u"extra"_s});
        QCOMPARE(other.connections().last().user, u"bob"_s);
        QCOMPARE(other.connections().last().database, u"Remote"_s);
        QVERIFY(columnRequests(other).first().sql.contains(u"N'O''Brien'"_s));
        QTRY_COMPARE(other.openConnections(), 0);
    }

    // The current login's opt-out of encryption holds for its server only: a typed server without
    // a profile of its own is reached encrypted, and one without TLS refuses the comparison.
    void otherServerDoesNotInheritTheOptOut()
    {
        ScriptedTdsServer other;
        other.setLogin(u"bob"_s, u"s3cret"_s);
        folder->writeFile(u"Morvex.ini"_s, "[Server]\r\nUseEncryptionForData=0\r\n");
        window->setLoginDialog(&loginDialog, [] {
            app::LoginSettings login;
            login.serverName = u"main-server"_s;
            login.login = u"sa"_s;
            login.password = u"pw"_s;
            login.encryptData = false;
            return login;
        });
        attachTableRow();
        QStringList messages;
        dialogs->queueDialog([&](QDialog *form) {
            form->findChild<QLineEdit *>(u"Edit1"_s)
                ->setText(u"127.0.0.1,"_s + QString::number(other.port()));
            form->findChild<QLineEdit *>(u"Edit3"_s)->setText(u"bob"_s);
            form->findChild<QLineEdit *>(u"Edit4"_s)->setText(u"s3cret"_s);
            form->findChild<QPushButton *>(u"Button1"_s)->click();
            messages = dialogs->messages();
            return int(QDialog::Rejected);
        });
        window->action(u"N6"_s)->trigger();
        QCOMPARE(messages.size(), 1);
        QVERIFY2(messages.first().contains(u"Encryption=optional"_s), qPrintable(messages.first()));
        QCOMPARE(other.loginCount(), 0);
    }

    // A column list the server refuses: the common message, no window, the second connection gone.
    void failingColumnListClosesTheConnection()
    {
        attachTableRow();
        server->clearAnswers();
        server->answer(columnListMarker, TdsReply().error(229, u"The SELECT permission was denied."_s));
        bool windowShown = false;
        dialogs->queueDialog([&](QDialog *) {
            windowShown = true;
            return int(QDialog::Accepted);
        });
        const int openBefore = server->openConnections();
        clickDatabaseItem(u"B"_s);
        QVERIFY(!windowShown);
        QCOMPARE(dialogs->messages().size(), 1);
        QVERIFY(dialogs->messages().first().contains(u"The SELECT permission was denied."_s));
        QTRY_COMPARE(server->openConnections(), openBefore);
    }
};

QTEST_MAIN(TestTableCompare)
#include "tst_TableCompare.moc"
