#pragma once

#include <QString>
#include <QStringList>

namespace db {

// SQL text with its ":name" parameters replaced by ODBC markers "?", and the names in the order of
// the markers (a name used twice appears twice).
struct ParsedStatement
{
    QString text;
    QStringList names;
};

// Finds ":name" parameters in T-SQL text. A colon counts only outside '...' and N'...' literals,
// [...] and "..." identifiers and -- and /* */ comments (which nest in T-SQL); "::" never starts a
// parameter (it is T-SQL's scope qualifier, as in "ON SCHEMA::dbo"). A name is a run of letters,
// digits and "_".
class ParameterParser
{
public:
    static ParsedStatement parse(const QString &sql);
};

} // namespace db
