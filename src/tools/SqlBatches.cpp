#include "tools/SqlBatches.h"

#include <QRegularExpression>

namespace tools {

namespace {

// What a position inside a script belongs to; carried from one line to the next.
struct ScanState
{
    int commentDepth = 0; // T-SQL block comments nest
    QChar quote;          // ', " or ] while inside a literal or a delimited name
    bool atTopLevel() const { return commentDepth == 0 && quote.isNull(); }
};

void scanLine(const QString &line, ScanState &state)
{
    const qsizetype n = line.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = line[i];
        const QChar next = i + 1 < n ? line[i + 1] : QChar();
        if (state.commentDepth > 0) {
            if (c == u'*' && next == u'/') {
                --state.commentDepth;
                ++i;
            } else if (c == u'/' && next == u'*') {
                ++state.commentDepth;
                ++i;
            }
        } else if (!state.quote.isNull()) {
            if (c == state.quote) {
                if (next == state.quote)
                    ++i; // a doubled closing character is part of the text
                else
                    state.quote = QChar();
            }
        } else if (c == u'-' && next == u'-') {
            return; // the rest of the line is a comment
        } else if (c == u'/' && next == u'*') {
            state.commentDepth = 1;
            ++i;
        } else if (c == u'\'' || c == u'"') {
            state.quote = c;
        } else if (c == u'[') {
            state.quote = u']';
        }
    }
}

bool isBlank(const QStringList &lines)
{
    for (const QString &line : lines) {
        if (!line.trimmed().isEmpty())
            return false;
    }
    return true;
}

} // namespace

QStringList SqlTextLines(const QString &text)
{
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|[\r\n\u2028\u2029]"));
    return text.split(lineBreak);
}

QList<SqlBatch> SplitSqlBatches(const QString &text)
{
    static const QRegularExpression separator(QStringLiteral("^\\s*GO(?:\\s+(\\d+))?\\s*(?:--.*)?$"),
                                              QRegularExpression::CaseInsensitiveOption);
    const QStringList lines = SqlTextLines(text);
    QList<SqlBatch> batches;
    SqlBatch current;
    bool separated = false;
    ScanState state;
    const auto finish = [&](int repeat) {
        current.repeat = repeat;
        if (!isBlank(current.lines)) {
            current.number = int(batches.size()) + 1;
            batches.append(current);
        }
        current = SqlBatch();
    };
    for (const QString &line : lines) {
        if (state.atTopLevel()) {
            const QRegularExpressionMatch match = separator.match(line);
            if (match.hasMatch()) {
                bool ok = true;
                const int repeat = match.captured(1).isEmpty() ? 1 : match.captured(1).toInt(&ok);
                if (ok && repeat > 0) {
                    separated = true;
                    finish(repeat);
                    continue;
                }
            }
        }
        current.lines.append(line);
        scanLine(line, state);
    }
    if (!separated)
        return {SqlBatch{lines, 1, 1}};
    finish(1);
    return batches;
}

} // namespace tools
