#pragma once

#include <QStringList>

namespace search {

// The server-side result table ##db_search_res: a global temporary table in which the searches
// made of several queries (all databases, table contents, files on disk) collect their rows.
// It is visible to every connection to the server, so each search recreates or empties it first.
namespace ResultStore {

inline constexpr char16_t TableName[] = u"##db_search_res";

// QCreateRes: drops and recreates the table, empty.
QStringList CreateTableLines();

// QRes: reads the table back as result rows (crdate as text dd.mm.yyyy).
QStringList ReadRowsLines();

} // namespace ResultStore
} // namespace search
