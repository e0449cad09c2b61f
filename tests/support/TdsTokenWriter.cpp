#include "support/TdsTokenWriter.h"

#include "support/TdsBytes.h"

#include <QTime>

#include <cmath>
#include <cstring>

namespace testsupport::tds {

__extension__ typedef unsigned __int128 Uint128;

Collation cyrillicCollation()
{
    return {{0x19, 0x04, 0xD0, 0x00, 0x00}, 1251};
}

Collation latinCollation()
{
    return {{0x09, 0x04, 0xD0, 0x00, 0x34}, 1252};
}

int codePageOf(const QByteArray &collation)
{
    if (collation.size() < 5)
        return 1252;
    const int lcid =
        (uchar(collation[0]) | (uchar(collation[1]) << 8) | ((uchar(collation[2]) & 0x0F) << 16));
    // Russian, Ukrainian, Belarusian, Bulgarian, Serbian (Cyrillic), Macedonian, Kazakh use code page 1251.
    switch (lcid) {
    case 0x0419:
    case 0x0422:
    case 0x0423:
    case 0x0402:
    case 0x0C1A:
    case 0x042F:
    case 0x043F:
        return 1251;
    default:
        return 1252;
    }
}

QDate dateTimeOrigin()
{
    return QDate(1900, 1, 1);
}

QDate dateOrigin()
{
    return QDate(1, 1, 1);
}

void TdsTokenWriter::done(quint8 tokenType, quint16 status, quint64 rowCount, quint16 currentCommand)
{
    ByteWriter w(m_out);
    w.u8(tokenType);
    w.u16(status);
    w.u16(currentCommand);
    w.u64(rowCount);
}

void TdsTokenWriter::message(bool isError, int number, int state, int severity, const QString &text,
                             const QString &serverName, const QString &procedure, quint32 line)
{
    ByteWriter w(m_out);
    w.u8(isError ? token::Error : token::Info);
    const qsizetype lengthAt = w.size();
    w.u16(0);
    w.i32(number);
    w.u8(quint8(state));
    w.u8(quint8(severity));
    w.usVarchar(text);
    w.bVarchar(serverName);
    w.bVarchar(procedure);
    w.u32(line);
    w.patchU16(lengthAt, quint16(w.size() - lengthAt - 2));
}

void TdsTokenWriter::envChangeString(quint8 changeType, const QString &newValue, const QString &oldValue)
{
    ByteWriter w(m_out);
    w.u8(token::EnvChange);
    const qsizetype lengthAt = w.size();
    w.u16(0);
    w.u8(changeType);
    w.bVarchar(newValue);
    w.bVarchar(oldValue);
    w.patchU16(lengthAt, quint16(w.size() - lengthAt - 2));
}

void TdsTokenWriter::envChangeBytes(quint8 changeType, const QByteArray &newValue, const QByteArray &oldValue)
{
    ByteWriter w(m_out);
    w.u8(token::EnvChange);
    const qsizetype lengthAt = w.size();
    w.u16(0);
    w.u8(changeType);
    w.u8(quint8(newValue.size()));
    w.raw(newValue);
    w.u8(quint8(oldValue.size()));
    w.raw(oldValue);
    w.patchU16(lengthAt, quint16(w.size() - lengthAt - 2));
}

void TdsTokenWriter::envChangeRouting(const QString &server, quint16 port)
{
    ByteWriter w(m_out);
    w.u8(token::EnvChange);
    const qsizetype lengthAt = w.size();
    w.u16(0);
    w.u8(20);
    w.u16(quint16(1 + 2 + 2 + server.size() * 2)); // the routing data's length
    w.u8(0);                                       // protocol: TCP
    w.u16(port);
    w.usVarchar(server);
    w.u16(0); // no old value
    w.patchU16(lengthAt, quint16(w.size() - lengthAt - 2));
}

void TdsTokenWriter::loginAck(const QString &programName, quint8 major, quint8 minor, quint16 build)
{
    ByteWriter w(m_out);
    w.u8(token::LoginAck);
    const qsizetype lengthAt = w.size();
    w.u16(0);
    w.u8(1);             // SQL interface
    w.u32be(0x74000004); // TDS 7.4
    w.bVarchar(programName);
    w.u8(major);
    w.u8(minor);
    w.u16be(build);
    w.patchU16(lengthAt, quint16(w.size() - lengthAt - 2));
}

void TdsTokenWriter::returnStatus(qint32 value)
{
    ByteWriter w(m_out);
    w.u8(token::ReturnStatus);
    w.i32(value);
}

void TdsTokenWriter::returnValueInt(quint16 ordinal, const QString &name, qint32 value)
{
    ByteWriter w(m_out);
    w.u8(token::ReturnValue);
    w.u16(ordinal);
    w.bVarchar(name);
    w.u8(0x01); // output parameter
    w.u32(0);   // user type
    w.u16(0x0001);
    w.u8(type::IntN);
    w.u8(4);
    w.u8(4);
    w.i32(value);
}

namespace {

int stringBytes(const TdsColumn &column, int bytesPerChar)
{
    if (column.type == TdsType::Char || column.type == TdsType::NChar)
        return qMin(qMax(column.length, 1) * bytesPerChar, 8000);
    const int characters = column.length > 0 ? column.length : (bytesPerChar == 2 ? 4000 : 8000);
    return qMin(characters * bytesPerChar, 8000);
}

int decimalPrecision(const TdsColumn &column)
{
    return column.precision > 0 ? qMin(column.precision, 38) : 18;
}

int dateTime2Scale(const TdsColumn &column)
{
    return column.scale > 0 ? qMin(column.scale, 7) : 7;
}

int timeBytes(int scale)
{
    return scale <= 2 ? 3 : (scale <= 4 ? 4 : 5);
}

} // namespace

int decimalStorageBytes(int precision)
{
    if (precision <= 9)
        return 5;
    if (precision <= 19)
        return 9;
    if (precision <= 28)
        return 13;
    return 17;
}

QByteArray encodeDecimalMagnitude(const QString &text, int scale, bool *negative, int bytes)
{
    QString t = text.trimmed();
    *negative = t.startsWith(QLatin1Char('-'));
    if (*negative || t.startsWith(QLatin1Char('+')))
        t.remove(0, 1);
    const qsizetype point = t.indexOf(QLatin1Char('.'));
    QString whole = point < 0 ? t : t.left(point);
    QString fraction = point < 0 ? QString() : t.mid(point + 1);
    bool roundUp = fraction.size() > scale && fraction[scale] >= QLatin1Char('5');
    fraction = fraction.left(scale).leftJustified(scale, QLatin1Char('0'));
    Uint128 magnitude = 0;
    for (const QChar c : whole + fraction) {
        if (c.isDigit())
            magnitude = magnitude * 10 + unsigned(c.digitValue());
    }
    if (roundUp)
        ++magnitude;
    if (magnitude == 0)
        *negative = false;
    QByteArray out(bytes, '\0');
    for (int i = 0; i < bytes && i < 16; ++i)
        out[i] = char(quint8(magnitude >> (8 * i)));
    return out;
}

QString decimalText(const QByteArray &magnitudeLe, bool negative, int scale)
{
    Uint128 magnitude = 0;
    for (qsizetype i = qMin<qsizetype>(magnitudeLe.size(), 16) - 1; i >= 0; --i)
        magnitude = (magnitude << 8) | uchar(magnitudeLe[i]);
    QString digits;
    do {
        digits.prepend(QChar(u'0' + int(magnitude % 10)));
        magnitude /= 10;
    } while (magnitude != 0);
    if (scale > 0) {
        digits = digits.rightJustified(scale + 1, QLatin1Char('0'));
        digits.insert(digits.size() - scale, QLatin1Char('.'));
    }
    return negative ? QLatin1Char('-') + digits : digits;
}

void TdsTokenWriter::typeInfo(const TdsColumn &column)
{
    ByteWriter w(m_out);
    switch (column.type) {
    case TdsType::Int:
        w.u8(type::IntN);
        w.u8(4);
        break;
    case TdsType::BigInt:
        w.u8(type::IntN);
        w.u8(8);
        break;
    case TdsType::SmallInt:
        w.u8(type::IntN);
        w.u8(2);
        break;
    case TdsType::TinyInt:
        w.u8(type::IntN);
        w.u8(1);
        break;
    case TdsType::Bit:
        w.u8(type::BitN);
        w.u8(1);
        break;
    case TdsType::Float:
        w.u8(type::FltN);
        w.u8(8);
        break;
    case TdsType::Decimal:
        w.u8(type::DecimalN);
        w.u8(quint8(decimalStorageBytes(decimalPrecision(column))));
        w.u8(quint8(decimalPrecision(column)));
        w.u8(quint8(column.scale));
        break;
    case TdsType::DateTime:
        w.u8(type::DateTimeN);
        w.u8(8);
        break;
    case TdsType::Money:
        w.u8(type::MoneyN);
        w.u8(8);
        break;
    case TdsType::Date:
        w.u8(type::DateN);
        break;
    case TdsType::DateTime2:
        w.u8(type::DateTime2N);
        w.u8(quint8(dateTime2Scale(column)));
        break;
    case TdsType::NVarChar:
        w.u8(type::NVarChar);
        w.u16(quint16(stringBytes(column, 2)));
        w.raw(reinterpret_cast<const char *>(m_collation.bytes.data()), 5);
        break;
    case TdsType::VarChar:
        w.u8(type::BigVarChar);
        w.u16(quint16(stringBytes(column, 1)));
        w.raw(reinterpret_cast<const char *>(m_collation.bytes.data()), 5);
        break;
    case TdsType::Char:
        w.u8(type::BigChar);
        w.u16(quint16(stringBytes(column, 1)));
        w.raw(reinterpret_cast<const char *>(m_collation.bytes.data()), 5);
        break;
    case TdsType::NChar:
        w.u8(type::NChar);
        w.u16(quint16(stringBytes(column, 2)));
        w.raw(reinterpret_cast<const char *>(m_collation.bytes.data()), 5);
        break;
    case TdsType::NVarCharMax:
        w.u8(type::NVarChar);
        w.u16(0xFFFF);
        w.raw(reinterpret_cast<const char *>(m_collation.bytes.data()), 5);
        break;
    case TdsType::VarCharMax:
        w.u8(type::BigVarChar);
        w.u16(0xFFFF);
        w.raw(reinterpret_cast<const char *>(m_collation.bytes.data()), 5);
        break;
    case TdsType::Text:
    case TdsType::NText:
        w.u8(column.type == TdsType::Text ? type::Text : type::NText);
        w.u32(0x7FFFFFFF);
        w.raw(reinterpret_cast<const char *>(m_collation.bytes.data()), 5);
        w.u8(0); // no table name parts
        break;
    }
}

void TdsTokenWriter::columnMetadata(const QList<TdsColumn> &columns)
{
    ByteWriter w(m_out);
    w.u8(token::ColMetadata);
    w.u16(quint16(columns.size()));
    for (const TdsColumn &column : columns) {
        w.u32(0);      // user type
        w.u16(0x0009); // nullable, updatability unknown
        typeInfo(column);
        w.bVarchar(column.name);
    }
}

void TdsTokenWriter::row(const QList<TdsColumn> &columns, const QVariantList &values)
{
    m_out.append(char(token::Row));
    for (qsizetype i = 0; i < columns.size(); ++i)
        value(columns[i], i < values.size() ? values[i] : QVariant());
}

void TdsTokenWriter::plp(const QByteArray &bytes)
{
    ByteWriter w(m_out);
    w.u64(quint64(bytes.size()));
    // Chunks of a few kilobytes exercise the client's chunk reassembly like a real server does.
    constexpr qsizetype chunk = 4000;
    for (qsizetype at = 0; at < bytes.size(); at += chunk) {
        const qsizetype n = qMin(chunk, bytes.size() - at);
        w.u32(quint32(n));
        w.raw(bytes.constData() + at, n);
    }
    w.u32(0);
}

void TdsTokenWriter::value(const TdsColumn &column, const QVariant &v)
{
    ByteWriter w(m_out);
    const bool isNull = !v.isValid() || v.isNull();
    switch (column.type) {
    case TdsType::Int:
    case TdsType::BigInt:
    case TdsType::SmallInt:
    case TdsType::TinyInt: {
        const int size = column.type == TdsType::Int        ? 4
                         : column.type == TdsType::BigInt   ? 8
                         : column.type == TdsType::SmallInt ? 2
                                                            : 1;
        if (isNull) {
            w.u8(0);
            break;
        }
        const quint64 n = quint64(v.toLongLong());
        w.u8(quint8(size));
        for (int i = 0; i < size; ++i)
            w.u8(quint8(n >> (8 * i)));
        break;
    }
    case TdsType::Bit:
        if (isNull) {
            w.u8(0);
        } else {
            w.u8(1);
            w.u8(v.toBool() ? 1 : 0);
        }
        break;
    case TdsType::Float: {
        if (isNull) {
            w.u8(0);
            break;
        }
        const double d = v.toDouble();
        quint64 bits;
        static_assert(sizeof bits == sizeof d);
        std::memcpy(&bits, &d, sizeof d);
        w.u8(8);
        w.u64(bits);
        break;
    }
    case TdsType::Decimal: {
        if (isNull) {
            w.u8(0);
            break;
        }
        const int bytes = decimalStorageBytes(decimalPrecision(column));
        const QString text = (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float)
                                 ? QString::number(v.toDouble(), 'f', column.scale)
                                 : v.toString();
        bool negative = false;
        const QByteArray magnitude = encodeDecimalMagnitude(text, column.scale, &negative, bytes - 1);
        w.u8(quint8(bytes));
        w.u8(negative ? 0 : 1);
        w.raw(magnitude);
        break;
    }
    case TdsType::Money: {
        if (isNull) {
            w.u8(0);
            break;
        }
        // Ten-thousandths as a signed 64-bit number, sent as its high then its low 32 bits.
        bool negative = false;
        const QByteArray magnitude = encodeDecimalMagnitude(v.toString(), 4, &negative, 8);
        quint64 units = 0;
        for (int i = 7; i >= 0; --i)
            units = (units << 8) | quint8(magnitude[i]);
        const quint64 value = negative ? ~units + 1 : units;
        w.u8(8);
        w.u32(quint32(value >> 32));
        w.u32(quint32(value));
        break;
    }
    case TdsType::DateTime: {
        const QDateTime dt = v.toDateTime();
        if (isNull || !dt.isValid()) {
            w.u8(0);
            break;
        }
        const qint64 days = dateTimeOrigin().daysTo(dt.date());
        const qint64 ms = dt.time().msecsSinceStartOfDay();
        qint64 ticks = (ms * 300 + 500) / 1000;
        w.u8(8);
        w.i32(qint32(days));
        w.u32(quint32(ticks));
        break;
    }
    case TdsType::Date: {
        const QDate d = v.toDate();
        if (isNull || !d.isValid()) {
            w.u8(0);
            break;
        }
        const qint64 days = dateOrigin().daysTo(d);
        w.u8(3);
        w.u8(quint8(days));
        w.u8(quint8(days >> 8));
        w.u8(quint8(days >> 16));
        break;
    }
    case TdsType::DateTime2: {
        const QDateTime dt = v.toDateTime();
        if (isNull || !dt.isValid()) {
            w.u8(0);
            break;
        }
        const int scale = dateTime2Scale(column);
        const int tb = timeBytes(scale);
        quint64 units = quint64(dt.time().msecsSinceStartOfDay());
        // milliseconds to 10^-scale seconds
        for (int s = 3; s < scale; ++s)
            units *= 10;
        for (int s = scale; s < 3; ++s)
            units /= 10;
        const qint64 days = dateOrigin().daysTo(dt.date());
        w.u8(quint8(tb + 3));
        for (int i = 0; i < tb; ++i)
            w.u8(quint8(units >> (8 * i)));
        w.u8(quint8(days));
        w.u8(quint8(days >> 8));
        w.u8(quint8(days >> 16));
        break;
    }
    case TdsType::NVarChar:
    case TdsType::VarChar: {
        if (isNull) {
            w.u16(0xFFFF);
            break;
        }
        const QString text = v.toString();
        if (column.type == TdsType::NVarChar) {
            const QString cut = text.left(stringBytes(column, 2) / 2);
            w.u16(quint16(cut.size() * 2));
            w.utf16(cut);
        } else {
            const QByteArray bytes = encodeCodePage(text, m_collation.codePage).left(stringBytes(column, 1));
            w.u16(quint16(bytes.size()));
            w.raw(bytes);
        }
        break;
    }
    case TdsType::Char:
    case TdsType::NChar: {
        if (isNull) {
            w.u16(0xFFFF);
            break;
        }
        // The server pads a fixed-length value with blanks to the full width of the column.
        if (column.type == TdsType::NChar) {
            const int width = stringBytes(column, 2) / 2;
            const QString padded = v.toString().left(width).leftJustified(width, QLatin1Char(' '));
            w.u16(quint16(width * 2));
            w.utf16(padded);
        } else {
            const int width = stringBytes(column, 1);
            QByteArray bytes = encodeCodePage(v.toString(), m_collation.codePage).left(width);
            bytes.append(QByteArray(width - bytes.size(), ' '));
            w.u16(quint16(width));
            w.raw(bytes);
        }
        break;
    }
    case TdsType::NVarCharMax:
    case TdsType::VarCharMax: {
        if (isNull) {
            w.u64(~quint64(0));
            break;
        }
        QByteArray bytes;
        if (column.type == TdsType::NVarCharMax)
            appendUtf16Le(bytes, v.toString());
        else
            bytes = encodeCodePage(v.toString(), m_collation.codePage);
        plp(bytes);
        break;
    }
    case TdsType::Text:
    case TdsType::NText: {
        if (isNull) {
            w.u8(0); // no text pointer
            break;
        }
        QByteArray bytes;
        if (column.type == TdsType::NText)
            appendUtf16Le(bytes, v.toString());
        else
            bytes = encodeCodePage(v.toString(), m_collation.codePage);
        w.u8(16);
        w.raw(QByteArray(16, '\x01')); // text pointer
        w.raw(QByteArray(8, '\0'));    // timestamp
        w.u32(quint32(bytes.size()));
        w.raw(bytes);
        break;
    }
    }
}

} // namespace testsupport::tds
