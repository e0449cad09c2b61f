#pragma once

#include <QString>

namespace db {

// A string as a T-SQL literal: single quotes doubled, enclosed in quotes, with the N prefix for
// Unicode text (nvarchar) unless unicode is false (varchar).
QString sqlLiteral(const QString &value, bool unicode = true);

// A name as a bracketed T-SQL identifier: [name] with every "]" doubled. Use it also for names
// read back from a server.
QString sqlIdentifier(const QString &name);

// A table, view or routine as [schema].[name]; just [name] when the schema is not known.
QString sqlQualifiedName(const QString &schema, const QString &name);

// The schema of a table as a T-SQL expression: the schema as a literal when it is known, else the
// schema the bare name resolves to for the session (the user's default schema, then dbo).
QString sqlTableSchema(const QString &schema, const QString &table);

} // namespace db
