#include "support/TdsBytes.h"

#include <array>
#include <cstring>

namespace testsupport::tds {

void ByteWriter::u16(quint16 v)
{
    const char b[2] = {char(v & 0xFF), char(v >> 8)};
    m_bytes.append(b, 2);
}

void ByteWriter::u16be(quint16 v)
{
    const char b[2] = {char(v >> 8), char(v & 0xFF)};
    m_bytes.append(b, 2);
}

void ByteWriter::u32(quint32 v)
{
    const char b[4] = {char(v & 0xFF), char((v >> 8) & 0xFF), char((v >> 16) & 0xFF), char(v >> 24)};
    m_bytes.append(b, 4);
}

void ByteWriter::u32be(quint32 v)
{
    const char b[4] = {char(v >> 24), char((v >> 16) & 0xFF), char((v >> 8) & 0xFF), char(v & 0xFF)};
    m_bytes.append(b, 4);
}

void ByteWriter::u64(quint64 v)
{
    char b[8];
    for (int i = 0; i < 8; ++i)
        b[i] = char((v >> (8 * i)) & 0xFF);
    m_bytes.append(b, 8);
}

void ByteWriter::utf16(const QString &text)
{
    appendUtf16Le(m_bytes, text);
}

void ByteWriter::bVarchar(const QString &text)
{
    const QString cut = text.left(255);
    u8(quint8(cut.size()));
    utf16(cut);
}

void ByteWriter::usVarchar(const QString &text)
{
    const QString cut = text.left(65535);
    u16(quint16(cut.size()));
    utf16(cut);
}

void ByteWriter::patchU16(qsizetype at, quint16 v)
{
    m_bytes[at] = char(v & 0xFF);
    m_bytes[at + 1] = char(v >> 8);
}

void ByteReader::need(qsizetype count) const
{
    if (count < 0 || m_pos + count > m_bytes.size())
        throw TdsProtocolError("request ends in the middle of a field");
}

quint8 ByteReader::u8()
{
    need(1);
    return quint8(m_bytes[m_pos++]);
}

quint16 ByteReader::u16()
{
    need(2);
    const auto *p = reinterpret_cast<const uchar *>(m_bytes.constData() + m_pos);
    m_pos += 2;
    return quint16(p[0] | (p[1] << 8));
}

quint16 ByteReader::u16be()
{
    need(2);
    const auto *p = reinterpret_cast<const uchar *>(m_bytes.constData() + m_pos);
    m_pos += 2;
    return quint16((p[0] << 8) | p[1]);
}

quint32 ByteReader::u32()
{
    need(4);
    const auto *p = reinterpret_cast<const uchar *>(m_bytes.constData() + m_pos);
    m_pos += 4;
    return quint32(p[0]) | (quint32(p[1]) << 8) | (quint32(p[2]) << 16) | (quint32(p[3]) << 24);
}

quint64 ByteReader::u64()
{
    const quint64 low = u32();
    const quint64 high = u32();
    return low | (high << 32);
}

QByteArray ByteReader::take(qsizetype count)
{
    need(count);
    QByteArray out = m_bytes.mid(m_pos, count);
    m_pos += count;
    return out;
}

void ByteReader::skip(qsizetype count)
{
    need(count);
    m_pos += count;
}

QString ByteReader::utf16(qsizetype characters)
{
    need(characters * 2);
    QString out = fromUtf16Le(m_bytes.constData() + m_pos, characters * 2);
    m_pos += characters * 2;
    return out;
}

void ByteReader::seek(qsizetype position)
{
    if (position < 0 || position > m_bytes.size())
        throw TdsProtocolError("offset outside the request");
    m_pos = position;
}

QString fromUtf16Le(const char *data, qsizetype bytes)
{
    QString out(bytes / 2, Qt::Uninitialized);
    auto *dst = reinterpret_cast<char16_t *>(out.data());
    const auto *src = reinterpret_cast<const uchar *>(data);
    for (qsizetype i = 0; i < bytes / 2; ++i)
        dst[i] = char16_t(src[2 * i] | (src[2 * i + 1] << 8));
    return out;
}

void appendUtf16Le(QByteArray &target, const QString &text)
{
    const qsizetype at = target.size();
    target.resize(at + text.size() * 2);
    auto *dst = reinterpret_cast<uchar *>(target.data() + at);
    const char16_t *src = reinterpret_cast<const char16_t *>(text.utf16());
    for (qsizetype i = 0; i < text.size(); ++i) {
        dst[2 * i] = uchar(src[i] & 0xFF);
        dst[2 * i + 1] = uchar(src[i] >> 8);
    }
}

namespace {

// Code points of bytes 0x80..0xFF.
constexpr std::array<char16_t, 128> kCp1251 = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, 0x20AC, 0x2030, 0x0409, 0x2039, 0x040A,
    0x040C, 0x040B, 0x040F, 0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x0098, 0x2122,
    0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, 0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6,
    0x00A7, 0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407, 0x00B0, 0x00B1, 0x0406, 0x0456,
    0x0491, 0x00B5, 0x00B6, 0x00B7, 0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457, 0x0410,
    0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417, 0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D,
    0x041E, 0x041F, 0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427, 0x0428, 0x0429, 0x042A,
    0x042B, 0x042C, 0x042D, 0x042E, 0x042F, 0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437,
    0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F, 0x0440, 0x0441, 0x0442, 0x0443, 0x0444,
    0x0445, 0x0446, 0x0447, 0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F};

constexpr std::array<char16_t, 32> kCp1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

char16_t codePoint(uchar byte, int codePage)
{
    if (byte < 0x80)
        return byte;
    if (codePage == 1251)
        return kCp1251[byte - 0x80];
    if (byte < 0xA0)
        return kCp1252High[byte - 0x80];
    return byte;
}

} // namespace

QByteArray encodeCodePage(const QString &text, int codePage)
{
    QByteArray out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x80) {
            out.append(char(u));
            continue;
        }
        char found = '?';
        for (int b = 0x80; b <= 0xFF; ++b) {
            if (codePoint(uchar(b), codePage) == u) {
                found = char(b);
                break;
            }
        }
        out.append(found);
    }
    return out;
}

QString decodeCodePage(const QByteArray &bytes, int codePage)
{
    QString out(bytes.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < bytes.size(); ++i)
        out[i] = QChar(codePoint(uchar(bytes[i]), codePage));
    return out;
}

} // namespace testsupport::tds
