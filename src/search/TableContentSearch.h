#pragma once

#include "db/ResultSet.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>

namespace db {
class Connection;
class Query;
} // namespace db

namespace search {

// The search in table data: every character column (char, varchar, nchar, nvarchar) of the user
// tables whose name matches a mask is listed into #db_search_res by one batch (QCollectFields),
// then each column is queried on its own (QFindInTable) for the values like the pattern. The
// columns with hits are kept, with their values, on the client; the others are dropped.

// One column listed by the collecting batch: db is the bracketed database name, shown as data;
// the table is queried as [schema].[table].
struct ContentColumn
{
    QString db;
    QString table;
    QString column;
    QString schema;
};

struct ColumnOutcome
{
    enum class Kind { Found, NotFound, Failed };
    ContentColumn column;
    Kind kind = Kind::NotFound;
    // Found: the matched values separated by ", " and a blank; Failed: the server's message.
    QString text;
};

struct TableContentRequest
{
    QString database; // as the database box shows it, without brackets
    QString pattern;  // LIKE pattern for the values
    QString mask;     // LIKE pattern for the table names
};

// The values list of a column is cut to this many characters, the width of the result table's
// content column: a common text would otherwise overflow the write-back.
inline constexpr int ContentValuesWidth = 4000;

// The collecting batch, run on the recreated #db_search_res (ResultStore::Recreate, sent on its
// own: a table created inside this parameterised request would end with it): inserts one row
// per candidate column of the tables of every schema (type "Поле таблицы", translated, and the
// table's schema) and returns the rows. Parameters: db (the bracketed name, stored as data), mask.
QStringList QCollectFields();

// The query for one column: one row, one column d, the values like :pattern, each followed by
// ", ", joined by the blank of "data()". At most 4001 values are joined and the list is cut to
// 4002 characters, so that after the trailing separator is dropped at most 4000 remain.
QStringList QFindInTable(const QString &schema, const QString &table, const QString &column);

// The hit text of a column from the d its query returned: null when d is null or blank,
// otherwise d without its trailing ", ", at most ContentValuesWidth characters.
QString ColumnValues(const QVariant &d);

// Makes the request's database current and runs the collecting batch (its error ends the
// search); returns the listed columns in the order the server gave them. The batch's time-out is
// timeoutSeconds (0: none).
QList<ContentColumn> ListContentColumns(db::Connection &connection, const TableContentRequest &request,
                                        int timeoutSeconds = 30);

// Queries each column in turn, by default without time-out (the window: scanning a large table
// takes as long as it takes, and the user's cancel stops it). A column whose query fails (its
// time-out too) is reported as Failed and the search goes on; a cancel or a lost connection ends
// it (thrown). onColumn is called after each column with the number of columns done and listed.
void SearchContentColumns(
    db::Connection &connection, const QList<ContentColumn> &columns, const QString &pattern,
    const std::function<void(const ColumnOutcome &outcome, int done, int total)> &onColumn,
    int timeoutSeconds = 0);


// The line of the content pane that tells one column's outcome.
QString ColumnOutcomeLine(const ColumnOutcome &outcome);

// The columns with hits as result rows (db, crdate, xt, xn, parent_table, main_text, sch), the
// shape the collecting batch returns, for the grid.
db::ResultSet TableContentRows(const QList<ColumnOutcome> &hits);

// Sets #db_search_res to the columns with hits: a delete, then multi-row inserts.
void WriteTableContentHits(db::Query &query, const QList<ColumnOutcome> &hits);

} // namespace search
