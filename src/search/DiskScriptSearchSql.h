#pragma once

#include <QString>
#include <QStringList>

namespace search {

// The SQL of the script search.

// Creates the result table when it does not exist yet; an existing one keeps its rows (the
// all-databases search fills it before the files are searched). The connection's settings are
// left as they were.
QStringList DiskResultTableLines();

// The texts of the database and type columns of a file row, in the interface language. They
// are translated as the statement fragments that carry them ("select 'Диск','" and
// "' ,'Файл' ,'"), so a language file translates them there; the labels are cut out of the
// translated fragments and sent as data.
QString DiskRowDatabaseLabel();
QString DiskRowTypeLabel();

} // namespace search
