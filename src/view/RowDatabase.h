#pragma once

#include <QString>

#include <optional>

namespace view {

// The database a command on a result row must make current before it queries the row's object.
// After an all-databases search, a row click or a report the connection's current database is
// often another one than the row's. Only SQL Server rows carry a database in `db`; a linked
// server's row names the linked server there, and nothing is switched for it. The table-content
// search shows the database bracketed ("[Sales]"): the name inside the brackets is returned.
std::optional<QString> RowDatabase(const QString &searchSource, const QString &rowDb);

} // namespace view
