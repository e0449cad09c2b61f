#pragma once

#include "db/ColumnStore.h"
#include "db/ResultColumn.h"

#include <QList>

#include <vector>

namespace db {

// The rows of one result set as fetched, shared read-only by every ResultSet that shows them.
struct ResultData
{
    QList<ResultColumn> columns;
    std::vector<ColumnStore> stores; // one per column
    int rowCount = 0;
};

} // namespace db
