#include "view/gui/Colorize.h"

#include <QColor>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

namespace view {

QTextCharFormat HighlightFormat(HighlightColour colour, bool bold)
{
    QTextCharFormat format;
    format.setForeground(QColor::fromRgb(QRgb(0xFF000000u | highlightRgb(colour))));
    format.setFontWeight(bold ? QFont::Bold : QFont::Normal);
    return format;
}

void ApplyHighlightRuns(QTextDocument *document, const HighlightRuns &runs)
{
    QTextCursor cursor(document);
    cursor.beginEditBlock();
    cursor.select(QTextCursor::Document);
    cursor.mergeCharFormat(HighlightFormat(HighlightColour::Black, false));

    // One format object per look, so that the document shares them instead of comparing a new
    // format for every run.
    QTextCharFormat formats[6][2];
    for (int c = 0; c < 6; ++c) {
        for (int b = 0; b < 2; ++b)
            formats[c][b] = HighlightFormat(HighlightColour(c), b == 1);
    }
    for (const HighlightRun &run : runs) {
        cursor.setPosition(run.start);
        cursor.setPosition(run.start + run.length, QTextCursor::KeepAnchor);
        cursor.mergeCharFormat(formats[int(run.colour)][run.bold ? 1 : 0]);
    }
    cursor.endEditBlock();
}

void Colorize(QTextEdit *richEdit, const HighlightOptions &options)
{
    QTextDocument *document = richEdit->document();
    const QString text = document->toPlainText();
    if (!text.isEmpty())
        ApplyHighlightRuns(document, SqlHighlighter(options).runs(text));

    QTextCursor caret(document);
    caret.movePosition(QTextCursor::End);
    richEdit->setTextCursor(caret);
    QTextCharFormat input = richEdit->currentCharFormat();
    input.setForeground(QColor(Qt::black));
    input.setFontWeight(QFont::Normal);
    richEdit->setCurrentCharFormat(input);
}

} // namespace view
