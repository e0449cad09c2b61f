#include "app/gui/MainWindow.h"
#include "app/gui/RadioGroup.h"
#include "app/gui/ScriptedDialogs.h"
#include "db/Connection.h"
#include "support/ResultTableColumns.h"
#include "support/ScriptedTdsServer.h"
#include "support/TemporaryProgramFolder.h"
#include "support/WindowTestParts.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QRadioButton>
#include <QTableView>
#include <QtTest>

using namespace testsupport;

namespace {

const QString batchMarker =
    QStringLiteral("insert #db_search_res (db, crdate, type, name, tablename, rows, content, Description, sch)");
const QString diskTableMarker = QStringLiteral("object_id('tempdb..#db_search_res') is null");

QVariantList procedureRow(const QString &db, const QString &name)
{
    return {db,
            QStringLiteral("01.02.2026"),
            QStringLiteral("Процедура"),
            name,
            QVariant(),
            QVariant(),
            QStringLiteral("create procedure ") + name,
            QVariant()};
}

} // namespace

// The search over all databases from the window: the batch runs in every database of the list
// that can be made current, a database that cannot is passed over, and the grid shows the rows
// collected in the server-side result table; the script files join for the scripted kinds.
class TestFindAllCommands : public QObject, public testsupport::WindowTestParts
{
    Q_OBJECT

    QTableView *grid() const { return window->widget<QTableView>(QStringLiteral("DBGrid1")); }
    QPlainTextEdit *edit1() const { return window->widget<QPlainTextEdit>(QStringLiteral("Edit1")); }

    QList<TdsRequest> requestsContaining(const QString &text) const
    {
        QList<TdsRequest> found;
        for (const TdsRequest &request : server->requests()) {
            if (request.sql.contains(text))
                found << request;
        }
        return found;
    }

    void answerRows(const QList<QVariantList> &rows)
    {
        server->answer(QStringLiteral("select db, convert(varchar,crdate,104)"),
                       TdsReply().resultSet(resultTableColumns(), rows));
    }

    void findAll(const QString &text, const QString &command = QStringLiteral("N11"))
    {
        edit1()->setPlainText(text);
        window->action(command)->trigger();
    }

private Q_SLOTS:
    void init()
    {
        folder = std::make_unique<TemporaryProgramFolder>();
        server = std::make_unique<ScriptedTdsServer>();
        server->setDatabases({QStringLiteral("master"), QStringLiteral("Sales"), QStringLiteral("Stock")});
        server->answer(QStringLiteral("drop table #db_search_res"), TdsReply().rowCount(0));
        dialogs = std::make_unique<app::ScriptedDialogs>();
        window = std::make_unique<app::MainWindow>();
        window->connection().setConnectionString(server->oledbConnectionString());
        auto *databases = window->widget<QComboBox>(QStringLiteral("ComboBox1"));
        databases->clear();
        databases->addItems({QStringLiteral("master"), QStringLiteral("Gone"), QStringLiteral("Sales")});
        window->widget<QLineEdit>(QStringLiteral("Edit3"))->clear();
    }

    void cleanup()
    {
        closeWindow();
    }

    void searchesEveryDatabaseItCanOpen()
    {
        server->answer(batchMarker, TdsReply().rowCount(2));
        answerRows({procedureRow(QStringLiteral("Sales"), QStringLiteral("usp_Pay")),
                    procedureRow(QStringLiteral("master"), QStringLiteral("usp_Pay2"))});
        findAll(QStringLiteral("usp_Pay"), QStringLiteral("ToolButton2"));

        QStringList searched;
        for (const TdsRequest &request : requestsContaining(batchMarker))
            searched << request.database;
        QCOMPARE(searched, (QStringList{QStringLiteral("master"), QStringLiteral("Sales")}));
        QCOMPARE(grid()->model()->rowCount(), 2);
        QCOMPARE(window->statusText(0), QStringLiteral("Найдено объектов: 2"));
        QCOMPARE(window->HighlightText, QStringLiteral("usp_Pay"));
        QVERIFY(requestsContaining(diskTableMarker).isEmpty()); // no folder, no files
    }

