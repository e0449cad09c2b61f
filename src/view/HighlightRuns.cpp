#include "view/HighlightRuns.h"

namespace view {

quint32 highlightRgb(HighlightColour colour)
{
    switch (colour) {
    case HighlightColour::Black:
        return 0x000000;
    case HighlightColour::Blue:
        return 0x0000FF;
    case HighlightColour::Grey:
        return 0x808080;
    case HighlightColour::Fuchsia:
        return 0xFF00FF;
    case HighlightColour::Red:
        return 0xFF0000;
    case HighlightColour::Green:
        return 0x008000;
    }
    return 0x000000;
}

} // namespace view
