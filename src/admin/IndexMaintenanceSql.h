#pragma once

#include <QString>
#include <QStringList>

namespace admin {

// Fragmentation of every index, heap and allocation unit of `database` that is fragmented at all,
// most fragmented first. Titles and the type names are the translated captions.
QStringList IndexAnalysisQuery(const QString &database);

// A maintenance script for `database`, returned in the single field `sql` (NULL when no index
// qualifies): per index of more than 128 pages and over 5 % fragmentation an ALTER INDEX ...
// REBUILD (over 30 %, or when the index does not allow page locks) or REORGANIZE, each statement
// on its own line after a tab. The batch only reads; the script is for the user to review and run.
QStringList IndexOptimizationQuery(const QString &database);

// The optimizer's missing-index proposals for `database`, each with its CREATE INDEX statement in
// the sixth column `sql_statement` (the report drill-down recognises the report by it).
QStringList MissingIndexQuery(const QString &database);

} // namespace admin
