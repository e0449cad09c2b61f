#include "view/gui/BlockColouring.h"

#include "view/gui/Colorize.h"

#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

namespace view {

void BlockColouring::attach(QTextDocument &document, RunsOfText runsOfText)
{
    detach(document);
    auto *colouring = new BlockColouring(document, std::move(runsOfText));
    colouring->colourAll(document);
}

void BlockColouring::detach(QTextDocument &document)
{
    const auto colourings = document.findChildren<BlockColouring *>(Qt::FindDirectChildrenOnly);
    if (colourings.isEmpty())
        return;
    for (BlockColouring *colouring : colourings)
        delete colouring;
    clearLineFormats(document);
}

void BlockColouring::clearLineFormats(QTextDocument &document)
{
    bool coloured = false;
    for (QTextBlock line = document.begin(); line.isValid(); line = line.next()) {
        if (QTextLayout *layout = line.layout(); !layout->formats().isEmpty()) {
            layout->clearFormats();
            coloured = true;
        }
    }
    if (coloured)
        document.markContentsDirty(0, document.characterCount());
}

BlockColouring::BlockColouring(QTextDocument &document, RunsOfText runsOfText)
    : QObject(&document), m_runsOfText(std::move(runsOfText))
{
    for (int colour = 0; colour < 6; ++colour) {
        for (int bold = 0; bold < 2; ++bold)
            m_formats[colour][bold] = HighlightFormat(HighlightColour(colour), bold == 1);
    }
    // contentsChange comes before the document's layout takes the change in, so the changed lines
    // are laid out once, with their new colours. A document sends it only once it has a layout.
    document.documentLayout();
    m_characterCount = document.characterCount();
    connect(&document, &QTextDocument::contentsChange, this,
            [this, &document](int from, int charsRemoved, int charsAdded) {
                // Replacing or clearing the whole text removes the last line's end too, which no
                // edit can: the colouring belonged to the text that is gone.
                if (charsRemoved >= m_characterCount) {
                    disconnect(&document, nullptr, this, nullptr);
                    clearLineFormats(document);
                    deleteLater();
                    return;
                }
                colourLines(document.findBlock(from), from + charsAdded);
                m_characterCount = document.characterCount();
            });
}

void BlockColouring::colourAll(QTextDocument &document)
{
    // The whole text in one pass; a line without runs gets no layout of its own here (the pane
    // creates those as it shows the lines), and none has colours yet.
    const HighlightRuns runs = m_runsOfText(document.toPlainText());
    qsizetype next = 0;
    QList<QTextLayout::FormatRange> ranges;
    for (QTextBlock line = document.begin(); line.isValid() && next < runs.size(); line = line.next()) {
        const int start = line.position();
        const int end = start + line.length();
        ranges.clear();
        for (; next < runs.size() && runs[next].start < end; ++next) {
            const HighlightRun &run = runs[next];
            ranges.append({run.start - start, run.length, m_formats[int(run.colour)][run.bold ? 1 : 0]});
        }
        if (!ranges.isEmpty())
            line.layout()->setFormats(ranges);
    }
}

void BlockColouring::colourLines(QTextBlock line, int lastPosition)
{
    QList<QTextLayout::FormatRange> ranges;
    for (; line.isValid() && line.position() <= lastPosition; line = line.next()) {
        ranges.clear();
        for (const HighlightRun &run : m_runsOfText(line.text()))
            ranges.append({run.start, run.length, m_formats[int(run.colour)][run.bold ? 1 : 0]});
        line.layout()->setFormats(ranges);
    }
}

} // namespace view
