#pragma once

#include "view/HighlightRuns.h"

#include <QString>

namespace admin {

// The blue runs of an index maintenance script: every whole-word occurrence, in any case, of
// "ALTER INDEX", "REBUILD WITH", "REORGANIZE" and "ON", in text order. Letters, digits and "_"
// are word characters, so the "ON" of IX_ON_Date or of ONLINE stays black while that of
// "SORT_IN_TEMPDB = ON" is coloured. Positions are those of the text as given.
view::HighlightRuns IndexScriptKeywordRuns(const QString &text);

} // namespace admin
