#include "search/LinkedSearchRequest.h"

#include "app/Translation.h"

namespace search {

QString LinkedFoundStatusText(int rowCount)
{
    return app::Translate(QStringLiteral("Найдено результатов:")) + QLatin1Char(' ') +
           QString::number(rowCount);
}

QString LinkedNotFoundStatusText(const QString &searchText, bool tableContents)
{
    if (tableContents)
        return app::Translate(QStringLiteral("Ничего не найдено по запросу \"")) + searchText +
               QLatin1Char('"');
    return app::Translate(QStringLiteral("Ничего не найдено по запросу")) + QStringLiteral(" \"") +
           searchText + QLatin1Char('"');
}

} // namespace search
