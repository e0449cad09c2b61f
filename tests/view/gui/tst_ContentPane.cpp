#include "app/gui/MainWindow.h"
#include "support/TemporaryProgramFolder.h"
#include "view/gui/ContentPane.h"

#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QtTest>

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
};

QTEST_MAIN(TestContentPane)
#include "tst_ContentPane.moc"
