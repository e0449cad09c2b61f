#pragma once

#include "support/TdsReply.h"

#include <QList>
#include <QRegularExpression>
#include <QString>

#include <memory>

namespace testsupport {

class ScriptedTdsServer;

// Reading back what the program sends to linked servers, and answering it.

// A string literal read from SQL text: its value and the index just after its closing quote;
// ok is false when the text ends before the literal does.
struct DecodedLiteral
{
    QString value;
    qsizetype end = -1;
    bool ok = false;
};

// A T-SQL literal 'x' or N'x' starting at `at` ('' stands for one quote).
DecodedLiteral decodeTsqlLiteral(const QString &sql, qsizetype at);
// A MySQL literal in '…' or "…" starting at `at`. By default a backslash escapes the next
// character (\n, \t, \0, \r, \Z as MySQL reads them; before % and _ the backslash stays, as
// MySQL keeps it for LIKE); with noBackslashEscapes (sql_mode NO_BACKSLASH_ESCAPES) a backslash
// is an ordinary character. In both a doubled quote stands for one.
DecodedLiteral decodeMySqlLiteral(const QString &sql, qsizetype at, bool noBackslashEscapes = false);
// A PostgreSQL escape string E'…' starting at `at` (backslash escapes and '').
DecodedLiteral decodePostgresLiteral(const QString &sql, qsizetype at);
// A MySQL name in backticks starting at `at` (`` stands for one backtick).
DecodedLiteral decodeMySqlName(const QString &sql, qsizetype at);

// One OPENQUERY of a request: the linked server (brackets removed) and the remote text (the T-SQL
// quoting undone).
struct SentOpenQuery
{
    QString server;
    QString remoteText;
};

// Every OPENQUERY call of a SQL text, in order. A call that is not a bracketed server and one
// literal is returned with an empty server and the raw text after "openquery(".
QList<SentOpenQuery> openQueryCalls(const QString &sql);

// Answers for requests that call linked servers: the first added answer whose server equals the
// server of one of the request's OPENQUERY calls (case-insensitively) and whose pattern matches
// that call's remote text wins. Installed on a scripted server for every request containing
// "openquery"; a request that nothing here answers gets the server's "no scripted answer" error.
class LinkedServerAnswers
{
public:
    void answer(const QString &server, const QRegularExpression &remotePattern, const TdsReply &reply);
    void answer(const QString &server, const QString &remoteContains, const TdsReply &reply);
    // Registers the answers with the server (call once, after or before adding answers).
    void install(ScriptedTdsServer &server) const;

private:
    struct Entry
    {
        QString server;
        QRegularExpression pattern;
        TdsReply reply;
    };
    std::shared_ptr<QList<Entry>> m_entries = std::make_shared<QList<Entry>>();
};

} // namespace testsupport
