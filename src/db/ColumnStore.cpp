#include "db/ColumnStore.h"

#include <QDateTime>

namespace db {

namespace {

constexpr qint64 msecsPerDay = 86400000;

inline char16_t fold(char16_t c)
{
    if (c < 0x80)
        return (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c;
    return QChar::toCaseFolded(c);
}

int compareFolded(QStringView a, QStringView b)
{
    const qsizetype n = std::min(a.size(), b.size());
    const char16_t *pa = a.utf16();
    const char16_t *pb = b.utf16();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t ca = fold(pa[i]);
        const char16_t cb = fold(pb[i]);
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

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
    m_chars.insert(m_chars.end(), text, text + length);
    finishText();
}

void ColumnStore::appendBinary(const char *data, qsizetype length)
{
    m_bytes.insert(m_bytes.end(), data, data + length);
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
    if (m_kind != Kind::Text)
        return {};
    const qint64 begin = textBegin(row);
    return QStringView(m_chars.data() + begin, qsizetype(m_ends[size_t(row)] - begin));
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

quint64 ColumnStore::textPrefixKey(int row) const
{
    const QStringView view = text(row);
    quint64 key = 0;
    for (qsizetype i = 0; i < 4; ++i)
        key = (key << 16) | (i < view.size() ? fold(view[i].unicode()) : 0u);
    return key;
}

void ColumnStore::squeeze()
{
    m_nulls.shrink_to_fit();
    m_int32.shrink_to_fit();
    m_int64.shrink_to_fit();
    m_doubles.shrink_to_fit();
    m_chars.shrink_to_fit();
    m_bytes.shrink_to_fit();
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
