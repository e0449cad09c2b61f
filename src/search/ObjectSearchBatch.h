#pragma once

#include <QStringList>

namespace search {

// The object search batch: one database searched by name and source text in five places
// (objects of sysobjects, columns, logins, indexes, Agent jobs), the hits returned as result
// rows. The all-databases search runs a close variant of it that inserts its rows into the
// result table; the pieces below take the variant so that both batches share one text.
enum class ObjectBatchVariant {
    SingleDatabase, // BuildQFO: rows returned to the client
    AllDatabases,   // BuildQFAO: rows inserted into #db_search_res
};

// Whether the batch reads the Agent jobs of msdb: only when the search asks for them and the
// login may read the job tables (JobsPartFor).
enum class JobsPart { Searched, LeftOut };

namespace ObjectSearchBatch {

// "declare @x type = :x" lines in the variant's order of declaration.
QStringList DeclarationLines(ObjectBatchVariant variant);
// The local table #f of the searched database's roles, read by the logins branch.
QStringList RoleTableLines();
// The branches (objects, columns, logins, indexes and, when searched, jobs) joined by "union".
// Every branch ends with the column sch, the schema of its object where it has one.
QStringList BranchLines(ObjectBatchVariant variant, JobsPart jobs);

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
// The "set dateformat" runs inside the parameterised request and ends with it.
QStringList BuildQFO(JobsPart jobs);

} // namespace search
