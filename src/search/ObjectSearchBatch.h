#pragma once

#include <QStringList>

namespace search {

// The object search batch: one database searched by name and source text in five places
// (objects of sysobjects, columns, logins, indexes, Agent jobs), the hits returned as result
// rows. The all-databases search runs a close variant of it that inserts its rows into the
// result table; the pieces below take the variant so that both batches share one text.
enum class ObjectBatchVariant {
    SingleDatabase, // BuildQFO: rows returned to the client
    AllDatabases,   // BuildQFAO: rows inserted into ##db_search_res
};

namespace ObjectSearchBatch {

// "declare @x type = :x" lines in the variant's order of declaration.
QStringList DeclarationLines(ObjectBatchVariant variant);
// The local table #f of the searched database's roles, read by the logins branch.
QStringList RoleTableLines();
// The five branches (objects, columns, logins, indexes, jobs) joined by "union".
QStringList BranchLines(ObjectBatchVariant variant);

QStringList ObjectsBranch(ObjectBatchVariant variant);
QStringList ColumnsBranch();
QStringList LoginsBranch(ObjectBatchVariant variant);
QStringList IndexesBranch();
QStringList JobsBranch(ObjectBatchVariant variant);

// A column of INFORMATION_SCHEMA.COLUMNS described for people, shared with the field list of a
// table: the lines of the main_text expression (data type, code page and collation or precision,
// default, mandatory) and the short type text of the Description column ("varchar(50)").
QStringList ColumnMainTextLines();
QString ColumnTypeText();

} // namespace ObjectSearchBatch

// The whole batch of the search in the selected database, labels in the current interface
// language. Built anew for every search. Its parameters: fstr, db, wf, all, the kind flags, df, dt.
QStringList BuildQFO();

} // namespace search
