#pragma once

#include <QtGlobal>

#include <vector>

namespace db {

class ColumnStore;

// Every row of a column replaced by its place in the column's order (ColumnStore::compare): NULL
// is 0, equal values share a rank, a larger value has a larger rank. Sorting by ranks is then a
// matter of small integers, however long and alike the texts are.
struct RowRanks
{
    std::vector<quint32> ranks;
    quint32 maxRank = 0;
};

RowRanks rankRows(const ColumnStore &store);

struct RankedKey
{
    const RowRanks *ranks;
    bool descending;
};

// Rows ordered by the keys, the first key deciding first; ties keep their row order.
std::vector<int> orderByRanks(const std::vector<RankedKey> &keys, int rowCount);

} // namespace db
