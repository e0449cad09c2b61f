#pragma once

#include "view/HighlightRuns.h"

#include <array>

namespace view {

struct ReservedWord
{
    const char *word;   // upper case, ASCII
    bool inLongTextSet; // still coloured in texts longer than the long-text limit
};

// The highlighter's reserved-word table. The index of an entry decides its colour; a later entry
// paints over an earlier one, which matters only for words listed twice (USER, both blue).
class ReservedWords
{
public:
    static constexpr int count = 208;
    // Texts longer than this (a line break counting two) colour only the long-text set.
    static constexpr int longTextLimit = 2000;

    static const std::array<ReservedWord, count> &table();
    static HighlightColour colourOf(int index);
};

} // namespace view
