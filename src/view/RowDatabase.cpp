#include "view/RowDatabase.h"

namespace view {

std::optional<QString> RowDatabase(const QString &searchSource, const QString &rowDb)
{
    if (searchSource != QLatin1String("MSSQL") || rowDb.trimmed().isEmpty())
        return std::nullopt;
    return rowDb;
}

} // namespace view
