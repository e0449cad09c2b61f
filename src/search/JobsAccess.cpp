#include "search/JobsAccess.h"

#include "app/Translation.h"
#include "db/Query.h"
#include "search/ObjectSearchRequest.h"

namespace search {

using namespace Qt::StringLiterals;

namespace {

// The msdb tables of the jobs branch; its sys views are readable by every user of msdb.
const QStringList &jobTables()
{
    static const QStringList tables = {u"sysjobs"_s,         u"syscategories"_s, u"sysjobsteps"_s,
                                       u"sysjobschedules"_s, u"sysschedules"_s,  u"sysjobhistory"_s};
    return tables;
}

} // namespace

bool AsksForJobs(const ObjectSearchRequest &request)
{
    return request.scope != 3 && (request.allKinds || request.kinds.value(u"job"_s));
}

QStringList JobTablesReadableQuery()
{
    QStringList items;
    for (const QString &table : jobTables())
        items << u"HAS_PERMS_BY_NAME('msdb.dbo."_s + table + u"', 'OBJECT', 'SELECT') "_s + table;
    return {u"select "_s + items.join(u", "_s)};
}

JobsDecision DecideJobsPart(db::Connection &connection, const ObjectSearchRequest &request)
{
    JobsDecision decision;
    if (!AsksForJobs(request))
        return decision;
    db::Query check(connection);
    check.setSql(JobTablesReadableQuery());
    const db::ResultSet &rights = check.open();
    bool readable = rights.rowCount() == 1;
    for (int column = 0; readable && column < rights.columnCount(); ++column)
        readable = rights.value(0, column).toInt() == 1; // NULL reads as 0
    decision.part = readable ? JobsPart::Searched : JobsPart::LeftOut;
    decision.leftOutForRights = !readable;
    return decision;
}

QString JobsLeftOutText()
{
    return app::Translate(
        u"Задания агента не просмотрены: нет права SELECT на таблицы заданий в msdb."_s);
}

} // namespace search