    // Scope 3 has no all-databases form (only the menu item reaches it): the batch gets the
    // scope as it is, which searches the objects as scope 0 does but finds no jobs.
    void scopeThreeBindsThreeAndReportsNothingFound()
    {
        server->answer(batchMarker, TdsReply().rowCount(0));
        answerRows({});
        window->widget<app::RadioGroup>(QStringLiteral("RadioGroup1"))->setItemIndex(3);
        findAll(QStringLiteral("usp_Pay"));

        const QList<TdsRequest> batches = requestsContaining(batchMarker);
        QCOMPARE(batches.size(), 2);
        for (const TdsRequest &request : batches) {
            QCOMPARE(request.parameters.at(2).declaredType.toLower(), QStringLiteral("int"));
            QCOMPARE(request.parameters.at(2).value.toInt(), 3);
        }
        QCOMPARE(window->statusText(0), QStringLiteral("Ничего не найдено по запросу \"%usp_Pay%\""));
    }

    // A batch that fails ends the search: the error is shown, the cursor and the progress bar are
    // restored, and the rows of the search before are not passed off as its own.
    void aFailingBatchEndsTheSearch()
    {
        server->answer(batchMarker, TdsReply().rowCount(1));
        answerRows({procedureRow(QStringLiteral("Sales"), QStringLiteral("usp_Pay"))});
        findAll(QStringLiteral("usp_Pay"));
        QCOMPARE(grid()->model()->rowCount(), 1);

        server->clearAnswers();
        server->clearRequests();
        server->answer(QStringLiteral("drop table #db_search_res"), TdsReply().rowCount(0));
        server->answer(QRegularExpression(QStringLiteral("insert #db_search_res")),
                       [](const TdsRequest &request) {
                           return request.database == QLatin1String("Sales")
                                      ? TdsReply().error(
                                            8152, QStringLiteral("String or binary data would be truncated."))
                                      : TdsReply().rowCount(3);
                       });
        answerRows({});
        findAll(QStringLiteral("usp_Order"));

        QCOMPARE(requestsContaining(batchMarker).size(), 2);
        QCOMPARE(dialogs->messages().size(), 1);
        QVERIFY2(dialogs->messages().first().contains(QLatin1String("would be truncated")),
                 qPrintable(dialogs->messages().first()));
        // The busy cursor of a step that ran long ends at the next turn of the event loop.
        QTRY_VERIFY(!QGuiApplication::overrideCursor());
        QVERIFY(window->widget<QProgressBar>(QStringLiteral("ProgressBar1"))->isHidden());
        QCOMPARE(grid()->model()->rowCount(), 0);
        QCOMPARE(window->statusText(0), QString());
        QVERIFY(requestsContaining(QStringLiteral("select db, convert(varchar,crdate,104)")).isEmpty());
    }

    // The script files join only when a folder is set and the kinds asked for include scripted
    // ones.
    void filesJoinForScriptedKinds_data()
    {
        QTest::addColumn<bool>("folderSet");
        QTest::addColumn<QString>("kindBox");
        QTest::addColumn<bool>("filesSearched");
        QTest::newRow("all objects") << true << QString() << true;
        QTest::newRow("procedures") << true << QStringLiteral("CheckBox5") << true;
        QTest::newRow("triggers") << true << QStringLiteral("CheckBox4") << true;
        QTest::newRow("tables only") << true << QStringLiteral("CheckBox9") << false;
        QTest::newRow("no folder") << false << QString() << false;
    }

    void filesJoinForScriptedKinds()
    {
        QFETCH(bool, folderSet);
        QFETCH(QString, kindBox);
        QFETCH(bool, filesSearched);
        QDir(folder->path()).mkpath(QStringLiteral("scripts"));
        QFile script(folder->filePath(QStringLiteral("scripts/pay.sql")));
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write("create procedure usp_Pay as select 1\n");
        script.close();
        if (folderSet)
            window->widget<QLineEdit>(QStringLiteral("Edit3"))
                ->setText(folder->filePath(QStringLiteral("scripts")));
        if (!kindBox.isEmpty())
            window->widget<QCheckBox>(kindBox)->setChecked(true);
        QCOMPARE(window->widget<QRadioButton>(QStringLiteral("RadioButton1"))->isChecked(),
                 kindBox.isEmpty());
        server->answer(batchMarker, TdsReply().rowCount(0));
        server->answer(diskTableMarker, TdsReply().rowCount(0));
        server->answer(QStringLiteral("insert #db_search_res (db, crdate, type, name, tablename, rows, "
                                      "content, Description) values"),
                       TdsReply().rowCount(1));
        answerRows({});
        findAll(QStringLiteral("usp_Pay"));

        QCOMPARE(dialogs->messages(), QStringList());
        QCOMPARE(requestsContaining(diskTableMarker).size(), filesSearched ? 1 : 0);
        QCOMPARE(requestsContaining(QStringLiteral(") values")).size(), filesSearched ? 1 : 0);
    }
};

QTEST_MAIN(TestFindAllCommands)
#include "tst_FindAllCommands.moc"
