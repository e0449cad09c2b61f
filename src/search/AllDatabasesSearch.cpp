#include "search/AllDatabasesSearch.h"

#include "db/Connection.h"
#include "db/DatabaseError.h"
#include "db/Query.h"
#include "search/BuildQFAO.h"

namespace search {

using namespace Qt::StringLiterals;

namespace {

void searchEach(db::Connection &connection, db::Query &qFindAll, const QStringList &databases, JobsPart jobs,
                const std::function<void(db::Query &, const QString &database)> &bind,
                const std::function<void(int position, int count)> &progress, QStringList &searched)
{
    const int count = int(databases.size());
    for (int i = 0; i < count; ++i) {
        const QString &database = databases.at(i);
        try {
            connection.setCurrentDatabase(database);
        } catch (const db::CancelledError &) {
            throw;
        } catch (const db::TimeoutError &) {
            throw;
        } catch (const db::ConnectionError &) {
            throw;
        } catch (const db::DatabaseError &) {
            // Offline, being restored, or closed to this login: the server refused the switch, and
            // such a database is simply not searched, as the list may hold databases the login
            // cannot open. A cancel, a time-out or a lost connection ends the search instead.
            continue;
        }
        qFindAll.close();
        qFindAll.setSql(BuildQFAO(searched.isEmpty() ? jobs : JobsPart::LeftOut));
        bind(qFindAll, database);
        qFindAll.execute();
        searched << database;
        if (progress)
            progress(i + 1, count);
    }
}

} // namespace

QStringList SearchAllDatabases(db::Connection &connection, db::Query &qFindAll, const QStringList &databases,
                               JobsPart jobs,
                               const std::function<void(db::Query &, const QString &database)> &bind,
                               const std::function<void(int position, int count)> &progress, QString *home)
{
    const QString start = connection.currentDatabase();
    if (home)
        *home = start;
    QStringList searched;
    try {
        searchEach(connection, qFindAll, databases, jobs, bind, progress, searched);
    } catch (const db::CancelledError &) {
        throw; // the request refuses any further statement: the caller switches back
    } catch (const db::ConnectionError &) {
        throw;
    } catch (...) {
        try {
            if (!start.isEmpty())
                connection.setCurrentDatabase(start);
        } catch (const db::DatabaseError &) {
            // The search's own failure is the one to report.
        }
        throw;
    }
    if (!start.isEmpty())
        connection.setCurrentDatabase(start);
    return searched;
}

bool AllDatabasesSearchIncludesFiles(const QString &folder, bool allKinds, const QHash<QString, bool> &kinds)
{
    if (folder.trimmed().isEmpty())
        return false;
    if (allKinds)
        return true;
    for (const QString &kind : {u"p"_s, u"fn"_s, u"ifn"_s, u"tf"_s, u"v"_s, u"tr"_s}) {
        if (kinds.value(kind))
            return true;
    }
    return false;
}

} // namespace search
