#pragma once

#include <QString>
#include <QStringList>

namespace search {

// Every search delivers its hits as rows of these eight columns, in this order and under these
// names; the result grid binds its columns to them by name.
namespace ResultColumn {
inline const QString db = QStringLiteral("db");
inline const QString crdate = QStringLiteral("crdate");
inline const QString xt = QStringLiteral("xt");
inline const QString xn = QStringLiteral("xn");
inline const QString parentTable = QStringLiteral("parent_table");
inline const QString rows = QStringLiteral("rows");
inline const QString mainText = QStringLiteral("main_text");
inline const QString description = QStringLiteral("Description");
// The schema of the row's object (or of the table of a column or index) where the search knows
// it; commands on the row name the object as [schema].[name]. The grid does not show it, and
// rows of linked servers and files have none.
inline const QString schema = QStringLiteral("sch");
} // namespace ResultColumn

inline QStringList ResultRowColumns()
{
    return {ResultColumn::db,   ResultColumn::crdate,   ResultColumn::xt,
            ResultColumn::xn,   ResultColumn::parentTable, ResultColumn::rows,
            ResultColumn::mainText, ResultColumn::description};
}

// In main_text this marker separates lines; the result viewing turns it into a line break.
inline const QString MainTextLineSeparator = QStringLiteral("&#x14;");

} // namespace search
