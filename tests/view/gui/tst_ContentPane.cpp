#include "app/AppPaths.h"
#include "app/gui/MainWindow.h"
#include "app/gui/ScriptedDialogs.h"
#include "support/TemporaryProgramFolder.h"
#include "view/gui/ContentPane.h"

#include <QFile>
#include <QFileInfo>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QtTest>

#include <sys/stat.h>

using testsupport::TemporaryProgramFolder;

namespace {

QColor colourAt(QTextEdit *box, int position)
{
    QTextCursor cursor(box->document());
    cursor.setPosition(position);
    cursor.setPosition(position + 1, QTextCursor::KeepAnchor);
    return cursor.charFormat().foreground().color();
}

} // namespace

// How a text reaches the content pane: put into the working box, coloured there, handed over to
// the pane by Replicate.
class TestContentPane : public QObject
{
    Q_OBJECT

    TemporaryProgramFolder folder;

private Q_SLOTS:
    void replicatedTextKeepsColoursAndThePaneSettings()
    {
        app::MainWindow window;
        view::ContentPane &pane = view::ContentPane::of(window);
        QTextEdit *memo = pane.memo();
        const qreal tabStops = memo->tabStopDistance();
        window.HighlightText = QStringLiteral("Orders");

        pane.showText(QStringLiteral("select *\r\n\tfrom Orders -- all\r\ngo"));
        QCOMPARE(memo->toPlainText(), QStringLiteral("select *\n\tfrom Orders -- all\ngo"));
        QCOMPARE(colourAt(memo, 0), QColor(Qt::blue));
        QCOMPARE(colourAt(memo, 15), QColor(Qt::red));
        QCOMPARE(colourAt(memo, 23), QColor(0, 128, 0));
        QCOMPARE(memo->tabStopDistance(), tabStops);
        QVERIFY(!memo->document()->isUndoAvailable()); // undo must not strip the colours
        QCOMPARE(memo->textCursor().position(), 0);
        QVERIFY(!memo->textCursor().hasSelection());
    }

    void paneChangesOnlyOnReplicate()
    {
        app::MainWindow window;
        view::ContentPane &pane = view::ContentPane::of(window);
        pane.showText(QStringLiteral("first"));

        // A repeated Replicate shows the same text, not an empty one.
        pane.Replicate();
        QCOMPARE(pane.memo()->toPlainText(), QStringLiteral("first"));

        // The working box takes the next text without touching what the pane shows.
        pane.put(QStringLiteral("second"));
        pane.colorize();
        QCOMPARE(pane.memo()->toPlainText(), QStringLiteral("first"));
        pane.Replicate();
        QCOMPARE(pane.memo()->toPlainText(), QStringLiteral("second"));

        pane.put(QString());
        QCOMPARE(pane.memo()->toPlainText(), QStringLiteral("second"));
        pane.Replicate();
        QVERIFY(!pane.hasText());
    }

    void paneKeepsNoReplacedDocuments()
    {
        app::MainWindow window;
        view::ContentPane &pane = view::ContentPane::of(window);
        const auto documents = [&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return window.findChildren<QTextDocument *>().size();
        };
        pane.showText(QStringLiteral("select 0"));
        const qsizetype afterOne = documents();
        for (int i = 1; i <= 50; ++i)
            pane.showText(QStringLiteral("select %1 from Orders").arg(i));
        QCOMPARE(documents(), afterOne);
        QCOMPARE(pane.memo()->toPlainText(), QStringLiteral("select 50 from Orders"));
    }

    // The pane may show a login's script with its password: temp.sql lives in a folder of this
    // run that only the user can enter, and goes with the window. One that an older version left
    // beside the executable, readable by everybody, is removed.
    void externalEditorFileIsTheUsersOnlyAndGoesAtExit_data()
    {
        QTest::addColumn<bool>("olderFile");
        QTest::newRow("new file") << false;
        QTest::newRow("older file readable by all") << true;
    }
    void externalEditorFileIsTheUsersOnlyAndGoesAtExit()
    {
        QFETCH(bool, olderFile);
        const mode_t umaskBefore = ::umask(022);
        const QString older = app::AppPaths::besideExecutable(QStringLiteral("temp.sql"));
        QFile::remove(older);
        if (olderFile) {
            QFile file(older);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("create login old with password = 'old'");
            file.close();
            QVERIFY(file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                        QFileDevice::ReadGroup | QFileDevice::ReadOther));
        }
        app::ScriptedDialogs dialogs;
        QString path;
        {
            app::MainWindow window;
            view::ContentPane &pane = view::ContentPane::of(window);
            pane.showText(QStringLiteral("create login app with password = 'secret'"));
            path = pane.OpenInExternalEditor();
            pane.showText(QStringLiteral("select 2"));
            QCOMPARE(pane.OpenInExternalEditor(), path);
            ::umask(umaskBefore);

            QCOMPARE(QFileInfo(path).fileName(), QStringLiteral("temp.sql"));
            QVERIFY(!QFile::exists(older));
            const auto modeOf = [](const QString &name) {
                struct stat info
                {
                };
                return ::stat(QFile::encodeName(name).constData(), &info) == 0 ? int(info.st_mode & 0777) : -1;
            };
            QCOMPARE(modeOf(path), 0600);
            QCOMPARE(modeOf(QFileInfo(path).absolutePath()), 0700);
            QFile written(path);
            QVERIFY(written.open(QIODevice::ReadOnly));
            QCOMPARE(written.readAll(), QByteArray("select 2\r\n"));
            QCOMPARE(dialogs.texts(app::DialogRequest::OpenWithDefaultApplication), (QStringList{path, path}));
        }
        QVERIFY(!QFile::exists(path));
        QVERIFY(!QFileInfo::exists(QFileInfo(path).absolutePath()));
    }
};

QTEST_MAIN(TestContentPane)
#include "tst_ContentPane.moc"
