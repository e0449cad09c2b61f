#pragma once

#include <QString>

namespace view {

// The sort text after a click on a column title: the clicked field descending when the data
// set is already sorted ascending by it, ascending in every other case. The table view writes
// the field in brackets, so that names with blanks or Cyrillic letters (report titles) sort too.
QString NextSortText(const QString &currentSortText, const QString &fieldName, bool bracketed);

} // namespace view
