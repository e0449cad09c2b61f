#pragma once

#include "search/ObjectSearchBatch.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>

namespace db {
class Connection;
class Query;
} // namespace db

namespace search {

// The server side of the all-databases search: the batch of BuildQFAO run in every database of
// the list, one after the other, each inserting its hits into #db_search_res. The jobs are the
// server's, not a database's: they are searched (when jobs says so) with the first database only.
//
// A database that the server refuses to make current (offline, no access) is skipped without a
// message. An error of a batch, and a cancel, time-out or lost connection at any step, end the
// search: it is thrown, and the rows inserted so far stay in the table.
// bind sets the batch's parameters for the database it is given; progress gets the position of
// each searched database (counted from 1) and the number of databases. Returns the databases
// searched.
// The database that was current when the search began is made current again when it ends, also
// after an error or a time-out, so that what the user runs next runs where the user chose. After
// a cancel the connection refuses every statement of the cancelled request: the caller switches
// back in a request of its own (home tells it where).
QStringList SearchAllDatabases(db::Connection &connection, db::Query &qFindAll, const QStringList &databases,
                               JobsPart jobs,
                               const std::function<void(db::Query &, const QString &database)> &bind,
                               const std::function<void(int position, int count)> &progress = {},
                               QString *home = nullptr);

// Whether the all-databases search goes on into the script files: a folder is set and the kinds
// asked for include the scripted ones (all kinds, or any of the boxes P, FN, IF, TF, V, TR).
// kinds: check states by parameter name (KindFlags).
bool AllDatabasesSearchIncludesFiles(const QString &folder, bool allKinds, const QHash<QString, bool> &kinds);

} // namespace search
