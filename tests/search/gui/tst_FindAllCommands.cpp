#include "app/gui/MainWindow.h"
#include "app/gui/ScriptedDialogs.h"
#include "db/Connection.h"
#include "support/ResultTableColumns.h"
#include "support/ScriptedTdsServer.h"
#include "support/TemporaryProgramFolder.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTableView>
#include <QtTest>

using namespace testsupport;

// The search over all databases from the window: the batch runs in every database of the list
// that can be made current, a database that cannot is passed over, and the grid shows the rows
// collected in the server-side result table.
class TestFindAllCommands : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void searchesEveryDatabaseItCanOpen()
    {
        TemporaryProgramFolder folder;
        ScriptedTdsServer server;
        server.setDatabases({QStringLiteral("master"), QStringLiteral("Sales")});
        server.answer(QStringLiteral("drop table tempdb..##db_search_res"), TdsReply().rowCount(0));
        server.answer(QStringLiteral("set dateformat dmy"), TdsReply().rowCount(2));
        const QList<TdsColumn> columns = resultTableColumns();
        server.answer(QStringLiteral("select db, convert(varchar,crdate,104)"),
                      TdsReply().resultSet(columns, {{QStringLiteral("Sales"), QStringLiteral("01.02.2026"),
                                                      QStringLiteral("Процедура"), QStringLiteral("usp_Pay"), QVariant(),
                                                      QVariant(), QStringLiteral("create procedure usp_Pay"), QVariant()},
                                                     {QStringLiteral("master"), QStringLiteral("01.02.2026"),
                                                      QStringLiteral("Процедура"), QStringLiteral("usp_Pay2"), QVariant(),
                                                      QVariant(), QStringLiteral("create procedure usp_Pay2"), QVariant()}}));

        app::ScriptedDialogs dialogs;
        app::MainWindow window;
        window.connection().setConnectionString(server.oledbConnectionString());
        auto *databases = window.widget<QComboBox>(QStringLiteral("ComboBox1"));
        databases->clear();
        databases->addItems({QStringLiteral("master"), QStringLiteral("Gone"), QStringLiteral("Sales")});
        window.widget<QLineEdit>(QStringLiteral("Edit3"))->clear();
        window.widget<QPlainTextEdit>(QStringLiteral("Edit1"))->setPlainText(QStringLiteral("usp_Pay"));
        window.action(QStringLiteral("ToolButton2"))->trigger();

        QStringList searched;
        for (const TdsRequest &request : server.requests()) {
            if (request.sql.startsWith(QLatin1String("set dateformat dmy")))
                searched << request.database;
        }
        QCOMPARE(searched, (QStringList{QStringLiteral("master"), QStringLiteral("Sales")}));
        QCOMPARE(window.widget<QTableView>(QStringLiteral("DBGrid1"))->model()->rowCount(), 2);
        QVERIFY(window.statusText(0).contains(QLatin1Char('2')));
    }
};

QTEST_MAIN(TestFindAllCommands)
#include "tst_FindAllCommands.moc"
