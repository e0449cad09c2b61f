#include "search/DiskScriptSearchRequest.h"

#include <QLocale>

namespace search {

QString DiskSearchNeedle(const QString &searchText)
{
    QString needle = QLocale::system().toUpper(searchText);
    if (needle.startsWith(QLatin1Char('%')))
        needle = needle.size() >= 2 ? needle.mid(1, needle.size() - 2) : QString();
    return needle;
}

} // namespace search
