#include "app/gui/MainWindow.h"
#include "app/gui/ScriptedDialogs.h"
#include "db/Connection.h"
#include "support/ResultTableColumns.h"
#include "support/ScriptedTdsServer.h"
#include "support/TemporaryProgramFolder.h"
#include "view/gui/ResultGrid.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTableView>
#include <QtTest>

using namespace testsupport;

// The disk search from the window: the scripts below the folder of Edit3 that contain the text
// go to the server-side result table, and the grid shows that table read back.
class TestDiskSearchCommands : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void foundScriptsAreInsertedAndShown()
    {
        TemporaryProgramFolder folder;
        QDir(folder.path()).mkpath(QStringLiteral("scripts/sub"));
        auto writeScript = [&](const QString &name, const QByteArray &text) {
            QFile file(folder.filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(text);
        };
        writeScript(QStringLiteral("scripts/sub/report.sql"), "-- Description: monthly report\nselect * from dbo.Зарплата\n");
        writeScript(QStringLiteral("scripts/other.sql"), "select 1\n");
        writeScript(QStringLiteral("scripts/notes.txt"), "зарплата\n");

        ScriptedTdsServer server;
        server.setDatabases({QStringLiteral("master")});
        server.answer(QStringLiteral("##db_search_res(   "), TdsReply().rowCount(0));
        server.answer(QStringLiteral("drop table tempdb..##db_search_res"), TdsReply().rowCount(0));
        server.answer(QStringLiteral("insert ##db_search_res"), TdsReply().rowCount(1));
        const QList<TdsColumn> columns = resultTableColumns();
        server.answer(QStringLiteral("select db, convert(varchar,crdate,104)"),
                      TdsReply().resultSet(columns, {{QStringLiteral("Диск"), QStringLiteral("01.02.2026"),
                                                      QStringLiteral("Файл"), QStringLiteral("sub/report.sql"), QVariant(),
                                                      QVariant(), QVariant(), QStringLiteral("monthly report")}}));

        app::ScriptedDialogs dialogs;
        app::MainWindow window;
        window.connection().setConnectionString(server.oledbConnectionString());
        window.widget<QLineEdit>(QStringLiteral("Edit3"))->setText(folder.filePath(QStringLiteral("scripts")));
        window.widget<QPlainTextEdit>(QStringLiteral("Edit1"))->setPlainText(QStringLiteral("зарплата"));
        window.action(QStringLiteral("ToolButton18"))->trigger();

        QStringList inserted;
        for (const TdsRequest &request : server.requests()) {
            if (!request.sql.contains(QLatin1String("insert ##db_search_res")))
                continue;
            for (const TdsParameter &parameter : request.parameters)
                inserted << parameter.value.toString();
        }
        // Only the script whose text holds the word, in any case, is a hit; the .txt file is no script.
        QVERIFY2(inserted.join(QLatin1Char('|')).contains(QLatin1String("report.sql")), qPrintable(inserted.join(QLatin1Char('|'))));
        QVERIFY(!inserted.join(QLatin1Char('|')).contains(QLatin1String("other.sql")));
        QVERIFY(!inserted.join(QLatin1Char('|')).contains(QLatin1String("notes.txt")));
        QCOMPARE(window.widget<QTableView>(QStringLiteral("DBGrid1"))->model()->rowCount(), 1);
        QVERIFY(!window.statusText(0).isEmpty());
    }
};

QTEST_MAIN(TestDiskSearchCommands)
#include "tst_DiskSearchCommands.moc"
