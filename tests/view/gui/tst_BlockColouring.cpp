#include "app/gui/MainWindow.h"
#include "support/ShownColours.h"
#include "support/TemporaryProgramFolder.h"
#include "view/gui/BlockColouring.h"
#include "view/gui/ContentPane.h"

#include <QRegularExpression>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QtTest>

using namespace testsupport;
using namespace Qt::StringLiterals;

namespace {

// Every whole word "on" in any case, blue.
view::HighlightRuns wordsOn(const QString &text)
{
    static const QRegularExpression on(u"\\bon\\b"_s, QRegularExpression::CaseInsensitiveOption);
    view::HighlightRuns runs;
    for (auto it = on.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        runs.append({int(match.capturedStart()), int(match.capturedLength()), view::HighlightColour::Blue, false});
    }
    return runs;
}

QStringList blue(const QTextDocument &document)
{
    return TextsShownIn(document, QColor(Qt::blue));
}

// Puts `text` at `position`, or removes `removed` characters there, as typing would.
void edit(QTextDocument &document, int position, const QString &text, int removed = 0)
{
    QTextCursor cursor(&document);
    cursor.setPosition(position);
    cursor.setPosition(position + removed, QTextCursor::KeepAnchor);
    cursor.insertText(text);
}

} // namespace

class TestBlockColouring : public QObject
{
    Q_OBJECT

    TemporaryProgramFolder folder;

private Q_SLOTS:
    // Lines are coloured as the whole text is, and again as the user edits them: the colours move
    // with the words, a new word is coloured, a broken one loses its colour.
    void linesFollowTheirEdits()
    {
        QTextDocument document;
        document.setPlainText(u"ALTER ON x\nnothing here\nIX_ON_Date ON\n"_s);
        view::BlockColouring::attach(document, wordsOn);
        QCOMPARE(blue(document), (QStringList{u"ON"_s, u"ON"_s}));

        edit(document, 0, u"-- "_s); // before the keyword, on its line
        QCOMPARE(blue(document), (QStringList{u"ON"_s, u"ON"_s}));
        QCOMPARE(document.findBlockByNumber(0).text(), u"-- ALTER ON x"_s);
        QCOMPARE(document.findBlockByNumber(0).layout()->formats().first().start, 9);

        edit(document, document.findBlockByNumber(1).position(), u"on "_s); // a new word
        QCOMPARE(blue(document), (QStringList{u"ON"_s, u"on"_s, u"ON"_s}));

        edit(document, 11, u"X"_s); // "ON" becomes "ONX"
        QCOMPARE(blue(document), (QStringList{u"on"_s, u"ON"_s}));

        // Two lines joined into one, and one split into two.
        const int lineBreak = document.findBlockByNumber(1).position() - 1;
        edit(document, lineBreak, u" on "_s, 1);
        QCOMPARE(document.findBlockByNumber(0).text(), u"-- ALTER ONX x on on nothing here"_s);
        QCOMPARE(blue(document), (QStringList{u"on"_s, u"on"_s, u"ON"_s}));
        edit(document, 17, u"\n"_s, 1);
        QCOMPARE(blue(document), (QStringList{u"on"_s, u"on"_s, u"ON"_s}));

        document.undo();
        document.undo();
        QCOMPARE(blue(document), (QStringList{u"on"_s, u"ON"_s}));

        view::BlockColouring::detach(document);
        QCOMPARE(blue(document), QStringList());
        edit(document, 0, u"on "_s);
        QCOMPARE(blue(document), QStringList());

        // Typing over the whole text keeps the colouring; setting or clearing the text ends it.
        view::BlockColouring::attach(document, wordsOn);
        QTextCursor all(&document);
        all.select(QTextCursor::Document);
        all.insertText(u"on and on"_s);
        QCOMPARE(blue(document), (QStringList{u"on"_s, u"on"_s}));
        document.setPlainText(u"on again"_s);
        QCOMPARE(blue(document), QStringList());
        edit(document, 0, u"on "_s);
        QCOMPARE(blue(document), QStringList());
        view::BlockColouring::attach(document, wordsOn);
        document.clear();
        edit(document, 0, u"on "_s);
        QCOMPARE(blue(document), QStringList());
    }

    // Through the pane: the coloured script is painted blue where its keyword stands, and the next
    // text put into the pane carries no colouring of it.
    void paneShowsTheColoursAndTheNextTextDropsThem()
    {
        app::MainWindow window;
        window.resize(900, 700);
        window.show();
        view::ContentPane &pane = view::ContentPane::of(window);
        const auto colourOn = [](QTextDocument &document, const QString &) {
            view::BlockColouring::attach(document, wordsOn);
        };
        pane.showText(u"ON\r\nxx"_s, colourOn);
        QCOMPARE(blue(*pane.memo()->document()), QStringList{u"ON"_s});

        const QImage shown = pane.memo()->viewport()->grab().toImage();
        int bluePixels = 0;
        for (int y = 0; y < shown.height(); ++y) {
            for (int x = 0; x < shown.width(); ++x) {
                const QColor pixel = shown.pixelColor(x, y);
                bluePixels += pixel.blue() > 150 && pixel.red() < 100 && pixel.green() < 100;
            }
        }
        QVERIFY(bluePixels > 0);

        // A command that clears the pane and writes its own text there (a failure list) writes
        // it uncoloured.
        pane.memo()->clear();
        pane.memo()->setPlainText(u"ON: no answer"_s);
        QCOMPARE(blue(*pane.memo()->document()), QStringList());
        pane.showText(u"ON\r\nxx"_s, colourOn);

        pane.setColorizer([](QTextDocument &, const QString &) {}); // the next text stays uncoloured
        pane.showText(u"ON again\nand on"_s);
        QCOMPARE(pane.memo()->toPlainText(), u"ON again\nand on"_s);
        QCOMPARE(blue(*pane.memo()->document()), QStringList());
        edit(*pane.memo()->document(), 0, u"on "_s);
        QCOMPARE(blue(*pane.memo()->document()), QStringList());

        // A text put again into the working box before it reached the pane starts uncoloured too.
        auto *workingBox = window.widget<QTextEdit>(u"RichEdit1"_s);
        pane.setColorizer(colourOn);
        pane.put(u"ON"_s);
        pane.colorize();
        QCOMPARE(blue(*workingBox->document()), QStringList{u"ON"_s});
        pane.put(u"on and ON"_s);
        QCOMPARE(blue(*workingBox->document()), QStringList());
    }
};

QTEST_MAIN(TestBlockColouring)
#include "tst_BlockColouring.moc"
