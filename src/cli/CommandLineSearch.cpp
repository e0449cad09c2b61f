#include "cli/CommandLineSearch.h"

#include "app/Translation.h"
#include "connection/ConnectionString.h"
#include "db/Connection.h"
#include "db/DatabaseError.h"
#include "db/Query.h"
#include "search/AllDatabasesSearch.h"
#include "search/DiskFileError.h"
#include "search/DiskScriptSearch.h"
#include "search/DiskScriptSearchFiles.h"
#include "search/DiskScriptSearchRequest.h"
#include "search/JobsAccess.h"
#include "search/ObjectSearchBatch.h"
#include "search/ObjectSearchRequest.h"
#include "search/ResultStore.h"
#include "search/TableContentSearch.h"
#include "search/Wildcards.h"

namespace cli {

using namespace Qt::StringLiterals;

namespace {

search::ObjectSearchRequest objectRequest(const CommandLineRequest &request, const QString &pattern)
{
    search::ObjectSearchRequest objects;
    objects.pattern = pattern;
    objects.scope = request.scope;
    objects.allKinds = request.allKinds;
    objects.kinds = request.kinds;
    objects.createdFrom = request.createdFrom;
    objects.createdTo = request.createdTo;
    return objects;
}

void report(const std::function<void(const QString &)> &to, const QString &line)
{
    if (to)
        to(line);
}

search::JobsPart jobsPart(db::Connection &connection, const search::ObjectSearchRequest &objects,
                          const SearchReporting &reporting)
{
    const search::JobsDecision jobs = search::DecideJobsPart(connection, objects);
    if (jobs.leftOutForRights)
        report(reporting.warning, search::JobsLeftOutText());
    return jobs.part;
}

QList<FoundRow> searchOneDatabase(db::Connection &connection, const CommandLineRequest &request,
                                  search::ObjectSearchRequest objects, const QString &database,
                                  const SearchReporting &reporting)
{
    db::Query qFind(connection);
    qFind.setTimeout(request.timeoutSeconds);
    connection.setCurrentDatabase(database);
    qFind.setSql(search::BuildQFO(jobsPart(connection, objects, reporting)));
    objects.database = connection.currentDatabase();
    search::BindObjectSearchParameters(qFind, objects);
    return FoundRowsOf(qFind.open());
}

QList<FoundRow> searchDatabases(db::Connection &connection, const CommandLineRequest &request,
                                const search::ObjectSearchRequest &objects, const QStringList &databases,
                                const SearchReporting &reporting)
{
    const search::JobsPart jobs = jobsPart(connection, objects, reporting);
    db::Query createRes(connection);
    search::ResultStore::Recreate(createRes);
    db::Query qFindAll(connection);
    qFindAll.setTimeout(request.timeoutSeconds);
    search::SearchAllDatabases(
        connection, qFindAll, databases, jobs,
        [&objects](db::Query &query, const QString &database) {
            search::ObjectSearchRequest forDatabase = objects;
            forDatabase.database = database;
            search::BindObjectSearchParameters(query, forDatabase);
        },
        [&](int position, int count) {
            report(reporting.progress,
                   app::Translate(u"Просмотрено баз данных: %1 из %2"_s).arg(position).arg(count));
        });
    db::Query qRes(connection);
    qRes.setTimeout(request.timeoutSeconds);
    qRes.setSql(search::ResultStore::ReadRowsLines());
    return FoundRowsOf(qRes.open());
}

QList<FoundRow> searchTableContents(db::Connection &connection, const QString &database,
                                    const QString &pattern, const QString &mask,
                                    const SearchReporting &reporting)
{
    search::TableContentRequest content;
    content.database = database;
    content.pattern = pattern;
    content.mask = mask;
    const QList<search::ContentColumn> columns = search::ListContentColumns(connection, content);
    QList<search::ColumnOutcome> hits;
    search::SearchContentColumns(
        connection, columns, pattern, [&](const search::ColumnOutcome &outcome, int done, int total) {
            if (outcome.kind == search::ColumnOutcome::Kind::Found)
                hits << outcome;
            else if (outcome.kind == search::ColumnOutcome::Kind::Failed)
                report(reporting.warning, search::ColumnOutcomeLine(outcome));
            report(reporting.progress, app::Translate(u"Просмотрено полей: %1 из %2"_s).arg(done).arg(total));
        });
    return FoundRowsOf(search::TableContentRows(hits));
}

QList<FoundRow> searchScripts(const CommandLineRequest &request, const QString &pattern,
                              const SearchReporting &reporting, const std::function<bool()> &cancelled)
{
    search::DiskScriptSearchRequest files;
    files.needle = search::DiskSearchNeedle(pattern);
    files.scope = request.scope;
    files.from = request.createdFrom;
    files.to = request.createdTo;

    QList<QByteArray> paths;
    search::CollectSqlFiles(request.diskFolder, paths, cancelled);
    const search::DiskScriptScanResult result = search::DiskScriptSearch(files).scan(
        request.diskFolder, paths,
        [&](qsizetype done, qsizetype total) {
            report(reporting.progress,
                   app::Translate(u"Просмотрено файлов: %1 из %2"_s).arg(done).arg(total));
        },
        cancelled);
    if (result.cancelled)
        throw db::CancelledError(u"Operation cancelled"_s, u"HY008"_s);
    if (result.error)
        throw *result.error;
    return FoundRowsOf(result.hits);
}

} // namespace

QStringList ListDatabases(db::Connection &connection)
{
    db::Query list(connection);
    list.setSql(connection::DatabaseListQuery());
    const db::ResultSet rows = list.open();
    QStringList databases;
    for (int row = 0; row < rows.rowCount(); ++row)
        databases << rows.value(row, u"name"_s).toString();
    return databases;
}

QList<FoundRow> RunCommandLineSearch(const CommandLineRequest &request, db::Connection *connection,
                                     const SearchReporting &reporting, const std::function<bool()> &cancelled)
{
    const QString pattern = search::WrapInWildcards(request.searchText, request.exactMatch);
    QList<FoundRow> found;
    if (connection) {
        QStringList databases = request.databases;
        if (request.allDatabases)
            databases = ListDatabases(*connection);
        else if (databases.isEmpty())
            databases << connection->currentDatabase();

        const search::ObjectSearchRequest objects = objectRequest(request, pattern);
        if (!request.tableMask.isEmpty()) {
            for (const QString &database : std::as_const(databases))
                found << searchTableContents(*connection, database, pattern, request.tableMask, reporting);
        } else if (databases.size() == 1 && !request.allDatabases) {
            found << searchOneDatabase(*connection, request, objects, databases.first(), reporting);
        } else {
            found << searchDatabases(*connection, request, objects, databases, reporting);
        }
    }
    if (!request.diskFolder.isEmpty())
        found << searchScripts(request, pattern, reporting, cancelled);
    return found;
}

} // namespace cli
