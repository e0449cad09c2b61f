#include "app/Translation.h"
#include "app/gui/MainWindow.h"
#include "view/gui/Colorize.h"
#include "view/gui/ColorizeCommands.h"

#include <QAction>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QtTest>

namespace {

// Colour and weight of the character at a document position.
QString lookAt(QTextDocument *document, int position)
{
    QTextCursor cursor(document);
    cursor.setPosition(position);
    cursor.setPosition(position + 1, QTextCursor::KeepAnchor);
    const QTextCharFormat format = cursor.charFormat();
    return format.foreground().color().name() +
           (format.fontWeight() == QFont::Bold ? QStringLiteral(" bold") : QString());
}

} // namespace

class TestColorize : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void documentTakesTheColoursOfTheRuns()
    {
        QTextEdit richEdit;
        QFont font(QStringLiteral("DejaVu Sans"), 8);
        richEdit.document()->setDefaultFont(font);
        const QString text = QStringLiteral("select 'x' abc -- c\n/* b */ END");
        richEdit.setPlainText(text);
        // Left-overs of an earlier colouring go away.
        QTextCursor old(richEdit.document());
        old.select(QTextCursor::Document);
        QTextCharFormat stale;
        stale.setForeground(QColor(Qt::cyan));
        stale.setFontWeight(QFont::Bold);
        old.mergeCharFormat(stale);

        view::HighlightOptions options;
        options.highlightText = QStringLiteral("ABC");
        view::Colorize(&richEdit, options);

        QTextDocument *document = richEdit.document();
        QCOMPARE(document->toPlainText(), text);
        QCOMPARE(lookAt(document, 0), QStringLiteral("#0000ff"));       // select
        QCOMPARE(lookAt(document, 6), QStringLiteral("#000000"));       // blank
        QCOMPARE(lookAt(document, 7), QStringLiteral("#ff0000"));       // 'x'
        QCOMPARE(lookAt(document, 11), QStringLiteral("#ff0000 bold")); // abc
        QCOMPARE(lookAt(document, 15), QStringLiteral("#008000"));      // -- c
        QCOMPARE(lookAt(document, 20), QStringLiteral("#008000"));      // /* b */
        QCOMPARE(lookAt(document, 28), QStringLiteral("#0000ff"));      // END
        QTextCursor at(document);
        at.setPosition(3);
        QCOMPARE(at.charFormat().font().family(), font.family());

        // Caret after the end, typing goes on in black and regular.
        QCOMPARE(richEdit.textCursor().position(), int(text.size()));
        QVERIFY(!richEdit.textCursor().hasSelection());
        QCOMPARE(richEdit.currentCharFormat().foreground().color(), QColor(Qt::black));
        QCOMPARE(richEdit.currentCharFormat().fontWeight(), int(QFont::Normal));

        // The whole colouring is one edit: one undo brings the earlier look back everywhere.
        document->undo();
        QCOMPARE(lookAt(document, 0), QStringLiteral("#00ffff bold"));
        QCOMPARE(lookAt(document, 28), QStringLiteral("#00ffff bold"));
    }

    void emptyTextStaysEmpty()
    {
        QTextEdit richEdit;
        view::Colorize(&richEdit, view::HighlightOptions{});
        QVERIFY(richEdit.document()->isEmpty());
        QVERIFY(!richEdit.textCursor().hasSelection());
        QVERIFY(!richEdit.document()->isUndoAvailable());
    }

    void menuSwitchesApplyFromTheNextColouring()
    {
        app::MainWindow window;
        for (const char *name : {"N41", "N42", "N43", "N44"}) {
            QAction *item = window.action(QString::fromLatin1(name));
            QVERIFY2(item->isEnabled() && item->isCheckable() && item->isChecked(), name);
        }
        auto *richEdit = window.widget<QTextEdit>(QStringLiteral("RichEdit1"));
        richEdit->setPlainText(QStringLiteral("-- note\n'from' abc"));
        window.HighlightText = QStringLiteral("abc");
        view::Colorize(window);
        QCOMPARE(lookAt(richEdit->document(), 0), QStringLiteral("#008000"));
        QCOMPARE(lookAt(richEdit->document(), 9), QStringLiteral("#ff0000"));
        QCOMPARE(lookAt(richEdit->document(), 15), QStringLiteral("#ff0000 bold"));

        window.action(QStringLiteral("N42"))->trigger();
        window.action(QStringLiteral("N43"))->trigger();
        window.action(QStringLiteral("N44"))->trigger();
        QVERIFY(!window.action(QStringLiteral("N42"))->isChecked());
        QCOMPARE(lookAt(richEdit->document(), 0), QStringLiteral("#008000")); // nothing recoloured at once
        view::Colorize(window);
        QCOMPARE(lookAt(richEdit->document(), 0), QStringLiteral("#000000"));
        QCOMPARE(lookAt(richEdit->document(), 9), QStringLiteral("#0000ff")); // from, no longer a string
        QCOMPARE(lookAt(richEdit->document(), 15), QStringLiteral("#000000"));

        window.action(QStringLiteral("N41"))->trigger();
        view::Colorize(window);
        QCOMPARE(lookAt(richEdit->document(), 9), QStringLiteral("#000000"));
    }

    // The object-information text of an index in English: its labels are the interface's words,
    // black, even those that are T-SQL keywords ("Data", "row"); the SQL after them is coloured.
    void informationLabelsStayBlack()
    {
        app::translationDictionary() = {
            {QString::fromUtf8("Количество используемых страниц данных:"),
             QStringLiteral("Data pages used:")},
            {QString::fromUtf8("Минимальный размер строки:"), QStringLiteral("Minimum row size:")},
        };
        app::MainWindow window;
        auto *richEdit = window.widget<QTextEdit>(QStringLiteral("RichEdit1"));
        richEdit->setPlainText(QStringLiteral("Data pages used: 12\nMinimum row size: 9\nselect 1"));
        view::Colorize(window);
        app::translationDictionary().clear();
        QCOMPARE(lookAt(richEdit->document(), 0), QStringLiteral("#000000"));  // Data
        QCOMPARE(lookAt(richEdit->document(), 28), QStringLiteral("#000000")); // row
        QCOMPARE(lookAt(richEdit->document(), 40), QStringLiteral("#0000ff")); // select
    }
};

QTEST_MAIN(TestColorize)
#include "tst_Colorize.moc"
