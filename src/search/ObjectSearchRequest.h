#pragma once

#include <QDateTime>
#include <QHash>
#include <QString>

namespace db {
class Query;
}

namespace search {

// What the search panel asks of the object search when a search starts.
struct ObjectSearchRequest
{
    QString pattern;  // the LIKE pattern, always sent as a parameter
    QString database; // the searched database as the connection reports it
    int scope = 0;    // 0 names and contents, 1 names, 2 contents, 3 (tables) as 0 without jobs
    bool allKinds = true;
    QHash<QString, bool> kinds; // by parameter name (KindFlags); missing = unchecked
    QDateTime createdFrom;
    QDateTime createdTo;
};

// Binds the batch's parameters by name with their types: the pattern and the database as
// Unicode text, the scope as an integer, the kind flags as bits, the dates as date-times.
void BindObjectSearchParameters(db::Query &query, const ObjectSearchRequest &request);

// Panel 0 of the status line after a search.
QString FoundStatusText(int rowCount);
QString NotFoundStatusText(const QString &searchText);

} // namespace search
