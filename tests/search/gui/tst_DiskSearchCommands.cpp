#include "app/gui/MainWindow.h"
#include "app/gui/ScriptedDialogs.h"
#include "db/Connection.h"
#include "support/ResultTableColumns.h"
#include "support/ScriptedTdsServer.h"
#include "support/TemporaryProgramFolder.h"
#include "support/WindowTestParts.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QTableView>
#include <QTextEdit>
#include <QtTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace testsupport;

namespace {

const QString insertMarker = QStringLiteral("insert #db_search_res");
const QString readBackMarker = QStringLiteral("select db, convert(varchar,crdate,104)");

QVariantList fileRow(const QString &name)
{
    return {QStringLiteral("Диск"),
            QStringLiteral("01.02.2026"),
            QStringLiteral("Файл"),
            name,
            QVariant(),
            QVariant(),
            QVariant(),
            QVariant()};
}

} // namespace

// The disk search from the window: the scripts below the folder of Edit3 that contain the text
// go to the server-side result table, the grid shows that table read back, and a file row shows
// or opens its file.
class TestDiskSearchCommands : public QObject, public testsupport::WindowTestParts
{
    Q_OBJECT

    QString scripts() const { return folder->filePath(QStringLiteral("scripts")); }
    QTableView *grid() const { return window->widget<QTableView>(QStringLiteral("DBGrid1")); }

    void writeScript(const QString &name, const QByteArray &text)
    {
        QDir().mkpath(QFileInfo(scripts() + u'/' + name).absolutePath());
        QFile file(scripts() + u'/' + name);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(text);
    }

    QStringList insertedValues() const
    {
        QStringList values;
        for (const TdsRequest &request : server->requests()) {
            if (request.sql.contains(insertMarker)) {
                for (const TdsParameter &parameter : request.parameters)
                    values << parameter.value.toString();
            }
        }
        return values;
    }

    void search(const QString &text)
    {
        window->widget<QPlainTextEdit>(QStringLiteral("Edit1"))->setPlainText(text);
        window->action(QStringLiteral("ToolButton18"))->trigger();
    }

    // The grid reads back the rows as the scripted server holds them: a row for every file name
    // inserted.
    void answerReadBack()
    {
        server->answer(QRegularExpression(QRegularExpression::escape(readBackMarker)),
                       [this](const TdsRequest &) {
                           QList<QVariantList> rows;
                           for (const QString &value : insertedValues()) {
                               if (value.endsWith(QLatin1String(".sql")))
                                   rows << fileRow(value);
                           }
                           return TdsReply().resultSet(resultTableColumns(), rows);
                       });
    }

private Q_SLOTS:
    void init()
    {
        folder = std::make_unique<TemporaryProgramFolder>();
        QDir().mkpath(scripts());
        server = std::make_unique<ScriptedTdsServer>();
        server->answer(QStringLiteral("object_id('tempdb..#db_search_res') is null"), TdsReply().rowCount(0));
        server->answer(QStringLiteral("drop table #db_search_res"), TdsReply().rowCount(0));
        server->answer(insertMarker, TdsReply().rowCount(1));
        dialogs = std::make_unique<app::ScriptedDialogs>();
        window = std::make_unique<app::MainWindow>();
        window->connection().setConnectionString(server->oledbConnectionString());
        window->widget<QLineEdit>(QStringLiteral("Edit3"))->setText(scripts());
    }

    void cleanup()
    {
        closeWindow();
    }

    void foundScriptsAreInsertedAndShown()
    {
        writeScript(QStringLiteral("sub/report.sql"),
                    "-- Description: monthly report\nselect * from dbo.Зарплата\n");
        writeScript(QStringLiteral("other.sql"), "select 1\n");
        writeScript(QStringLiteral("notes.txt"), "зарплата\n");
        answerReadBack();
        search(QStringLiteral("зарплата"));

        // Only the script whose text holds the word, in any case, is a hit; the .txt file is no
        // script. Its description loses the line's last character.
        QCOMPARE(insertedValues(),
                 (QStringList{QStringLiteral("sub/report.sql"), QStringLiteral(" monthly repor")}));
        QCOMPARE(grid()->model()->rowCount(), 1);
        QCOMPARE(window->statusText(0), QStringLiteral("Найдено объектов: 1"));
        // The search text is not wrapped in "%" by this command.
        QCOMPARE(window->widget<QPlainTextEdit>(QStringLiteral("Edit1"))->toPlainText(),
                 QStringLiteral("зарплата"));

        server->clearRequests();
        search(QStringLiteral("no such text"));
        QCOMPARE(insertedValues(), QStringList());
        QCOMPARE(window->statusText(0), QStringLiteral("Ничего не найдено по запросу \"no such text\""));
    }

