#include "view/gui/ColorizeCommands.h"

#include "view/InformationLabels.h"
#include "view/gui/Colorize.h"

#include <QTextEdit>

namespace view {

namespace {

bool isChecked(const app::MainWindow &window, const char *name)
{
    const QAction *item = window.action(QString::fromLatin1(name));
    return item && item->isChecked();
}

} // namespace

ColorizeCommands::ColorizeCommands(app::MainWindow &window) : CommandsBase(window)
{
    // Checkable items: Qt inverts the mark by itself; claiming keeps them enabled.
    for (const char *name : {"N41", "N42", "N43", "N44"})
        window.claimAction(QString::fromLatin1(name));
}

HighlightOptions HighlightOptionsOf(const app::MainWindow &window)
{
    HighlightOptions options;
    options.reservedWords = isChecked(window, "N41");
    options.comments = isChecked(window, "N42");
    options.strings = isChecked(window, "N43");
    options.searchTerm = isChecked(window, "N44");
    options.highlightText = window.HighlightText;
    options.labels = InformationLabels();
    return options;
}

void Colorize(app::MainWindow &window)
{
    if (auto *richEdit = window.widget<QTextEdit>(QStringLiteral("RichEdit1")))
        Colorize(richEdit, HighlightOptionsOf(window));
}

} // namespace view
