#pragma once

#include "db/Query.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace search {

// Rows for #db_search_res sent as multi-row inserts: many rows per round trip instead of one
// statement per row. Every value that comes from outside (file names, descriptions) is a
// parameter; the fixed texts of the search go in as quoted literals.
//
// SQL Server takes at most 1000 rows in one VALUES list and at most 2100 parameters in one
// request: a statement takes rows while both stay within 1000 rows and 2000 parameters.

struct ResultInsertParameter
{
    QString name;
    QVariant value;
    db::ParamType type = db::ParamType::Unicode;
};

struct ResultInsertStatement
{
    QStringList lines;
    QList<ResultInsertParameter> parameters;
    int rowCount = 0;
};

// One row of the result table; a null value is an invalid QVariant / null QString or QDate.
struct ResultTableRow
{
    QString db;
    QDate crdate;
    QString type;
    QString name;
    QString tablename;
    QVariant rows;
    QString content;
    QString description;
    QString schema;
};

// The statements that insert the rows in their order. Values longer than a column of the table
// (ResultStore::Columns) are cut to it, since one overlong value would make the server refuse the
// whole statement.
// name, tablename, content and Description are parameters; db and type (texts of the search
// itself, the same for many rows) are quoted literals, as are dates, numbers, empty texts and
// nulls.
QList<ResultInsertStatement> BuildResultInserts(const QList<ResultTableRow> &rows);

// Runs the statements on the query's connection, in order.
void ExecuteResultInserts(db::Query &query, const QList<ResultInsertStatement> &statements);

} // namespace search
