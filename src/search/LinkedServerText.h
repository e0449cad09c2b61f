#pragma once

#include <QString>

#include <stdexcept>

namespace search {

// Text for a linked MySQL or PostgreSQL server. OPENQUERY takes its query only as a literal, so
// nothing can travel as a parameter: these functions are the only way code builds text that a
// linked server runs, and they are applied in this order:
//
//   1. LinkedLikePattern      a LIKE pattern (search text, mask) for the remote side;
//   2. MySqlStringLiteral / MySqlName / PostgresStringLiteral
//                             a value or a name written into the remote query;
//   3. OpenQueryCall / LinkedServerValue
//                             the whole remote text as one T-SQL literal and the server as a
//                             bracketed identifier, or the server as a T-SQL value.
//
// The remote literals keep their end in every mode of the remote server: a backslash is doubled
// and a quote is doubled, never written as \" or \' (under NO_BACKSLASH_ESCAPES a backslash
// escapes nothing, and the quote after it would end the string).

// MySQL and PostgreSQL LIKE escape with "\" (SQL Server's LIKE does not): each backslash of the
// pattern is doubled so that it matches itself. "%" and "_" stay wildcards.
QString LinkedLikePattern(const QString &pattern);

// A MySQL string literal enclosed in `quote` ('\'' or '"'): backslashes and that quote doubled.
QString MySqlStringLiteral(const QString &value, QChar quote = QLatin1Char('\''));

// A MySQL name in backticks, each backtick doubled.
QString MySqlName(const QString &name);

// A PostgreSQL escape string E'…': backslashes and single quotes doubled.
QString PostgresStringLiteral(const QString &value);

// OPENQUERY's query string may hold at most 8 KB; sent as Unicode that is 4,000 characters.
inline constexpr qsizetype MaxRemoteTextBytes = 8000;

// A remote text that OPENQUERY would refuse; what() is the message to show (UTF-8).
class RemoteTextTooLongError : public std::runtime_error
{
public:
    RemoteTextTooLongError(const QString &server, qsizetype bytes);
};

// "openquery([server], N'remote text')". Throws RemoteTextTooLongError for a remote text over
// MaxRemoteTextBytes.
QString OpenQueryCall(const QString &server, const QString &remoteText);

// The linked server's name as a T-SQL value (the db column of a result row).
QString LinkedServerValue(const QString &server);

} // namespace search
