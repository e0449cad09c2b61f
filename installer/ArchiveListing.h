#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace installer {

// A language file that an archive holds.
struct ListedLanguage
{
    QString displayName; // as the language list shows it ("Deutsch", "lang_nl")
    QString fileName;    // the file's name as the archive lists it ("lang_de.txt", "LANG_DE.TXT")
};

// The language files ("lang_*.txt") that an extractor's listing names, in the order of the
// listing, each language once (the first file listed for it). Understands both a bare list of
// paths (unrar "lb") and the table rows of 7-Zip's "l -ba" (date, time, attributes, sizes, then
// the path).
QList<ListedLanguage> LanguagesFromListing(const QString &listing);
// Their display names.
QStringList LanguageNamesFromListing(const QString &listing);

// The path that one line of a listing names (the 7-Zip columns removed); empty for a folder row.
QString ListedPath(const QString &line);

} // namespace installer
