#include "support/TdsRpcParser.h"

#include "support/TdsBytes.h"
#include "support/TdsTokenWriter.h"

#include <QDateTime>
#include <QTime>
#include <QUuid>

#include <cstring>

namespace testsupport::tds {

namespace {

QString wellKnownProcedure(int id)
{
    static const char *const names[] = {"",
                                        "sp_cursor",
                                        "sp_cursoropen",
                                        "sp_cursorprepare",
                                        "sp_cursorexecute",
                                        "sp_cursorprepexec",
                                        "sp_cursorunprepare",
                                        "sp_cursorfetch",
                                        "sp_cursoroption",
                                        "sp_cursorclose",
                                        "sp_executesql",
                                        "sp_prepare",
                                        "sp_execute",
                                        "sp_prepexec",
                                        "sp_prepexecrpc",
                                        "sp_unprepare"};
    if (id > 0 && id < int(std::size(names)))
        return QString::fromLatin1(names[id]);
    return QStringLiteral("proc#%1").arg(id);
}

enum class LengthKind { Fixed, Byte, UShort, Long, Plp };

struct TypeInfo
{
    quint8 type = 0;
    LengthKind kind = LengthKind::Fixed;
    int maxLength = 0;
    int precision = 0;
    int scale = 0;
    QByteArray collation;
};

int fixedLength(quint8 t)
{
    switch (t) {
    case type::Null:
        return 0;
    case type::Int1:
    case type::Bit:
        return 1;
    case type::Int2:
        return 2;
    case type::Int4:
    case type::DateTime4:
    case type::Flt4:
    case type::Money4:
        return 4;
    case type::Money:
    case type::DateTime:
    case type::Flt8:
    case type::Int8:
        return 8;
    default:
        return -1;
    }
}

TypeInfo readTypeInfo(ByteReader &r)
{
    TypeInfo info;
    info.type = r.u8();
    const int fixed = fixedLength(info.type);
    if (fixed >= 0) {
        info.kind = LengthKind::Fixed;
        info.maxLength = fixed;
        return info;
    }
    switch (info.type) {
    case type::IntN:
    case type::BitN:
    case type::FltN:
    case type::MoneyN:
    case type::DateTimeN:
    case type::Guid:
        info.kind = LengthKind::Byte;
        info.maxLength = r.u8();
        break;
    case type::DecimalN:
    case type::NumericN:
    case 0x37: // legacy decimal
    case 0x3F: // legacy numeric
        info.kind = LengthKind::Byte;
        info.maxLength = r.u8();
        info.precision = r.u8();
        info.scale = r.u8();
        break;
    case type::DateN:
        info.kind = LengthKind::Byte;
        info.maxLength = 3;
        break;
    case type::TimeN:
    case type::DateTime2N:
    case type::DateTimeOffsetN:
        info.kind = LengthKind::Byte;
        info.scale = r.u8();
        break;
    case type::BigVarChar:
    case type::BigChar:
    case type::NVarChar:
    case type::NChar:
        info.maxLength = r.u16();
        info.kind = info.maxLength == 0xFFFF ? LengthKind::Plp : LengthKind::UShort;
        info.collation = r.take(5);
        break;
    case type::BigVarBinary:
    case type::BigBinary:
        info.maxLength = r.u16();
        info.kind = info.maxLength == 0xFFFF ? LengthKind::Plp : LengthKind::UShort;
        break;
    case type::Text:
    case type::NText:
        info.kind = LengthKind::Long;
        info.maxLength = int(r.u32());
        info.collation = r.take(5);
        break;
    case type::Image:
        info.kind = LengthKind::Long;
        info.maxLength = int(r.u32());
        break;
    case type::Xml:
        info.kind = LengthKind::Plp;
        if (r.u8() != 0) { // schema collection: database, owner, name
            r.bVarchar();
            r.bVarchar();
            r.usVarchar();
        }
        break;
    default:
        throw TdsProtocolError("unsupported parameter type 0x" +
                               QByteArray::number(info.type, 16).toStdString());
    }
    return info;
}

// Returns false for NULL.
bool readValueBytes(ByteReader &r, const TypeInfo &info, QByteArray *bytes)
{
    switch (info.kind) {
    case LengthKind::Fixed:
        if (info.type == type::Null)
            return false;
        *bytes = r.take(info.maxLength);
        return true;
    case LengthKind::Byte: {
        const quint8 n = r.u8();
        if (n == 0)
            return false;
        *bytes = r.take(n);
        return true;
    }
    case LengthKind::UShort: {
        const quint16 n = r.u16();
        if (n == 0xFFFF)
            return false;
        *bytes = r.take(n);
        return true;
    }
    case LengthKind::Long: {
        const quint32 n = r.u32();
        if (n == 0xFFFFFFFFu)
            return false;
        *bytes = r.take(n);
        return true;
    }
    case LengthKind::Plp: {
        const quint64 total = r.u64();
        if (total == ~quint64(0))
            return false;
        bytes->clear();
        for (;;) {
            const quint32 chunk = r.u32();
            if (chunk == 0)
                break;
            bytes->append(r.take(chunk));
        }
        return true;
    }
    }
    return false;
}

qint64 littleEndianSigned(const QByteArray &b)
{
    quint64 v = 0;
    for (qsizetype i = b.size() - 1; i >= 0; --i)
        v = (v << 8) | uchar(b[i]);
    const int bits = int(b.size()) * 8;
    if (bits < 64 && (v >> (bits - 1)) & 1)
        v |= ~quint64(0) << bits;
    return qint64(v);
}

quint64 littleEndianUnsigned(const QByteArray &b, qsizetype from, qsizetype count)
{
    quint64 v = 0;
    for (qsizetype i = from + count - 1; i >= from; --i)
        v = (v << 8) | uchar(b[i]);
    return v;
}

QTime timeFromUnits(quint64 units, int scale)
{
    // 10^-scale seconds to milliseconds
    for (int s = scale; s > 3; --s)
        units /= 10;
    for (int s = scale; s < 3; ++s)
        units *= 10;
    return QTime::fromMSecsSinceStartOfDay(int(units));
}

QVariant decodeValue(const TypeInfo &info, const QByteArray &b)
{
    switch (info.type) {
    case type::Int1:
        return int(uchar(b[0]));
    case type::Int2:
    case type::Int4:
        return int(littleEndianSigned(b));
    case type::Int8:
        return qlonglong(littleEndianSigned(b));
    case type::IntN:
        if (b.size() == 1)
            return int(uchar(b[0]));
        if (b.size() == 8)
            return qlonglong(littleEndianSigned(b));
        return int(littleEndianSigned(b));
    case type::Bit:
    case type::BitN:
        return b[0] != 0;
    case type::Flt4:
    case type::Flt8:
    case type::FltN:
        if (b.size() == 4) {
            float f;
            std::memcpy(&f, b.constData(), 4);
            return double(f);
        } else {
            double d;
            std::memcpy(&d, b.constData(), 8);
            return d;
        }
    case type::Money:
    case type::Money4:
    case type::MoneyN: {
        qint64 v = b.size() == 4
                       ? littleEndianSigned(b)
                       : qint64((littleEndianUnsigned(b, 0, 4) << 32) | littleEndianUnsigned(b, 4, 4));
        QByteArray mag(8, '\0');
        const bool negative = v < 0;
        const quint64 m = negative ? quint64(-v) : quint64(v);
        for (int i = 0; i < 8; ++i)
            mag[i] = char(quint8(m >> (8 * i)));
        return decimalText(mag, negative, 4);
    }
    case type::DecimalN:
    case type::NumericN:
    case 0x37:
    case 0x3F:
        return decimalText(b.mid(1), b[0] == 0, info.scale);
    case type::DateTime:
    case type::DateTime4:
    case type::DateTimeN: {
        if (b.size() == 4) {
            const auto days = quint16(littleEndianUnsigned(b, 0, 2));
            const auto minutes = quint16(littleEndianUnsigned(b, 2, 2));
            return QDateTime(dateTimeOrigin().addDays(days), QTime(0, 0).addSecs(minutes * 60));
        }
        const qint64 days = littleEndianSigned(b.left(4));
        const quint64 ticks = littleEndianUnsigned(b, 4, 4);
        const int ms = int((ticks * 1000 + 150) / 300);
        return QDateTime(dateTimeOrigin().addDays(days), QTime::fromMSecsSinceStartOfDay(ms));
    }
    case type::DateN:
        return dateOrigin().addDays(qint64(littleEndianUnsigned(b, 0, 3)));
    case type::TimeN:
        return timeFromUnits(littleEndianUnsigned(b, 0, b.size()), info.scale);
    case type::DateTime2N:
    case type::DateTimeOffsetN: {
        const qsizetype timeBytes = b.size() - 3 - (info.type == type::DateTimeOffsetN ? 2 : 0);
        const QTime time = timeFromUnits(littleEndianUnsigned(b, 0, timeBytes), info.scale);
        const QDate date = dateOrigin().addDays(qint64(littleEndianUnsigned(b, timeBytes, 3)));
        return QDateTime(date, time);
    }
    case type::NVarChar:
    case type::NChar:
    case type::NText:
    case type::Xml:
        return fromUtf16Le(b.constData(), b.size());
    case type::BigVarChar:
    case type::BigChar:
    case type::Text:
        return decodeCodePage(b, codePageOf(info.collation));
    case type::Guid: {
        if (b.size() != 16)
            return b;
        return QUuid::fromRfc4122(QByteArray() + b[3] + b[2] + b[1] + b[0] + b[5] + b[4] + b[7] + b[6] +
                                  b.mid(8))
            .toString(QUuid::WithoutBraces);
    }
    default:
        return b;
    }
}

QString typeName(const TypeInfo &info)
{
    auto sized = [&](const char *name, int divisor) {
        if (info.kind == LengthKind::Plp)
            return QStringLiteral("%1(max)").arg(QLatin1String(name));
        return QStringLiteral("%1(%2)").arg(QLatin1String(name)).arg(info.maxLength / divisor);
    };
    switch (info.type) {
    case type::Null:
        return QStringLiteral("null");
    case type::Int1:
        return QStringLiteral("tinyint");
    case type::Int2:
        return QStringLiteral("smallint");
    case type::Int4:
        return QStringLiteral("int");
    case type::Int8:
        return QStringLiteral("bigint");
    case type::IntN:
        switch (info.maxLength) {
        case 1:
            return QStringLiteral("tinyint");
        case 2:
            return QStringLiteral("smallint");
        case 8:
            return QStringLiteral("bigint");
        default:
            return QStringLiteral("int");
        }
    case type::Bit:
    case type::BitN:
        return QStringLiteral("bit");
    case type::Flt4:
        return QStringLiteral("real");
    case type::Flt8:
        return QStringLiteral("float");
    case type::FltN:
        return info.maxLength == 4 ? QStringLiteral("real") : QStringLiteral("float");
    case type::Money:
    case type::Money4:
    case type::MoneyN:
        return info.maxLength == 4 ? QStringLiteral("smallmoney") : QStringLiteral("money");
    case type::DecimalN:
    case 0x37:
        return QStringLiteral("decimal(%1,%2)").arg(info.precision).arg(info.scale);
    case type::NumericN:
    case 0x3F:
        return QStringLiteral("numeric(%1,%2)").arg(info.precision).arg(info.scale);
    case type::DateTime4:
        return QStringLiteral("smalldatetime");
    case type::DateTime:
        return QStringLiteral("datetime");
    case type::DateTimeN:
        return info.maxLength == 4 ? QStringLiteral("smalldatetime") : QStringLiteral("datetime");
    case type::DateN:
        return QStringLiteral("date");
    case type::TimeN:
        return QStringLiteral("time(%1)").arg(info.scale);
    case type::DateTime2N:
        return QStringLiteral("datetime2(%1)").arg(info.scale);
    case type::DateTimeOffsetN:
        return QStringLiteral("datetimeoffset(%1)").arg(info.scale);
    case type::Guid:
        return QStringLiteral("uniqueidentifier");
    case type::NVarChar:
        return sized("nvarchar", 2);
    case type::NChar:
        return sized("nchar", 2);
    case type::BigVarChar:
        return sized("varchar", 1);
    case type::BigChar:
        return sized("char", 1);
    case type::BigVarBinary:
        return sized("varbinary", 1);
    case type::BigBinary:
        return sized("binary", 1);
    case type::Text:
        return QStringLiteral("text");
    case type::NText:
        return QStringLiteral("ntext");
    case type::Image:
        return QStringLiteral("image");
    case type::Xml:
        return QStringLiteral("xml");
    default:
        return QStringLiteral("type 0x%1").arg(info.type, 2, 16, QLatin1Char('0'));
    }
}

} // namespace

qsizetype skipAllHeaders(const QByteArray &body)
{
    ByteReader r(body);
    const quint32 total = r.u32();
    if (total < 4 || total > quint32(body.size()))
        throw TdsProtocolError("bad ALL_HEADERS length");
    return qsizetype(total);
}

QString parseSqlBatch(const QByteArray &body)
{
    const qsizetype at = skipAllHeaders(body);
    return fromUtf16Le(body.constData() + at, body.size() - at);
}

QList<RpcCall> parseRpcRequest(const QByteArray &body)
{
    QList<RpcCall> calls;
    ByteReader r(body, skipAllHeaders(body));
    while (!r.atEnd()) {
        RpcCall call;
        const quint16 nameLength = r.u16();
        if (nameLength == 0xFFFF) {
            call.procedureId = r.u16();
            call.procedure = wellKnownProcedure(call.procedureId);
        } else {
            call.procedure = r.utf16(nameLength);
        }
        r.u16(); // option flags
        while (!r.atEnd()) {
            const quint8 next = quint8(body[r.position()]);
            if (next == 0x80 || next == 0xFF) { // next call in the same request
                r.u8();
                break;
            }
            RpcParameter parameter;
            parameter.name = r.bVarchar();
            parameter.output = (r.u8() & 0x01) != 0;
            const TypeInfo info = readTypeInfo(r);
            parameter.typeName = typeName(info);
            QByteArray bytes;
            if (readValueBytes(r, info, &bytes))
                parameter.value = decodeValue(info, bytes);
            call.parameters.append(parameter);
        }
        calls.append(call);
    }
    return calls;
}

QList<QPair<QString, QString>> parseParameterDeclarations(const QString &declarations)
{
    QList<QPair<QString, QString>> out;
    QStringList parts;
    int depth = 0;
    QString current;
    for (const QChar c : declarations) {
        if (c == QLatin1Char('('))
            ++depth;
        else if (c == QLatin1Char(')'))
            --depth;
        if (c == QLatin1Char(',') && depth == 0) {
            parts.append(current);
            current.clear();
        } else {
            current.append(c);
        }
    }
    if (!current.trimmed().isEmpty())
        parts.append(current);
    for (const QString &part : parts) {
        const QString t = part.trimmed();
        const qsizetype space = t.indexOf(QLatin1Char(' '));
        if (space < 0)
            out.append({t, QString()});
        else
            out.append({t.left(space), t.mid(space + 1).trimmed()});
    }
    return out;
}

} // namespace testsupport::tds
