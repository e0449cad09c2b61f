#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace db {
class Query;
}

namespace search {

// The server-side result table #db_search_res, in which the searches made of several queries
// (all databases, table contents, files on disk) collect their rows. It is the session's own
// temporary table: two people, or two CI jobs, searching one server never see or touch each
// other's rows. It must be created by a batch sent without parameters: one created inside
// sp_executesql (every parameterised request) is dropped when that request ends.
namespace ResultStore {

inline constexpr char16_t TableName[] = u"#db_search_res";

// A column of the table: its name, its SQL type, the result-row column it feeds, and for text
// columns the number of characters it holds (0 for the others). The login sets ANSI_WARNINGS on,
// so a longer value would make the server refuse the whole insert: values are cut to the width
// before they are inserted. Table names take sysname's 128 characters (nullable, which sysname
// itself is not); database names as much, also bracketed, as the table-content search shows them
// ("[" and "]" around, every "]" inside doubled: 258).
struct Column
{
    QString name;
    QString type;
    QString resultColumn;
    int width = 0;
};
const QList<Column> &Columns();
// The column of that name (empty name when there is none).
Column ColumnNamed(const QString &name);

// QCreateRes: drops the table left by an earlier (perhaps cancelled) search and creates it empty.
QStringList CreateTableLines();

// QRes: reads the table back as result rows (crdate as text dd.mm.yyyy).
QStringList ReadRowsLines();

// Runs QCreateRes on the query's connection.
void Recreate(db::Query &createQuery);
// Closes and reopens QRes: the rows collected so far, held on the client, so the grid keeps them
// whatever happens to the table afterwards.
void Reopen(db::Query &readQuery);

} // namespace ResultStore
} // namespace search
