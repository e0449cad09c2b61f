#include "search/DiskScriptSearchRun.h"

#include "db/Connection.h"
#include "db/DatabaseError.h"
#include "db/Query.h"
#include "search/DiskScriptSearchFiles.h"
#include "search/DiskScriptSearchSql.h"
#include "search/ResultInserts.h"

namespace search {

QList<ResultTableRow> DiskHitRows(const QList<DiskScriptHit> &hits)
{
    const QString databaseLabel = DiskRowDatabaseLabel();
    const QString typeLabel = DiskRowTypeLabel();
    QList<ResultTableRow> rows;
    rows.reserve(hits.size());
    for (const DiskScriptHit &hit : hits) {
        ResultTableRow row;
        row.db = databaseLabel;
        row.crdate = hit.date;
        row.type = typeLabel;
        row.name = hit.name;
        row.description = hit.description.isNull() ? QLatin1String("") : hit.description;
        rows.append(row);
    }
    return rows;
}

int RunDiskScriptSearch(db::Connection &connection, const QString &folder,
                        const DiskScriptSearchRequest &request, const DiskScriptSearch::Progress &progress,
                        QList<DiskScriptHit> *inserted)
{
    // The walk and the scan stop at the command's cancel like its statements do.
    const auto cancelled = [&connection] { return connection.cancelRequested(); };
    QList<QByteArray> files;
    CollectSqlFiles(folder, files, cancelled);

    db::Query query(connection);
    query.setSql(DiskResultTableLines());
    query.execute();

    const DiskScriptScanResult result = DiskScriptSearch(request).scan(folder, files, progress, cancelled);
    if (result.cancelled)
        throw db::CancelledError(QStringLiteral("Operation cancelled"), QStringLiteral("HY008"));

    const QList<ResultTableRow> rows = DiskHitRows(result.hits);
    if (inserted)
        *inserted = result.hits;
    ExecuteResultInserts(query, BuildResultInserts(rows));
    if (result.error)
        throw *result.error;
    return int(rows.size());
}

} // namespace search
