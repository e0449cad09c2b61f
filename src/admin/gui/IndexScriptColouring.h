#pragma once

#include <QString>

class QTextDocument;

namespace admin {

// The content pane's colouring of an index maintenance script: its keywords blue (see
// IndexScriptKeywordRuns), line by line, also on lines the user edits later (BlockColouring).
// A ContentPane::Colorizer; the highlight text is not used.
void ColourIndexScript(QTextDocument &document, const QString &highlightText);

} // namespace admin
