#pragma once

#include "view/HighlightRuns.h"

#include <QObject>
#include <QString>
#include <QTextCharFormat>

#include <functional>

class QTextBlock;
class QTextDocument;

namespace view {

// Colours a document line by line on the lines' layouts, the way an editor's syntax colouring
// does, instead of in its character formats: a long generated script is coloured in a fraction of
// the time that splitting the text into tens of thousands of formatted pieces takes. The colouring
// belongs to the document (a child of it) and follows its edits: a changed line is coloured again
// from its new text, so a keyword typed later is coloured too and none is left behind at an old
// position. A text set or cleared as a whole (setPlainText, clear) ends the colouring. The
// characters keep their own formats (copying the text takes no colours along).
class BlockColouring : public QObject
{
    Q_OBJECT

public:
    // The runs of a text, positions counted from its start. No run may span a line break: the
    // same function colours the whole text at once and single lines after an edit.
    using RunsOfText = std::function<HighlightRuns(const QString &text)>;

    // Colours every line of the document now and each line an edit touches later; replaces an
    // earlier colouring of the document.
    static void attach(QTextDocument &document, RunsOfText runsOfText);
    // Takes the colouring away (the lines show their characters' own formats again).
    static void detach(QTextDocument &document);

private:
    BlockColouring(QTextDocument &document, RunsOfText runsOfText);
    static void clearLineFormats(QTextDocument &document);
    void colourAll(QTextDocument &document);
    void colourLines(QTextBlock line, int lastPosition);

    RunsOfText m_runsOfText;
    int m_characterCount = 0;
    // One format object per look, shared by all the lines.
    QTextCharFormat m_formats[6][2];
};

} // namespace view
