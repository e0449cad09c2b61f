#pragma once

#include <QString>

namespace about {

// The newest section of the update history text: the history starts with the heading of the
// newest version (a paragraph that begins with `versionWord`), so the section is everything before
// the paragraph mark that precedes the next occurrence of the word, searched from the second
// character on. Empty when the word does not occur again.
QString WhatsNewSection(const QString &text, const QString &versionWord);

} // namespace about
