#pragma once

#include <QString>
#include <QStringList>

namespace installer {

// The display names of the language files ("lang_*.txt") that an extractor's listing names, in the
// order of the listing, each once. Understands both a bare list of paths (unrar "lb") and the
// table rows of 7-Zip's "l -ba" (date, time, attributes, sizes, then the path).
QStringList LanguageNamesFromListing(const QString &listing);

// The path that one line of a listing names (the 7-Zip columns removed); empty for a folder row.
QString ListedPath(const QString &line);

} // namespace installer
