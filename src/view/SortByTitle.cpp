#include "view/SortByTitle.h"

namespace view {

QString NextSortText(const QString &currentSortText, const QString &fieldName, bool bracketed)
{
    const QString field = bracketed ? QLatin1Char('[') + fieldName + QLatin1Char(']') : fieldName;
    const bool ascendingByField =
        currentSortText.startsWith(field) && !currentSortText.contains(QLatin1String(" DESC"));
    return field + (ascendingByField ? QLatin1String(" DESC") : QLatin1String(" ASC"));
}

} // namespace view
