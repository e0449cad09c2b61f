#pragma once

#include <QString>
#include <QStringList>

namespace db {
class ResultSet;
}

namespace admin {

// The one-query reports of the "Статистика" menu on the connected server. Titles that are
// captions of this program are translated; the others are fixed field names.

// Used and free space of tempdb as one text in the field Stat, three lines separated by CR. The
// batch switches to tempdb; the caller switches back.
QStringList TempdbSummaryQuery();
// The linked servers as sp_linkedservers lists them.
QStringList LinkedServersQuery();
// Per database of the server the finish time of its last full backup (NULL when none).
QStringList LastBackupsQuery();
// Every full backup and media family, newest first within each database.
QStringList AllBackupsQuery();
// Worker time and physical reads of the cached plans per user database, with each database's share.
QStringList CpuByDatabaseQuery();
QStringList DiskReadsByDatabaseQuery();
// Data and log size of every database, by name, then a total row and the free space of the
// current database.
QStringList DatabaseSizesQuery();
// Whether the rows of DatabaseSizesQuery show any file size. sys.master_files lists no file to a
// login that may not see their definitions, and then every size is NULL.
bool DatabaseSizesShown(const db::ResultSet &rows);
// The files of `database`; the batch makes it current.
QStringList DatabaseFilesQuery(const QString &database);
// Sizes of the user tables of `database`, largest reservation first; the batch makes it current.
QStringList TableSizesQuery(const QString &database);
// Tables of the database :db (Unicode) read or written within the last :p (integer) days.
QStringList TableActivityQuery();

// The period in days of the activity report's menu items N74 to N78; 0 for any other name.
int ActivityPeriodDays(const QString &itemName);

} // namespace admin
