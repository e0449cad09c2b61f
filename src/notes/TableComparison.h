#pragma once

#include <QString>
#include <QStringList>

namespace notes {

// The comparison of two tables by their column names: which columns only one of them has.

// The query that lists a table's columns (column 0, in the table's order): the catalog's for a
// table of `schema` (empty: the schema the bare name resolves to), or, for a temporary table of
// the host application (a row whose type is not "Таблица"), the comma-separated list its table
// `temptables` keeps, split by its function UFN_STRING_SPLIT. Names go in as literals.
QString ColumnListQuery(const QString &table, const QString &schema, bool isTable);

// A column name as the comparison shows it: tabs as blanks, every run of blanks as one, trimmed.
QString NormalizedColumnName(const QString &name);

struct ColumnDifference
{
    QStringList onlyLeft;  // normalised, in the left table's order
    QStringList onlyRight; // normalised, in the right table's order
};

// Two names are the same column when they are equal with every blank removed (case-sensitive:
// "Order Date" = "OrderDate", "orderdate" ≠ "OrderDate").
ColumnDifference CompareColumns(const QStringList &leftColumns, const QStringList &rightColumns);

// A side's title above its column: label + "." + table.
QString ComparisonHeader(const QString &label, const QString &table);

// The message when the second table has no columns: two blanks stand before the table's name.
QString MissingTableMessage(const QString &rightLabel, const QString &rightTable);

// The window's caption: "Сравнение таблиц" and the first table in double quotes.
QString ComparisonCaption(const QString &leftTable);

} // namespace notes
