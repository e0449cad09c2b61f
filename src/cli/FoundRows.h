#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace db {
class ResultSet;
}

namespace search {
struct DiskScriptHit;
}

namespace cli {

// One hit as the command line prints it: the result table's columns as text. A null QString is
// a missing value (NULL of the server): empty in the text formats, null in JSON.
struct FoundRow
{
    QString database;
    QString created; // ISO date, yyyy-MM-dd
    QString type;
    QString name;
    QString text; // source text or column list, its lines separated by line feeds
    QString parentTable;
    QString rows;
    QString description;

    QStringList values() const
    {
        return {database, created, type, name, text, parentTable, rows, description};
    }
};

// The column names of the output, in the order of FoundRow::values().
QStringList FoundRowColumns();

// The rows of a search's result (the result table's columns by name); a date given as text in
// the form dd.mm.yyyy, as the server-side result table returns it, is written as an ISO date.
QList<FoundRow> FoundRowsOf(const db::ResultSet &result);

// The rows of the script files found, as the window's search shows them.
QList<FoundRow> FoundRowsOf(const QList<search::DiskScriptHit> &hits);

} // namespace cli
