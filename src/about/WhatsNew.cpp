#include "about/WhatsNew.h"

namespace about {

QString WhatsNewSection(const QString &text, const QString &versionWord)
{
    // The search starts at the second character, so the newest heading itself is not found; a
    // text shorter than that has no second heading.
    if (text.size() < 2)
        return {};
    const qsizetype found = text.indexOf(versionWord, 1);
    if (found < 1)
        return {};
    // Everything before the character that precedes the found word (the previous paragraph mark).
    return text.left(found - 1);
}

} // namespace about
