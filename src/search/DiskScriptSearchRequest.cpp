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

bool DiskScriptSearchRequest::admitsLastWrite(const QDateTime &lastWrite) const
{
    const QDateTime time = lastWrite.isValid() ? lastWrite : to;
    return time >= from && time < to.addDays(1);
}

} // namespace search
