#include "app/Translation.h"
#include "app/gui/MainWindow.h"

#include <QAction>
#include <QTextCursor>
#include <QTextEdit>
#include <QtTest>

namespace {

QString colourAt(QTextEdit *pane, const QString &word)
{
    const int position = int(pane->toPlainText().indexOf(word));
    if (position < 0)
        return QStringLiteral("absent");
    QTextCursor cursor(pane->document());
    cursor.setPosition(position);
    cursor.setPosition(position + 1, QTextCursor::KeepAnchor);
    return cursor.charFormat().foreground().color().name();
}

} // namespace

class TestContextCompareCommands : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init() { app::translationDictionary().clear(); }

    void saveEnablesCompareWhichReportsIntoThePane()
    {
        app::MainWindow window;
        const QStringList compare = {QStringLiteral("N57"), QStringLiteral("N60"),
                                     QStringLiteral("ToolButton26")};
        for (const QString &name : compare)
            QVERIFY2(!window.action(name)->isEnabled(), qPrintable(name));

        auto *memo = window.widget<QTextEdit>(QStringLiteral("Memo1"));
        memo->setPlainText(QStringLiteral("BEGIN\n  SELECT 1\nEND"));
        window.action(QStringLiteral("ToolButton27"))->trigger();
        for (const QString &name : compare)
            QVERIFY2(window.action(name)->isEnabled(), qPrintable(name));

        memo->setPlainText(QStringLiteral("BEGIN\n  SELECT 2\nEND"));
        window.action(QStringLiteral("N60"))->trigger();
        QCOMPARE(
            memo->toPlainText(),
            QStringLiteral(
                "Эти строки в выбранном контексте отсутствуют в сохранённом контексте: \n\n  SELECT 2\n\n"
                "Эти строки в сохранённом контексте отсутствуют в выбранном контексте: \n\n  SELECT 1\n"));
        QCOMPARE(colourAt(memo, QStringLiteral("SELECT")), QStringLiteral("#0000ff")); // highlighted
        QVERIFY(!memo->textCursor().hasSelection());
        QCOMPARE(window.widget<QTextEdit>(QStringLiteral("SavedMemo"))->toPlainText(),
                 QStringLiteral("BEGIN\n  SELECT 1\nEND")); // comparing keeps the saved text

        // A second comparison compares the report with the saved text; a new save replaces it.
        window.action(QStringLiteral("N56"))->trigger();
        window.action(QStringLiteral("N57"))->trigger();
        QCOMPARE(memo->toPlainText(), QStringLiteral("Контексты идентичны."));
    }

    void reportIsTranslated()
    {
        app::translationDictionary().insert(QStringLiteral("Контексты идентичны."),
                                            QStringLiteral("The contexts are identical."));
        app::MainWindow window;
        auto *memo = window.widget<QTextEdit>(QStringLiteral("Memo1"));
        memo->setPlainText(QStringLiteral("select 1"));
        window.action(QStringLiteral("N59"))->trigger();
        window.action(QStringLiteral("ToolButton26"))->trigger();
        QCOMPARE(memo->toPlainText(), QStringLiteral("The contexts are identical."));
    }
};

QTEST_MAIN(TestContextCompareCommands)
#include "tst_ContextCompareCommands.moc"
