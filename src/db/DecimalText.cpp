#include "db/DecimalText.h"

namespace db {

namespace {

bool isDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

int compareMagnitude(const DecimalKey &a, const DecimalKey &b)
{
    if (a.whole.size() != b.whole.size())
        return a.whole.size() < b.whole.size() ? -1 : 1;
    if (const int whole = a.whole.compare(b.whole); whole != 0)
        return whole < 0 ? -1 : 1;
    // Without trailing zeros a fraction that is a prefix of the other is the smaller one.
    const int fraction = a.fraction.compare(b.fraction);
    return fraction < 0 ? -1 : (fraction > 0 ? 1 : 0);
}

} // namespace

DecimalKey decimalKey(QStringView text)
{
    text = text.trimmed();
    DecimalKey key;
    if (!text.isEmpty() && (text.front() == QLatin1Char('-') || text.front() == QLatin1Char('+'))) {
        key.negative = text.front() == QLatin1Char('-');
        text = text.mid(1);
    }
    qsizetype end = 0;
    while (end < text.size() && isDigit(text[end]))
        ++end;
    key.whole = text.first(end);
    while (!key.whole.isEmpty() && key.whole.front() == QLatin1Char('0'))
        key.whole = key.whole.mid(1);
    if (end < text.size() && text[end] == QLatin1Char('.')) {
        const qsizetype begin = end + 1;
        end = begin;
        while (end < text.size() && isDigit(text[end]))
            ++end;
        key.fraction = text.sliced(begin, end - begin);
        while (!key.fraction.isEmpty() && key.fraction.back() == QLatin1Char('0'))
            key.fraction.chop(1);
    }
    if (key.whole.isEmpty() && key.fraction.isEmpty())
        key.negative = false; // -0.00 is zero
    return key;
}

int compareDecimalKeys(const DecimalKey &a, const DecimalKey &b)
{
    if (a.negative != b.negative)
        return a.negative ? -1 : 1;
    const int magnitude = compareMagnitude(a, b);
    return a.negative ? -magnitude : magnitude;
}

int compareDecimalText(QStringView a, QStringView b)
{
    return compareDecimalKeys(decimalKey(a), decimalKey(b));
}

} // namespace db
