#include "db/ColumnStore.h"

#include "db/DecimalText.h"
#include "db/FoldedText.h"

#include <QDateTime>

namespace db {

namespace {

constexpr qint64 msecsPerDay = 86400000;

template <class T> int compareValues(T a, T b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

} // namespace

void ColumnStore::appendNull()
{
    m_nulls.push_back(true);
    switch (m_kind) {
    case Kind::Int32:
    case Kind::Bool:
        m_int32.push_back(0);
        break;
    case Kind::Int64:
    case Kind::DateTime:
    case Kind::Date:
        m_int64.push_back(0);
        break;
    case Kind::Double:
        m_doubles.push_back(0);
        break;
    case Kind::Text:
    case Kind::Decimal:
        m_ends.push_back(qint64(m_chars.size()));
        break;
    case Kind::Binary:
        m_ends.push_back(qint64(m_bytes.size()));
        break;
    }
}

void ColumnStore::appendInteger(qint64 value)
{
    m_nulls.push_back(false);
    if (m_kind == Kind::Int32 || m_kind == Kind::Bool)
        m_int32.push_back(qint32(value));
    else
        m_int64.push_back(value);
}

void ColumnStore::appendDouble(double value)
{
    m_nulls.push_back(false);
    m_doubles.push_back(value);
}

void ColumnStore::appendDateTime(qint64 julianMsecs)
{
    m_nulls.push_back(false);
    m_int64.push_back(julianMsecs);
}

void ColumnStore::appendDate(qint64 julianDay)
{
    m_nulls.push_back(false);
    m_int64.push_back(julianDay);
}

void ColumnStore::appendText(const char16_t *text, qsizetype length)
{
    m_chars.append(text, size_t(length));
    finishText();
}

void ColumnStore::appendBinary(const char *data, qsizetype length)
{
    m_bytes.append(data, size_t(length));
    finishBinary();
}

char16_t *ColumnStore::reserveText(qsizetype room)
{
    const size_t used = m_chars.size();
    m_chars.resize(used + size_t(room));
    m_reserved = room;
    return m_chars.data() + used;
}

void ColumnStore::commitText(qsizetype written)
{
    m_chars.resize(m_chars.size() - size_t(m_reserved - written));
    m_reserved = 0;
}

void ColumnStore::finishText()
{
    m_nulls.push_back(false);
    m_ends.push_back(qint64(m_chars.size()));
}

char *ColumnStore::reserveBinary(qsizetype room)
{
    const size_t used = m_bytes.size();
    m_bytes.resize(used + size_t(room));
    m_reserved = room;
    return m_bytes.data() + used;
}

void ColumnStore::commitBinary(qsizetype written)
{
    m_bytes.resize(m_bytes.size() - size_t(m_reserved - written));
    m_reserved = 0;
}

void ColumnStore::finishBinary()
{
    m_nulls.push_back(false);
    m_ends.push_back(qint64(m_bytes.size()));
}

QDateTime ColumnStore::toDateTime(qint64 julianMsecs)
{
    const qint64 day = julianMsecs / msecsPerDay;
    const qint64 msecs = julianMsecs % msecsPerDay;
    return QDateTime(QDate::fromJulianDay(day), QTime::fromMSecsSinceStartOfDay(int(msecs)));
}

QVariant ColumnStore::value(int row) const
{
    const size_t r = size_t(row);
    if (m_nulls[r])
        return {};
    switch (m_kind) {
    case Kind::Int32:
        return QVariant(int(m_int32[r]));
    case Kind::Bool:
        return QVariant(m_int32[r] != 0);
    case Kind::Int64:
        return QVariant(qlonglong(m_int64[r]));
    case Kind::Double:
        return QVariant(m_doubles[r]);
    case Kind::DateTime:
        return QVariant(toDateTime(m_int64[r]));
    case Kind::Date:
        return QVariant(QDate::fromJulianDay(m_int64[r]));
    case Kind::Text:
    case Kind::Decimal:
        return QVariant(text(row).toString());
    case Kind::Binary: {
        const qint64 begin = row == 0 ? 0 : m_ends[r - 1];
        return QVariant(QByteArray(m_bytes.data() + begin, qsizetype(m_ends[r] - begin)));
    }
    }
    return {};
}

QStringView ColumnStore::text(int row) const
{
    if (m_kind != Kind::Text && m_kind != Kind::Decimal)
        return {};
    const qint64 begin = textBegin(row);
    return QStringView(m_chars.data() + begin, qsizetype(m_ends[size_t(row)] - begin));
}

qint64 ColumnStore::integer(int row) const
{
    return m_kind == Kind::Int64 ? m_int64[size_t(row)] : qint64(m_int32[size_t(row)]);
}

double ColumnStore::real(int row) const
{
    return m_doubles[size_t(row)];
}

qint64 ColumnStore::julianMsecs(int row) const
{
    const qint64 stored = m_int64[size_t(row)];
    return m_kind == Kind::Date ? stored * msecsPerDay : stored;
}

int ColumnStore::compare(int a, int b) const
{
    const bool nullA = m_nulls[size_t(a)];
    const bool nullB = m_nulls[size_t(b)];
    if (nullA || nullB)
        return nullA == nullB ? 0 : (nullA ? -1 : 1);
    switch (m_kind) {
    case Kind::Int32:
    case Kind::Bool:
        return compareValues(m_int32[size_t(a)], m_int32[size_t(b)]);
    case Kind::Int64:
    case Kind::DateTime:
    case Kind::Date:
        return compareValues(m_int64[size_t(a)], m_int64[size_t(b)]);
    case Kind::Double:
        return compareValues(m_doubles[size_t(a)], m_doubles[size_t(b)]);
    case Kind::Text:
        return compareFolded(text(a), text(b));
    case Kind::Decimal:
        return compareDecimalText(text(a), text(b));
    case Kind::Binary: {
        const qint64 beginA = a == 0 ? 0 : m_ends[size_t(a) - 1];
        const qint64 beginB = b == 0 ? 0 : m_ends[size_t(b) - 1];
        const QByteArrayView viewA(m_bytes.data() + beginA, qsizetype(m_ends[size_t(a)] - beginA));
        const QByteArrayView viewB(m_bytes.data() + beginB, qsizetype(m_ends[size_t(b)] - beginB));
        return compareValues(viewA, viewB);
    }
    }
    return 0;
}

void ColumnStore::squeeze()
{
    m_nulls.shrink_to_fit();
    m_int32.shrink_to_fit();
    m_int64.shrink_to_fit();
    m_doubles.shrink_to_fit();
    m_chars.shrinkToFit();
    m_bytes.shrinkToFit();
    m_ends.shrink_to_fit();
}

qint64 ColumnStore::overheadBytes() const
{
    return qint64(m_nulls.capacity() / 8 + m_int32.capacity() * sizeof(qint32) +
                  m_int64.capacity() * sizeof(qint64) + m_doubles.capacity() * sizeof(double) +
                  (m_chars.capacity() - m_chars.size()) * sizeof(char16_t) + m_bytes.capacity() +
                  m_ends.capacity() * sizeof(qint64)) +
           qint64(sizeof(ColumnStore));
}

qint64 ColumnStore::textBytes() const
{
    return qint64(m_chars.size() * sizeof(char16_t));
}

} // namespace db