    // A script saved under a cp1251 name: its name is no valid UTF-8 on this system. The search
    // finds it by its text, and its row shows the file.
    void scriptWithACp1251NameIsFoundAndLoaded()
    {
        const QByteArray path = QFile::encodeName(scripts()) + "/\xCE\xF2\xF7\xE5\xF2.sql"; // "Отчет.sql"
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        QVERIFY(fd >= 0);
        const QByteArray text = "select * from dbo.Payroll\n";
        QCOMPARE(::write(fd, text.constData(), size_t(text.size())), ssize_t(text.size()));
        ::close(fd);
        answerReadBack();
        search(QStringLiteral("payroll"));

        QCOMPARE(dialogs->messages(), QStringList());
        const QString shownName = QFile::decodeName(path.mid(path.lastIndexOf('/') + 1));
        QCOMPARE(insertedValues(), QStringList{shownName});
        QCOMPARE(grid()->model()->rowCount(), 1);

        emit grid()->clicked(grid()->model()->index(0, 3));
        QCOMPARE(dialogs->messages(), QStringList());
        QCOMPARE(window->widget<QTextEdit>(QStringLiteral("Memo1"))->toPlainText().trimmed(),
                 QStringLiteral("select * from dbo.Payroll"));
    }

    // A double click on a file row hands the file to the desktop's program for it.
    void fileRowOpensWithTheDesktopProgram()
    {
        writeScript(QStringLiteral("sub/pay.sql"), "select needle\n");
        answerReadBack();
        search(QStringLiteral("needle"));
        QCOMPARE(grid()->model()->rowCount(), 1);

        emit grid()->doubleClicked(grid()->model()->index(0, 3));
        QCOMPARE(dialogs->texts(app::DialogRequest::OpenWithDefaultApplication),
                 QStringList{QDir::cleanPath(scripts() + QStringLiteral("/sub/pay.sql"))});
    }

    // Without a folder the search would walk the whole file system: it says so and does nothing.
    void noFolderIsReported()
    {
        window->widget<QLineEdit>(QStringLiteral("Edit3"))->setText(QStringLiteral("  "));
        search(QStringLiteral("needle"));
        QCOMPARE(dialogs->texts(app::DialogRequest::Information),
                 QStringList{QStringLiteral("Не задан путь для поиска на диске")});
        QCOMPARE(server->requests().size(), 0);
    }

    // A script that cannot be read ends the search: the error names it, the cursor and the
    // progress bar are restored, and the rows of the search before are not passed off as its own.
    void unreadableScriptEndsTheSearch()
    {
        writeScript(QStringLiteral("pay.sql"), "select needle\n");
        answerReadBack();
        search(QStringLiteral("needle"));
        QCOMPARE(grid()->model()->rowCount(), 1);

        QVERIFY(QFile::link(scripts() + QStringLiteral("/gone"), scripts() + QStringLiteral("/broken.sql")));
        search(QStringLiteral("needle"));

        QCOMPARE(dialogs->messages().size(), 1);
        QVERIFY2(dialogs->messages().first().contains(scripts() + QStringLiteral("/broken.sql")),
                 qPrintable(dialogs->messages().first()));
        // The busy cursor of a step that ran long ends at the next turn of the event loop.
        QTRY_VERIFY(!QGuiApplication::overrideCursor());
        QVERIFY(window->widget<QProgressBar>(QStringLiteral("ProgressBar1"))->isHidden());
        QCOMPARE(grid()->model()->rowCount(), 0);
        // The rows and the count of the search before went when this one started; the error box
        // said the rest.
        QCOMPARE(window->statusText(0), QString());
    }
};

QTEST_MAIN(TestDiskSearchCommands)
#include "tst_DiskSearchCommands.moc"
