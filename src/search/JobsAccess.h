#pragma once

#include "search/ObjectSearchBatch.h"

#include <QString>
#include <QStringList>

namespace db {
class Connection;
}

namespace search {

struct ObjectSearchRequest;

// The Agent jobs live in msdb, whose job tables only sysadmins and the members of the SQLAgent
// roles may read. A search reads them only when it asks for jobs and the login may read every
// table the jobs branch joins; otherwise the rest of the search runs without them.

// Whether the request looks for jobs at all: all kinds or the jobs box, and a scope that has
// jobs (the table-contents scope has none).
bool AsksForJobs(const ObjectSearchRequest &request);

// One row: per job table a column, 1 when the login may select from it (HAS_PERMS_BY_NAME gives
// 0, or NULL when msdb is closed to the login).
QStringList JobTablesReadableQuery();

struct JobsDecision
{
    JobsPart part = JobsPart::LeftOut;
    bool leftOutForRights = false; // asked for, but the login may not read the job tables
};

// Asks the server only when the request asks for jobs.
JobsDecision DecideJobsPart(db::Connection &connection, const ObjectSearchRequest &request);

// The line that tells the user the jobs were not searched, in the interface language.
QString JobsLeftOutText();

} // namespace search
