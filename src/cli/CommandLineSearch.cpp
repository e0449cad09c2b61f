#include "cli/CommandLineSearch.h"

#include "app/Translation.h"
#include "connection/ConnectionString.h"
#include "db/Connection.h"
#include "db/DatabaseError.h"
#include "db/ForXmlText.h"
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

QList<FoundRow> searchTableContents(db::Connection &connection, const CommandLineRequest &request,
                                    const QString &database, const QString &pattern,
                                    const SearchReporting &reporting, SearchFindings &findings)
{
    search::TableContentRequest content;
    content.database = database;
    content.pattern = pattern;
    content.mask = search::WrapInWildcards(request.tableMask, request.exactMatch);
    const QList<search::ContentColumn> columns =
        search::ListContentColumns(connection, content, request.timeoutSeconds);
    QList<search::ColumnOutcome> hits;
    search::SearchContentColumns(
        connection, columns, pattern,
        [&](const search::ColumnOutcome &outcome, int done, int total) {
            if (outcome.kind == search::ColumnOutcome::Kind::Found) {
                search::ColumnOutcome hit = outcome;
                hit.text = db::UnescapeForXmlPath(hit.text);
                hits << hit;
            } else if (outcome.kind == search::ColumnOutcome::Kind::Failed) {
                findings.incomplete = true;
                report(reporting.warning, search::ColumnOutcomeLine(outcome));
            }
            report(reporting.progress, app::Translate(u"Просмотрено полей: %1 из %2"_s).arg(done).arg(total));
        },
        request.timeoutSeconds);
    return FoundRowsOf(search::TableContentRows(hits));
}

// The databases named on the command line that the server opens. Each is made current once: a
// name the server does not know (error 911) or will not open is reported and left out.
QStringList openableDatabases(db::Connection &connection, const QStringList &named,
                              const SearchReporting &reporting, SearchFindings &findings)
{
    QStringList openable;
    for (const QString &database : named) {
        if (openable.contains(database))
            continue;
        try {
            connection.setCurrentDatabase(database);
            openable << database;
        } catch (const db::CancelledError &) {
            throw;
        } catch (const db::TimeoutError &) {
            throw;
        } catch (const db::ConnectionError &) {
            throw;
        } catch (const db::DatabaseError &error) {
            if (error.nativeError() == 911) {
                findings.missingDatabase = true;
                report(reporting.warning, app::Translate(u"Нет базы данных %1 на сервере."_s).arg(database));
            } else {
                findings.incomplete = true;
                report(reporting.warning, app::Translate(u"Не удалось открыть базу данных %1: %2"_s)
                                              .arg(database, error.message().simplified()));
            }
        }
    }
    return openable;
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

SearchFindings RunCommandLineSearch(const CommandLineRequest &request, db::Connection *connection,
                                    const SearchReporting &reporting, const std::function<bool()> &cancelled)
{
    const QString pattern = search::WrapInWildcards(request.searchText, request.exactMatch);
    SearchFindings findings;
    if (connection) {
        QStringList databases;
        if (request.allDatabases)
            databases = ListDatabases(*connection);
        else if (!request.databases.isEmpty())
            databases = openableDatabases(*connection, request.databases, reporting, findings);
        else
            databases << connection->currentDatabase();

        const search::ObjectSearchRequest objects = objectRequest(request, pattern);
        if (databases.isEmpty()) {
            // Nothing named could be opened: the warnings said why.
        } else if (!request.tableMask.isEmpty()) {
            for (const QString &database : std::as_const(databases))
                findings.rows << searchTableContents(*connection, request, database, pattern, reporting, findings);
        } else if (databases.size() == 1 && !request.allDatabases) {
            findings.rows << searchOneDatabase(*connection, request, objects, databases.first(), reporting);
        } else {
            findings.rows << searchDatabases(*connection, request, objects, databases, reporting);
        }
    }
    if (!request.diskFolder.isEmpty())
        findings.rows << searchScripts(request, pattern, reporting, cancelled);
    return findings;
}

} // namespace cli
