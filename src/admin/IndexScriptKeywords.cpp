#include "admin/IndexScriptKeywords.h"

#include <algorithm>
#include <array>

namespace admin {

namespace {

bool isWordCharacter(QChar c)
{
    // A script is mostly ASCII; the Unicode tables are asked only for the rest.
    const char16_t u = c.unicode();
    if (u < 0x80)
        return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') || u == u'_';
    return c.isLetterOrNumber();
}

} // namespace

view::HighlightRuns IndexScriptKeywordRuns(const QString &text)
{
    static const std::array<QString, 4> keywords{QStringLiteral("ALTER INDEX"),
                                                 QStringLiteral("REBUILD WITH"), QStringLiteral("REORGANIZE"),
                                                 QStringLiteral("ON")};
    view::HighlightRuns runs;
    const qsizetype size = text.size();
    qsizetype i = 0;
    // One pass: at each word start try the keywords; a match is skipped as a whole, anything else
    // word by word, so no keyword is found inside a longer word.
    while (i < size) {
        if (!isWordCharacter(text[i])) {
            ++i;
            continue;
        }
        bool matched = false;
        for (const QString &keyword : keywords) {
            const qsizetype end = i + keyword.size();
            if (end > size || (end < size && isWordCharacter(text[end])))
                continue;
            if (QStringView(text).mid(i, keyword.size()).compare(keyword, Qt::CaseInsensitive) != 0)
                continue;
            runs.append({int(i), int(keyword.size()), view::HighlightColour::Blue, false});
            i = end;
            matched = true;
            break;
        }
        if (matched)
            continue;
        while (i < size && isWordCharacter(text[i]))
            ++i;
    }
    return runs;
}

} // namespace admin
