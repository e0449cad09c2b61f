#include "tools/ModuleDefinition.h"

#include <QStringList>

namespace tools {

namespace {

// Position of the first character after blanks and comments from `from` on.
qsizetype skipBlanksAndComments(const QString &text, qsizetype from)
{
    const qsizetype n = text.size();
    qsizetype i = from;
    while (i < n) {
        if (text[i].isSpace()) {
            ++i;
        } else if (text[i] == u'-' && i + 1 < n && text[i + 1] == u'-') {
            while (i < n && text[i] != u'\n' && text[i] != u'\r' && text[i] != QChar(0x2028) &&
                   text[i] != QChar(0x2029))
                ++i;
        } else if (text[i] == u'/' && i + 1 < n && text[i + 1] == u'*') {
            int depth = 1;
            i += 2;
            while (i < n && depth > 0) {
                if (text[i] == u'*' && i + 1 < n && text[i + 1] == u'/') {
                    --depth;
                    i += 2;
                } else if (text[i] == u'/' && i + 1 < n && text[i + 1] == u'*') {
                    ++depth;
                    i += 2;
                } else {
                    ++i;
                }
            }
        } else {
            break;
        }
    }
    return i;
}

// The next word (letters, digits, underscore) after blanks and comments, upper-cased; empty at
// anything else.
QString nextWord(const QString &text, qsizetype &position)
{
    qsizetype i = skipBlanksAndComments(text, position);
    const qsizetype start = i;
    while (i < text.size() && (text[i].isLetterOrNumber() || text[i] == u'_'))
        ++i;
    position = i;
    return text.mid(start, i - start).toUpper();
}

} // namespace

bool StartsWithModuleDefinition(const QString &batch)
{
    static const QStringList kinds{QStringLiteral("PROCEDURE"), QStringLiteral("PROC"),
                                   QStringLiteral("TRIGGER"),   QStringLiteral("FUNCTION"),
                                   QStringLiteral("VIEW"),      QStringLiteral("DEFAULT"),
                                   QStringLiteral("RULE"),      QStringLiteral("SCHEMA")};
    qsizetype position = 0;
    const QString verb = nextWord(batch, position);
    if (verb != QLatin1String("CREATE") && verb != QLatin1String("ALTER"))
        return false;
    QString kind = nextWord(batch, position);
    if (verb == QLatin1String("CREATE") && kind == QLatin1String("OR")) {
        if (nextWord(batch, position) != QLatin1String("ALTER"))
            return false;
        kind = nextWord(batch, position);
    }
    return kinds.contains(kind);
}

} // namespace tools
