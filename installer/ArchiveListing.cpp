#include "ArchiveListing.h"

#include "Languages.h"

#include <QRegularExpression>

namespace installer {

QString ListedPath(const QString &line)
{
    // 7-Zip: "2026-12-16 09:21:07 ....A         3000         3011  Morvex". The date and time may
    // be blank, the compressed size is blank for all but the first file of a solid block. Without
    // removing these columns the colon of the time would be taken for a path separator.
    static const QRegularExpression sevenZipRow(QStringLiteral(
        "^(?:\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d| {19}) ([D.])[R.][H.][S.][A.] +\\d* +\\d*  (.+)$"));
    const QString trimmed = line.trimmed();
    const QRegularExpressionMatch row = sevenZipRow.match(line);
    if (row.hasMatch())
        return row.captured(1) == QLatin1String("D") ? QString() : row.captured(2).trimmed();
    return trimmed;
}

QList<ListedLanguage> LanguagesFromListing(const QString &listing)
{
    QList<ListedLanguage> languages;
    QStringList names;
    const QStringList lines = listing.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
    for (const QString &line : lines) {
        const QString path = ListedPath(line);
        if (!NamePart(path).toLower().startsWith(QLatin1String("lang_")) ||
            !path.endsWith(QLatin1String(".txt"), Qt::CaseInsensitive))
            continue;
        const QString displayName = FileNameToDisplayName(path);
        if (names.contains(displayName, Qt::CaseInsensitive))
            continue;
        names.append(displayName);
        languages.append({displayName, NamePart(path)});
    }
    return languages;
}

QStringList LanguageNamesFromListing(const QString &listing)
{
    QStringList names;
    for (const ListedLanguage &language : LanguagesFromListing(listing))
        names.append(language.displayName);
    return names;
}

} // namespace installer
