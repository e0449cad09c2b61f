#pragma once

#include "view/HighlightRuns.h"
#include "view/SqlHighlighter.h"

#include <QTextCharFormat>

class QTextDocument;
class QTextEdit;

namespace view {

// The colour and weight of a run as a character format.
QTextCharFormat HighlightFormat(HighlightColour colour, bool bold);

// Gives the whole document the default look (black, regular) and then each run its colour and
// weight, in one edit block: one undo step, one layout pass. Only the colour and the weight of
// the text change; its font stays.
void ApplyHighlightRuns(QTextDocument *document, const HighlightRuns &runs);

// Colours the text of the working box by the highlighting rules, puts the caret after the end of
// the text and makes new input black and regular.
void Colorize(QTextEdit *richEdit, const HighlightOptions &options);

} // namespace view
