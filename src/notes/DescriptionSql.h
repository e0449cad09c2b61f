#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace notes {

// The statements that read and write one description in FieldDescriptions, the table of the
// described database that the team's notes on tables and columns live in. The table has no key:
// the commands keep it to one row per (TableName, FieldName) by updating a row they found and
// inserting only when there was none. Names and text travel as the parameters :tn, :fn and
// :descr (bound as Unicode), never inside the text.

// Whose description: a table (no field) or a column of a table.
struct DescriptionKey
{
    QString tableName;
    std::optional<QString> fieldName;
};

// One row back when the table exists in the current database.
QStringList DescriptionTableCheckSql();
QStringList CreateDescriptionTableSql();
// Description of the key's row; parameters :tn and (for a column) :fn.
QStringList ReadDescriptionSql(const DescriptionKey &key);
// Parameters :descr, :tn and (for a column) :fn.
QStringList UpdateDescriptionSql(const DescriptionKey &key);
QStringList InsertDescriptionSql(const DescriptionKey &key);

} // namespace notes
