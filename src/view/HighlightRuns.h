#pragma once

#include <QList>
#include <QtGlobal>

namespace view {

// The colours the SQL highlighter paints with. Black is also the colour of uncoloured text.
enum class HighlightColour : quint8 { Black, Blue, Grey, Fuchsia, Red, Green };

// 0xRRGGBB of a highlight colour.
quint32 highlightRgb(HighlightColour colour);

// One stretch of text that does not have the default look (black, regular). Positions count a
// line break as one character, as QTextDocument positions and QTextDocument::toPlainText() do.
struct HighlightRun
{
    int start = 0;
    int length = 0;
    HighlightColour colour = HighlightColour::Black;
    bool bold = false;

    friend bool operator==(const HighlightRun &, const HighlightRun &) = default;
};

using HighlightRuns = QList<HighlightRun>;

} // namespace view
