#include "db/TdsPrelogin.h"

#include <QList>
#include <QPair>

namespace db::prelogin {

namespace {

void appendU16be(QByteArray &bytes, quint16 value)
{
    bytes.append(char(value >> 8));
    bytes.append(char(value & 0xFF));
}

quint16 u16be(const QByteArray &bytes, qsizetype at)
{
    return quint16((uchar(bytes[at]) << 8) | uchar(bytes[at + 1]));
}

} // namespace

QByteArray request(quint8 encryption, const QString &instance)
{
    QByteArray instanceBytes = instance.isEmpty() ? QByteArrayLiteral("MSSQLServer") : instance.toLocal8Bit();
    instanceBytes.append('\0');
    const QByteArray version("\x00\x00\x00\x00\x00\x00", 6); // the client's version, not checked by servers
    const QByteArray threadId(4, '\0');
    const QList<QPair<quint8, QByteArray>> options = {
        {0x00, version},
        {0x01, QByteArray(1, char(encryption))},
        {0x02, instanceBytes},
        {0x03, threadId},
        {0x04, QByteArray(1, '\0')},
    };
    QByteArray header;
    QByteArray data;
    const quint16 headerSize = quint16(options.size() * 5 + 1);
    for (const auto &[token, value] : options) {
        header.append(char(token));
        appendU16be(header, quint16(headerSize + data.size()));
        appendU16be(header, quint16(value.size()));
        data.append(value);
    }
    header.append(char(0xFF));
    return header + data;
}

std::optional<quint8> encryptionOf(const QByteArray &response)
{
    qsizetype at = 0;
    while (at < response.size()) {
        const quint8 token = quint8(response[at]);
        if (token == 0xFF)
            return std::nullopt;
        if (at + 5 > response.size())
            return std::nullopt;
        const quint16 offset = u16be(response, at + 1);
        const quint16 length = u16be(response, at + 3);
        if (token == 0x01) {
            if (length < 1 || offset >= response.size())
                return std::nullopt;
            return quint8(response[offset]);
        }
        at += 5;
    }
    return std::nullopt;
}

QByteArray packets(quint8 type, const QByteArray &payload, quint8 &packetId)
{
    constexpr qsizetype maxPayload = 4096 - PacketHeaderSize;
    QByteArray bytes;
    qsizetype at = 0;
    do {
        const qsizetype n = qMin(maxPayload, payload.size() - at);
        const bool last = at + n == payload.size();
        bytes.append(char(type));
        bytes.append(char(last ? 0x01 : 0x00)); // end of message
        appendU16be(bytes, quint16(PacketHeaderSize + n));
        bytes.append(char(0));
        bytes.append(char(0));
        bytes.append(char(packetId++));
        bytes.append(char(0));
        bytes.append(payload.constData() + at, n);
        at += n;
    } while (at < payload.size());
    return bytes;
}

} // namespace db::prelogin
