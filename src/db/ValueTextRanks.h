#pragma once

#include "db/RowRanks.h"

#include <optional>

namespace db {

class ColumnStore;

// Ranks (see RowRanks) of values that a result keeps as text but that sort by their value.

// Decimals, each text read once instead of in every comparison.
RowRanks rankDecimalTexts(const ColumnStore &store);

// Dates that reach a result as text in the day-first form dd.mm.yyyy (convert(varchar, date, 104),
// as the search results carry their creation dates) sort wrongly as text: 09.09.2019 would come
// after 05.11.2020. When every value of a text column that is not NULL is such a date, these are
// the ranks of the dates; otherwise, or for a column of NULLs only, there are none.
std::optional<RowRanks> rankDateTexts(const ColumnStore &store);

} // namespace db
