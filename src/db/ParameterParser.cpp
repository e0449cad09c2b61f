#include "db/ParameterParser.h"

namespace db {

namespace {

bool isNameChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

// Index just past a quoted section that starts at i with the quote character "open" and ends with
// "close", a doubled closing character standing for itself.
qsizetype skipQuoted(const QString &sql, qsizetype i, QChar close)
{
    const qsizetype n = sql.size();
    ++i;
    while (i < n) {
        if (sql[i] == close) {
            if (i + 1 < n && sql[i + 1] == close) {
                i += 2;
                continue;
            }
            return i + 1;
        }
        ++i;
    }
    return n;
}

qsizetype skipBlockComment(const QString &sql, qsizetype i)
{
    const qsizetype n = sql.size();
    int depth = 0;
    while (i < n) {
        if (sql[i] == QLatin1Char('/') && i + 1 < n && sql[i + 1] == QLatin1Char('*')) {
            ++depth;
            i += 2;
        } else if (sql[i] == QLatin1Char('*') && i + 1 < n && sql[i + 1] == QLatin1Char('/')) {
            i += 2;
            if (--depth == 0)
                return i;
        } else {
            ++i;
        }
    }
    return n;
}

} // namespace

ParsedStatement ParameterParser::parse(const QString &sql)
{
    ParsedStatement result;
    result.text.reserve(sql.size());
    const qsizetype n = sql.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = sql[i];
        qsizetype end = i + 1;
        if (c == QLatin1Char('\'')) {
            end = skipQuoted(sql, i, QLatin1Char('\''));
        } else if (c == QLatin1Char('"')) {
            end = skipQuoted(sql, i, QLatin1Char('"'));
        } else if (c == QLatin1Char('[')) {
            end = skipQuoted(sql, i, QLatin1Char(']'));
        } else if (c == QLatin1Char('-') && i + 1 < n && sql[i + 1] == QLatin1Char('-')) {
            end = sql.indexOf(QLatin1Char('\n'), i);
            end = end < 0 ? n : end;
        } else if (c == QLatin1Char('/') && i + 1 < n && sql[i + 1] == QLatin1Char('*')) {
            end = skipBlockComment(sql, i);
        } else if (c == QLatin1Char(':')) {
            if (i + 1 < n && sql[i + 1] == QLatin1Char(':')) {
                // "::" and longer runs of colons stay as they are
                end = i;
                while (end < n && sql[end] == QLatin1Char(':'))
                    ++end;
            } else if (i + 1 < n && isNameChar(sql[i + 1])) {
                end = i + 1;
                while (end < n && isNameChar(sql[end]))
                    ++end;
                result.names.append(sql.mid(i + 1, end - i - 1));
                result.text += QLatin1Char('?');
                i = end;
                continue;
            }
        }
        result.text += QStringView(sql).mid(i, end - i);
        i = end;
    }
    return result;
}

} // namespace db
