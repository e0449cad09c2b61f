#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <stdexcept>

namespace testsupport::tds {

// A request that does not follow the protocol (truncated, impossible lengths). The session answers it by
// closing the connection, as a real server does.
class TdsProtocolError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Appends the little- and big-endian scalars and string forms that TDS tokens are made of.
class ByteWriter
{
public:
    explicit ByteWriter(QByteArray &target) : m_bytes(target) {}

    void u8(quint8 v) { m_bytes.append(char(v)); }
    void u16(quint16 v);
    void u16be(quint16 v);
    void u32(quint32 v);
    void u32be(quint32 v);
    void u64(quint64 v);
    void i32(qint32 v) { u32(quint32(v)); }
    void raw(const QByteArray &bytes) { m_bytes.append(bytes); }
    void raw(const char *data, qsizetype size) { m_bytes.append(data, size); }
    // UTF-16LE code units without a length.
    void utf16(const QString &text);
    // Length in characters as one byte, then UTF-16LE.
    void bVarchar(const QString &text);
    // Length in characters as two bytes, then UTF-16LE.
    void usVarchar(const QString &text);
    qsizetype size() const { return m_bytes.size(); }
    // Overwrites a two-byte little-endian length written earlier as a placeholder.
    void patchU16(qsizetype at, quint16 v);

private:
    QByteArray &m_bytes;
};

// Reads the same forms from a request, throwing TdsProtocolError instead of reading past the end.
class ByteReader
{
public:
    explicit ByteReader(const QByteArray &bytes, qsizetype position = 0) : m_bytes(bytes), m_pos(position) {}

    quint8 u8();
    quint16 u16();
    quint16 u16be();
    quint32 u32();
    quint64 u64();
    QByteArray take(qsizetype count);
    void skip(qsizetype count);
    QString utf16(qsizetype characters);
    QString bVarchar() { return utf16(u8()); }
    QString usVarchar() { return utf16(u16()); }
    qsizetype position() const { return m_pos; }
    void seek(qsizetype position);
    qsizetype remaining() const { return m_bytes.size() - m_pos; }
    bool atEnd() const { return m_pos >= m_bytes.size(); }

private:
    void need(qsizetype count) const;

    const QByteArray &m_bytes;
    qsizetype m_pos;
};

QString fromUtf16Le(const char *data, qsizetype bytes);
void appendUtf16Le(QByteArray &target, const QString &text);

// Single-byte Windows code pages of the server collations the scripted server offers (1251, 1252).
// Characters outside the code page become '?', as on a real server.
QByteArray encodeCodePage(const QString &text, int codePage);
QString decodeCodePage(const QByteArray &bytes, int codePage);

} // namespace testsupport::tds
