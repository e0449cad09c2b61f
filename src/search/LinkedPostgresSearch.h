#pragma once

#include "search/LinkedSearchRequest.h"

#include <QString>
#include <QStringList>

namespace search {

// The search of a linked PostgreSQL server: one OPENQUERY whose remote text is the union of the
// parts asked for. Labels travel inside the remote text, so they are quoted for PostgreSQL.

enum class PostgresPart { Functions, Tables, Users, Columns, Indexes, Triggers };

// The remote expressions a part compares with the search text in a scope; scope 3 filters as 0.
QStringList PostgresFilterColumns(PostgresPart part, int scope);

// qLinkedSrvPostgres: the linked servers whose names begin with "Postgre" (column SRV_NAME).
QStringList LinkedPostgresServersQuery();

// The search on one server; empty when the request asks for no part. Throws
// RemoteTextTooLongError when the remote text would not fit OPENQUERY.
QStringList PostgresSearchQuery(const QString &server, const LinkedSearchRequest &request);

} // namespace search
