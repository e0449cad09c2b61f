#include "app/Translation.h"
#include "app/gui/MainWindow.h"
#include "app/gui/ScriptedDialogs.h"
#include "view/gui/FindDialog.h"

#include <QAbstractTextDocumentLayout>
#include <QAction>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextEdit>
#include <QtTest>

using view::TForm3;

namespace {

struct Selection
{
    int start;
    int end;
};

Selection selectionOf(const QTextEdit *pane)
{
    return {pane->textCursor().selectionStart(), pane->textCursor().selectionEnd()};
}

// The number of the line shown at the top of the pane.
int topLine(QTextEdit *pane)
{
    const int y = pane->verticalScrollBar()->value();
    QTextBlock block = pane->document()->begin();
    while (block.next().isValid() &&
           pane->document()->documentLayout()->blockBoundingRect(block.next()).top() <= y)
        block = block.next();
    return block.blockNumber();
}

QString numberedLines(int count, int special, const QString &specialLine)
{
    QStringList lines;
    for (int i = 0; i < count; ++i)
        lines << (i == special ? specialLine : QStringLiteral("line %1").arg(i));
    return lines.join(u'\n');
}

} // namespace

class TestFindDialog : public QObject
{
    Q_OBJECT

    std::unique_ptr<app::MainWindow> window;
    QTextEdit *memo = nullptr;
    TForm3 *form = nullptr;

private Q_SLOTS:
    void init()
    {
        app::translationDictionary().clear();
        window = std::make_unique<app::MainWindow>();
        window->resize(1200, 600);
        window->show();
        memo = window->widget<QTextEdit>(QStringLiteral("Memo1"));
        form = window->findChild<TForm3 *>(QStringLiteral("Form3"));
        QVERIFY(form);
        QVERIFY(!form->isVisible());
    }

    void cleanup() { window.reset(); }

    void opensWithTheSearchTextWithoutPercentSigns()
    {
        memo->setPlainText(QStringLiteral("select 1 order by 1"));
        window->widget<QPlainTextEdit>(QStringLiteral("Edit1"))->setPlainText(QStringLiteral("%ord%"));
        window->action(QStringLiteral("N3"))->trigger();
        QVERIFY(form->isVisible());
        QVERIFY(!form->isModal());
        QVERIFY(form->windowFlags() & Qt::WindowStaysOnTopHint);
        QCOMPARE(form->Edit1->text(), QStringLiteral("ord"));
        QVERIFY(!form->Button2->isEnabled());

        form->close();
        QVERIFY(!form->isVisible());
        QTest::keyClick(memo, Qt::Key_F, Qt::ControlModifier);
        QVERIFY(form->isVisible());
        QCOMPARE(window->findChildren<TForm3 *>().size(), 1); // the same window every time
    }

    void findThenNextThenNotFound()
    {
        app::ScriptedDialogs dialogs;
        memo->setPlainText(QStringLiteral("Order first\nno match here\nreorder, ORDER"));
        form->ShowFor(QStringLiteral("order"));
        QTest::keyClick(form->Edit1, Qt::Key_Return); // Enter runs "Найти"
        QCOMPARE(selectionOf(memo).start, 0);
        QCOMPARE(selectionOf(memo).end, 5);
        QVERIFY(form->Button2->isEnabled());

        form->Button2->click();
        QCOMPARE(selectionOf(memo).start, 28);
        QTest::keyRelease(form->Edit1, Qt::Key_F3); // F3 runs "Ещё"
        QCOMPARE(selectionOf(memo).start, 35);
        QVERIFY(dialogs.messages().isEmpty());

        form->Button2->click();
        QCOMPARE(dialogs.messages(), QStringList{QStringLiteral("Фрагмент order не найден!")});
        QCOMPARE(selectionOf(memo).start, 35); // stays on the last occurrence
        QCOMPARE(selectionOf(memo).end, 40);
        QVERIFY(form->Button2->isEnabled());
    }

    void absentFragmentIsReported()
    {
        app::ScriptedDialogs dialogs;
        app::translationDictionary().insert(QStringLiteral("Фрагмент"), QStringLiteral("Fragment"));
        app::translationDictionary().insert(QStringLiteral("не найден!"), QStringLiteral("not found!"));
        memo->setPlainText(QStringLiteral("select 1"));
        form->ShowFor(QStringLiteral("xyz"));
        form->Button1->click();
        QCOMPARE(dialogs.messages(), QStringList{QStringLiteral("Fragment xyz not found!")});
        QVERIFY(!form->Button2->isEnabled());
        QVERIFY(!memo->textCursor().hasSelection());
    }

    void editingTheFragmentDisablesNext()
    {
        memo->setPlainText(QStringLiteral("abc abc"));
        form->ShowFor(QStringLiteral("abc"));
        form->Button1->click();
        QVERIFY(form->Button2->isEnabled());
        QTest::keyClick(form->Edit1, Qt::Key_X);
        QVERIFY(!form->Button2->isEnabled());
        QTest::keyRelease(form->Edit1, Qt::Key_F3); // nothing happens while disabled
        QCOMPARE(selectionOf(memo).start, 0);
    }

    // The line of the occurrence becomes the pane's top line, also when the letter case differs.
    void foundLineScrollsToTheTop_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("fragment");
        QTest::newRow("same case") << QStringLiteral("  select * from t") << QStringLiteral("select");
        QTest::newRow("other case") << QStringLiteral("  select * from t") << QStringLiteral("SELECT");
    }

    void foundLineScrollsToTheTop()
    {
        QFETCH(QString, line);
        QFETCH(QString, fragment);
        memo->setPlainText(numberedLines(300, 120, line) + u'\n' + line);
        QCoreApplication::processEvents();
        form->ShowFor(fragment);
        form->Button1->click();
        QCOMPARE(topLine(memo), 120);
        QCOMPARE(memo->textCursor().selectedText(), QStringLiteral("select"));

        form->Button2->click();
        QCOMPARE(memo->textCursor().blockNumber(), 300);
        QVERIFY(memo->verticalScrollBar()->value() == memo->verticalScrollBar()->maximum());
        QVERIFY(memo->cursorRect().bottom() <= memo->viewport()->height()); // still in view
    }

    void escapeClosesAndShowingAgainTranslates()
    {
        form->ShowFor(QString());
        QTest::keyClick(form->Edit1, Qt::Key_Escape);
        QVERIFY(!form->isVisible());

        app::translationDictionary().insert(QStringLiteral("Найти"), QStringLiteral("Find"));
        app::translationDictionary().insert(QStringLiteral("Поиск"), QStringLiteral("Search"));
        form->ShowFor(QString());
        QCOMPARE(form->Button1->text(), QStringLiteral("Find"));
        QCOMPARE(form->windowTitle(), QStringLiteral("Search"));
        QTest::keyRelease(form->Button3, Qt::Key_Escape);
        QVERIFY(!form->isVisible());
    }
};

QTEST_MAIN(TestFindDialog)
#include "tst_FindDialog.moc"
