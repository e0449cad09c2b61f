#include "search/DiskScriptSearchRun.h"

#include "db/Query.h"
#include "search/DiskScriptSearchFiles.h"
#include "search/DiskScriptSearchSql.h"
#include "search/ResultInserts.h"

namespace search {

int RunDiskScriptSearch(db::Connection &connection, const QString &folder,
                        const DiskScriptSearchRequest &request, const DiskScriptSearch::Progress &progress,
                        QList<DiskScriptHit> *inserted)
{
    QList<QByteArray> files;
    CollectSqlFiles(folder, files);

    db::Query query(connection);
    query.setSql(DiskResultTableLines());
    query.execute();

    const DiskScriptScanResult result = DiskScriptSearch(request).scan(folder, files, progress);

    const QString databaseLabel = DiskRowDatabaseLabel();
    const QString typeLabel = DiskRowTypeLabel();
    QList<ResultTableRow> rows;
    rows.reserve(result.hits.size());
    for (const DiskScriptHit &hit : result.hits) {
        ResultTableRow row;
        row.db = databaseLabel;
        row.crdate = hit.date;
        row.type = typeLabel;
        row.name = hit.name;
        row.description = hit.description.isNull() ? QLatin1String("") : hit.description;
        rows.append(row);
    }
    ExecuteResultInserts(query, BuildResultInserts(rows));
    if (inserted)
        *inserted = result.hits;
    if (result.error)
        throw *result.error;
    return int(rows.size());
}

} // namespace search
