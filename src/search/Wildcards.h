#pragma once

#include <QString>

namespace search {

// Turns a search text into a LIKE pattern that finds the text anywhere: a "%" is put in front
// unless the text starts with one, then one is appended unless it ends with one. An empty text
// becomes "%". With exactMatch the text is the pattern as typed ("_" and "%" still act as
// wildcards). Applying it twice changes nothing, so a repeated search adds no further signs.
QString WrapInWildcards(const QString &text, bool exactMatch);

// The search text as the highlighter marks it: the pattern without any "%".
QString HighlightTextOf(const QString &pattern);

} // namespace search
