#pragma once

#include "db/GrowableBuffer.h"

#include <QStringView>
#include <QVariant>

#include <vector>

namespace db {

// The values of one result column, kept compactly: numbers in a typed array, texts back to back in
// one UTF-16 buffer with an end offset per row, NULLs as bits. Values become QVariants only when
// asked for, so a large result costs little more than its text. Decimals are texts too, as the
// server wrote them, and compare by their value.
class ColumnStore
{
public:
    enum class Kind : quint8 { Int32, Int64, Bool, Double, DateTime, Date, Text, Binary, Decimal };

    explicit ColumnStore(Kind kind) : m_kind(kind) {}

    Kind kind() const { return m_kind; }
    int size() const { return int(m_nulls.size()); }

    void appendNull();
    void appendInteger(qint64 value);
    void appendDouble(double value);
    // Date and time without a zone, as milliseconds counted from the Julian day 0.
    void appendDateTime(qint64 julianMsecs);
    void appendDate(qint64 julianDay);
    void appendText(const char16_t *text, qsizetype length);
    void appendBinary(const char *data, qsizetype length);

    // Direct writing of a value in pieces: reserveText returns room for "room" more UTF-16 units
    // after the ones written so far; commitText(written) keeps the first "written" of them;
    // finishText ends the value.
    char16_t *reserveText(qsizetype room);
    void commitText(qsizetype written);
    void finishText();
    char *reserveBinary(qsizetype room);
    void commitBinary(qsizetype written);
    void finishBinary();

    bool isNull(int row) const { return m_nulls[size_t(row)]; }
    QVariant value(int row) const;
    QStringView text(int row) const;
    // Typed reads of a non-NULL value for callers that walk many values and need no QVariant:
    // integer() of Int32, Bool and Int64, real() of Double, julianMsecs() of DateTime and Date (a
    // date at the start of its day).
    qint64 integer(int row) const;
    double real(int row) const;
    qint64 julianMsecs(int row) const;

    // Order of two rows: NULL first, numbers (decimals too) by value, texts by case-insensitive
    // code-unit order.
    int compare(int a, int b) const;

    // Drops spare capacity once the result is complete.
    void squeeze();
    // Bytes held besides the UTF-16 text of the values.
    qint64 overheadBytes() const;
    qint64 textBytes() const;

    static QDateTime toDateTime(qint64 julianMsecs);

private:
    qsizetype textBegin(int row) const { return row == 0 ? 0 : m_ends[size_t(row) - 1]; }

    Kind m_kind;
    std::vector<bool> m_nulls;
    std::vector<qint32> m_int32;      // Int32, Bool
    std::vector<qint64> m_int64;      // Int64, DateTime, Date
    std::vector<double> m_doubles;    // Double
    GrowableBuffer<char16_t> m_chars; // Text, Decimal
    GrowableBuffer<char> m_bytes;     // Binary
    std::vector<qint64> m_ends;       // Text, Decimal, Binary: end offset of each value
    qsizetype m_reserved = 0;         // room handed out by the last reserveText/reserveBinary
};

} // namespace db
