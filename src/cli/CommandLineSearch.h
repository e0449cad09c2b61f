#pragma once

#include "cli/FoundRows.h"
#include "cli/SearchArguments.h"

#include <functional>

namespace db {
class Connection;
}

namespace cli {

// What the searches tell while they run: progress lines (a database of how many, files scanned)
// and warnings (a column of a table that could not be searched). Either may be empty.
struct SearchReporting
{
    std::function<void(const QString &line)> progress;
    std::function<void(const QString &line)> warning;
};

// What a run found, and whether it could search all it was asked to.
struct SearchFindings
{
    QList<FoundRow> rows; // those of the databases first, then those of the script files
    // A database named with --database that the server does not know (a misspelt name).
    bool missingDatabase = false;
    // A database named with --database that the server would not open (offline, no access), or a
    // column of the table-content search whose query failed: the rows are not all there are.
    bool incomplete = false;
};

// Runs the searches of a request with the window's own batches and returns the hits.
// - One database: the object search batch, its rows as returned.
// - Several databases, or all the login can open: the all-databases batch in each of them, the
//   rows collected in the server-side result table and read back. Of all databases, one the server
//   refuses to open is passed over; a database named with --database is first made current, and
//   one that cannot be is reported as a warning (its name and the server's reason) and left out,
//   as grep reports a file it cannot read and goes on with the others.
// - A table mask: the table-content search in each database given, the mask wrapped in "%" as the
//   window does (unless exact), the request's time-out on every query; the values as stored (the
//   XML escapes of the server's list undone). A column that cannot be searched is a warning.
// - A folder: the script search over its files, with or without a server.
// connection is open when the request names a server, otherwise null. cancelled is asked by the
// script scan before each file (the server steps stop through the connection's cancel).
// Throws db::DatabaseError (and db::CancelledError) for the server, search::DiskFileError when a
// script file cannot be read.
SearchFindings RunCommandLineSearch(const CommandLineRequest &request, db::Connection *connection,
                                    const SearchReporting &reporting = {},
                                    const std::function<bool()> &cancelled = {});

// The databases an all-databases search goes through: those the login can open, without the
// system databases, as the window's database list shows them.
QStringList ListDatabases(db::Connection &connection);

} // namespace cli
