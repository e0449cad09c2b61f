#include "support/LinkedServerScript.h"

#include "support/ScriptedTdsServer.h"

namespace testsupport {

namespace {

DecodedLiteral quoted(const QString &sql, qsizetype at, QChar quote, bool backslashEscapes, bool mysqlEscapes)
{
    DecodedLiteral out;
    if (at >= sql.size() || sql.at(at) != quote)
        return out;
    for (qsizetype i = at + 1; i < sql.size(); ++i) {
        const QChar c = sql.at(i);
        if (c == quote) {
            if (i + 1 < sql.size() && sql.at(i + 1) == quote) {
                out.value += quote;
                ++i;
                continue;
            }
            out.end = i + 1;
            out.ok = true;
            return out;
        }
        if (backslashEscapes && c == QLatin1Char('\\') && i + 1 < sql.size()) {
            const QChar next = sql.at(++i);
            switch (next.unicode()) {
            case u'n':
                out.value += QLatin1Char('\n');
                break;
            case u't':
                out.value += QLatin1Char('\t');
                break;
            case u'r':
                out.value += QLatin1Char('\r');
                break;
            case u'0':
                out.value += QChar(0);
                break;
            case u'Z':
                out.value += mysqlEscapes ? QChar(26) : next;
                break;
            case u'%':
            case u'_':
                if (mysqlEscapes)
                    out.value += QLatin1Char('\\');
                out.value += next;
                break;
            default:
                out.value += next;
            }
            continue;
        }
        out.value += c;
    }
    return out;
}

} // namespace

DecodedLiteral decodeTsqlLiteral(const QString &sql, qsizetype at)
{
    if (at < sql.size() && sql.at(at).toUpper() == QLatin1Char('N'))
        ++at;
    return quoted(sql, at, QLatin1Char('\''), false, false);
}

DecodedLiteral decodeMySqlLiteral(const QString &sql, qsizetype at, bool noBackslashEscapes)
{
    if (at >= sql.size())
        return {};
    return quoted(sql, at, sql.at(at), !noBackslashEscapes, true);
}

DecodedLiteral decodePostgresLiteral(const QString &sql, qsizetype at)
{
    if (at >= sql.size() || sql.at(at).toUpper() != QLatin1Char('E'))
        return {};
    return quoted(sql, at + 1, QLatin1Char('\''), true, false);
}

DecodedLiteral decodeMySqlName(const QString &sql, qsizetype at)
{
    return quoted(sql, at, QLatin1Char('`'), false, false);
}

QList<SentOpenQuery> openQueryCalls(const QString &sql)
{
    static const QRegularExpression call(QStringLiteral("openquery\\s*\\(\\s*"),
                                         QRegularExpression::CaseInsensitiveOption);
    QList<SentOpenQuery> calls;
    auto it = call.globalMatch(sql);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        qsizetype i = match.capturedEnd();
        SentOpenQuery found;
        if (i < sql.size() && sql.at(i) == QLatin1Char('[')) {
            QString server;
            for (++i; i < sql.size(); ++i) {
                if (sql.at(i) == QLatin1Char(']')) {
                    if (i + 1 < sql.size() && sql.at(i + 1) == QLatin1Char(']')) {
                        server += QLatin1Char(']');
                        ++i;
                        continue;
                    }
                    ++i;
                    break;
                }
                server += sql.at(i);
            }
            while (i < sql.size() && (sql.at(i) == QLatin1Char(',') || sql.at(i).isSpace()))
                ++i;
            const DecodedLiteral text = decodeTsqlLiteral(sql, i);
            if (text.ok) {
                found.server = server;
                found.remoteText = text.value;
                calls.append(found);
                continue;
            }
        }
        found.remoteText = sql.mid(match.capturedEnd());
        calls.append(found);
    }
    return calls;
}

void LinkedServerAnswers::answer(const QString &server, const QRegularExpression &remotePattern,
                                 const TdsReply &reply)
{
    m_entries->append({server, remotePattern, reply});
}

void LinkedServerAnswers::answer(const QString &server, const QString &remoteContains, const TdsReply &reply)
{
    answer(server, QRegularExpression(QRegularExpression::escape(remoteContains)), reply);
}

void LinkedServerAnswers::install(ScriptedTdsServer &server) const
{
    const auto entries = m_entries;
    server.answer(QRegularExpression(QStringLiteral("openquery"), QRegularExpression::CaseInsensitiveOption),
                  [entries](const TdsRequest &request) {
                      const QList<SentOpenQuery> calls = openQueryCalls(request.sql);
                      for (const Entry &entry : *entries) {
                          for (const SentOpenQuery &call : calls) {
                              if (call.server.compare(entry.server, Qt::CaseInsensitive) == 0 &&
                                  entry.pattern.match(call.remoteText).hasMatch())
                                  return entry.reply;
                          }
                      }
                      return TdsReply().error(7202, QStringLiteral("no scripted linked-server answer for: ") +
                                                        request.sql);
                  });
}

} // namespace testsupport
