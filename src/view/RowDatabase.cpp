#include "view/RowDatabase.h"

#include <QRegularExpression>

namespace view {

std::optional<QString> RowDatabase(const QString &searchSource, const QString &rowDb)
{
    if (searchSource != QLatin1String("MSSQL") || rowDb.trimmed().isEmpty())
        return std::nullopt;
    // The table-content search shows its database bracketed ("[Sales]", "]" doubled); the
    // command brackets the name itself.
    static const QRegularExpression bracketed(QStringLiteral(R"(^\[((?:[^\]]|\]\])*)\]$)"));
    const QRegularExpressionMatch match = bracketed.match(rowDb);
    if (match.hasMatch())
        return match.captured(1).replace(QLatin1String("]]"), QLatin1String("]"));
    return rowDb;
}

} // namespace view
