#pragma once

#include "search/ObjectSearchBatch.h"

#include <QStringList>

namespace search {

// The batch of the all-databases search for one database: the object search batch (BuildQFO)
// with its rows inserted into #db_search_res instead of returned: the variables declared in
// its own order, no role table, dates as date-times, the source chunk that matched as the
// content of an object, "db_owner" in the details of a login, and no database for Agent jobs
// (they are the server's). Every value is cut to the width of its column of the table. Its
// parameters are those of BuildQFO.
QStringList BuildQFAO(JobsPart jobs);

} // namespace search
