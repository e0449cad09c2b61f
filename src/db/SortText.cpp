#include "db/SortText.h"

#include "db/DatabaseError.h"

namespace db {

namespace {

[[noreturn]] void malformed(const QString &text)
{
    throw DatabaseError(QStringLiteral("Invalid sort text \"%1\"").arg(text));
}

SortKey parseItem(const QString &item, const QString &text)
{
    SortKey key;
    QString rest;
    if (item.startsWith(QLatin1Char('['))) {
        qsizetype i = 1;
        bool closed = false;
        while (i < item.size()) {
            if (item[i] == QLatin1Char(']')) {
                if (i + 1 < item.size() && item[i + 1] == QLatin1Char(']')) {
                    key.field += QLatin1Char(']');
                    i += 2;
                    continue;
                }
                closed = true;
                ++i;
                break;
            }
            key.field += item[i++];
        }
        if (!closed)
            malformed(text);
        rest = item.mid(i).trimmed();
    } else {
        key.field = item;
        const qsizetype blank = item.lastIndexOf(QLatin1Char(' '));
        if (blank > 0) {
            const QString last = item.mid(blank + 1);
            if (last.compare(QLatin1String("ASC"), Qt::CaseInsensitive) == 0 ||
                last.compare(QLatin1String("DESC"), Qt::CaseInsensitive) == 0) {
                key.field = item.left(blank).trimmed();
                rest = last;
            }
        }
    }
    if (rest.compare(QLatin1String("DESC"), Qt::CaseInsensitive) == 0)
        key.descending = true;
    else if (!rest.isEmpty() && rest.compare(QLatin1String("ASC"), Qt::CaseInsensitive) != 0)
        malformed(text);
    if (key.field.isEmpty())
        malformed(text);
    return key;
}

} // namespace

QList<SortKey> parseSortText(const QString &text)
{
    QList<SortKey> keys;
    // split at commas outside brackets
    QString item;
    bool inBrackets = false;
    const auto flush = [&] {
        const QString trimmed = item.trimmed();
        if (trimmed.isEmpty())
            malformed(text);
        keys.append(parseItem(trimmed, text));
        item.clear();
    };
    if (text.trimmed().isEmpty())
        return keys;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (inBrackets) {
            if (c == QLatin1Char(']')) {
                if (i + 1 < text.size() && text[i + 1] == QLatin1Char(']')) {
                    item += QLatin1String("]]");
                    ++i;
                    continue;
                }
                inBrackets = false;
            }
        } else if (c == QLatin1Char('[')) {
            inBrackets = true;
        } else if (c == QLatin1Char(',')) {
            flush();
            continue;
        }
        item += c;
    }
    flush();
    return keys;
}

} // namespace db
