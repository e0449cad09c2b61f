#include "search/Wildcards.h"

namespace search {

QString WrapInWildcards(const QString &text, bool exactMatch)
{
    if (exactMatch)
        return text;
    const QChar percent = QLatin1Char('%');
    QString pattern = text;
    if (!pattern.startsWith(percent))
        pattern.prepend(percent);
    if (!pattern.endsWith(percent))
        pattern.append(percent);
    return pattern;
}

QString HighlightTextOf(const QString &pattern)
{
    QString text = pattern;
    return text.remove(QLatin1Char('%'));
}

} // namespace search
