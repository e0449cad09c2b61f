#pragma once

#include "support/TdsReply.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>

#include <array>

namespace testsupport::tds {

// Token and type codes of the tabular data stream that the scripted server reads or writes.
namespace token {
constexpr quint8 ColMetadata = 0x81, Row = 0xD1, Done = 0xFD, DoneProc = 0xFE, DoneInProc = 0xFF,
                 Error = 0xAA, Info = 0xAB, EnvChange = 0xE3, LoginAck = 0xAD, ReturnStatus = 0x79,
                 ReturnValue = 0xAC;
}
namespace done {
constexpr quint16 Final = 0x00, More = 0x01, Error = 0x02, Count = 0x10, Attention = 0x20;
}
namespace type {
constexpr quint8 Null = 0x1F, Int1 = 0x30, Bit = 0x32, Int2 = 0x34, Int4 = 0x38, DateTime4 = 0x3A,
                 Flt4 = 0x3B, Money = 0x3C, DateTime = 0x3D, Flt8 = 0x3E, Money4 = 0x7A, Int8 = 0x7F,
                 Guid = 0x24, IntN = 0x26, BitN = 0x68, DecimalN = 0x6A, NumericN = 0x6C, FltN = 0x6D,
                 MoneyN = 0x6E, DateTimeN = 0x6F, DateN = 0x28, TimeN = 0x29, DateTime2N = 0x2A,
                 DateTimeOffsetN = 0x2B, BigVarBinary = 0xA5, BigVarChar = 0xA7, BigBinary = 0xAD,
                 BigChar = 0xAF, NVarChar = 0xE7, NChar = 0xEF, Text = 0x23, NText = 0x63, Image = 0x22,
                 Xml = 0xF1;
}

// The five collation bytes of a server collation and the code page its varchar data uses.
struct Collation
{
    std::array<quint8, 5> bytes;
    int codePage;
};
Collation cyrillicCollation(); // Cyrillic_General_CI_AS, code page 1251
Collation latinCollation();    // SQL_Latin1_General_CP1_CI_AS, code page 1252
int codePageOf(const QByteArray &collation);

// Dates on the wire count days from these origins.
QDate dateTimeOrigin(); // 1900-01-01 for datetime
QDate dateOrigin();     // 0001-01-01 for date and datetime2

// Writes reply tokens (TDS 7.4 layout) to a byte buffer.
class TdsTokenWriter
{
public:
    TdsTokenWriter(QByteArray &out, const Collation &collation) : m_out(out), m_collation(collation) {}

    void done(quint8 tokenType, quint16 status, quint64 rowCount = 0, quint16 currentCommand = 0);
    void message(bool isError, int number, int state, int severity, const QString &text,
                 const QString &serverName, const QString &procedure = {}, quint32 line = 1);
    void envChangeString(quint8 changeType, const QString &newValue, const QString &oldValue);
    void envChangeBytes(quint8 changeType, const QByteArray &newValue, const QByteArray &oldValue);
    // ENVCHANGE type 20: the client is to log in again at that server (TCP, the port given).
    void envChangeRouting(const QString &server, quint16 port);
    void loginAck(const QString &programName, quint8 major, quint8 minor, quint16 build);
    void returnStatus(qint32 value);
    void returnValueInt(quint16 ordinal, const QString &name, qint32 value);
    void columnMetadata(const QList<TdsColumn> &columns);
    void row(const QList<TdsColumn> &columns, const QVariantList &values);

private:
    void typeInfo(const TdsColumn &column);
    void value(const TdsColumn &column, const QVariant &value);
    void plp(const QByteArray &bytes);

    QByteArray &m_out;
    Collation m_collation;
};

// Decimal helpers shared by the writer and the parameter reader: a decimal text scaled to an integer.
int decimalStorageBytes(int precision);
QByteArray encodeDecimalMagnitude(const QString &text, int scale, bool *negative, int bytes);
QString decimalText(const QByteArray &magnitudeLe, bool negative, int scale);

} // namespace testsupport::tds
