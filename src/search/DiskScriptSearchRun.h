#pragma once

#include "search/DiskScriptSearch.h"
#include "search/ResultInserts.h"

namespace db {
class Connection;
}

namespace search {

// The script search as one step of a search command: lists the scripts below the folder, makes
// sure the result table exists (an existing one keeps its rows), searches the files and inserts
// one row per hit into #db_search_res. Returns the number of rows inserted; inserted, when
// given, receives the hits before they are inserted (with the files' paths as the file system
// has them).
//
// A file that cannot be read ends the search: the rows of the files before it are inserted (and
// given in inserted), then its DiskFileError is thrown. A server error throws db::DatabaseError.
// The connection's cancel stops the walk and the scan at their next entry or file and then throws
// db::CancelledError with nothing inserted; during the inserts it stops them at the next
// statement, and the rows inserted before stay.
// The result-table rows of the files found: the disk as database, the file type, the path below the
// folder as name, the last-write date and the description line (empty, never null).
QList<ResultTableRow> DiskHitRows(const QList<DiskScriptHit> &hits);

int RunDiskScriptSearch(db::Connection &connection, const QString &folder,
                        const DiskScriptSearchRequest &request,
                        const DiskScriptSearch::Progress &progress = {},
                        QList<DiskScriptHit> *inserted = nullptr);

} // namespace search
