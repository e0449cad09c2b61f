#include "notes/gui/ContextCompareCommands.h"

#include "app/Translation.h"
#include "app/gui/WaitCursor.h"
#include "notes/ContextComparison.h"
#include "view/gui/ContentPane.h"

#include <QTextEdit>

namespace notes {

namespace {

QTextEdit *textBox(const app::MainWindow &window, const char *name)
{
    return window.widget<QTextEdit>(QString::fromLatin1(name));
}

} // namespace

ContextCompareCommands::ContextCompareCommands(app::MainWindow &window) : CommandsBase(window)
{
    for (const char *name : {"N56", "N59", "ToolButton27"})
        connectAction(QString::fromLatin1(name), [this] { N56Click(); });
    for (const char *name : {"N57", "N60", "ToolButton26"})
        connectAction(QString::fromLatin1(name), [this] { N57Click(); });
}

void ContextCompareCommands::N56Click()
{
    textBox(window(), "SavedMemo")->setPlainText(textBox(window(), "Memo1")->toPlainText());
    // Comparing makes sense from the first save on; nothing disables it again.
    for (const char *name : {"N57", "N60", "ToolButton26"})
        window().action(QString::fromLatin1(name))->setEnabled(true);
}

void ContextCompareCommands::N57Click()
{
    app::WaitCursor wait;
    const ContextComparisonTexts texts{
        app::Translate(
            QStringLiteral("Эти строки в выбранном контексте отсутствуют в сохранённом контексте:")),
        app::Translate(
            QStringLiteral("Эти строки в сохранённом контексте отсутствуют в выбранном контексте:")),
        app::Translate(QStringLiteral("Контексты идентичны."))};
    QTextEdit *diffMemo = textBox(window(), "DiffMemo");
    diffMemo->setPlainText(ContextComparison::compare(textBox(window(), "Memo1")->toPlainText(),
                                                      textBox(window(), "SavedMemo")->toPlainText(), texts));
    view::ContentPane::of(window()).showText(diffMemo->toPlainText());
}

} // namespace notes
