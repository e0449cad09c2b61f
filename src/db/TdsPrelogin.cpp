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

constexpr quint8 EncryptionOption = 0x01;
constexpr quint8 Terminator = 0xFF;

// Where the ENCRYPTION option's byte lies in the payload; nullopt when the option table is
// malformed, points outside the payload, or has no such option.
std::optional<qsizetype> encryptionAt(const QByteArray &payload)
{
    qsizetype at = 0;
    while (at < payload.size()) {
        const quint8 token = quint8(payload[at]);
        if (token == Terminator || at + 5 > payload.size())
            return std::nullopt;
        const quint16 offset = u16be(payload, at + 1);
        const quint16 length = u16be(payload, at + 3);
        if (qsizetype(offset) + length > payload.size())
            return std::nullopt;
        if (token == EncryptionOption)
            return length >= 1 ? std::optional<qsizetype>(offset) : std::nullopt;
        at += 5;
    }
    return std::nullopt;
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
        {EncryptionOption, QByteArray(1, char(encryption))},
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
    header.append(char(Terminator));
    return header + data;
}

std::optional<quint8> encryptionOf(const QByteArray &payload)
{
    const std::optional<qsizetype> at = encryptionAt(payload);
    if (!at)
        return std::nullopt;
    return quint8(payload[*at]);
}

std::optional<QByteArray> withEncryption(const QByteArray &payload, quint8 encryption)
{
    const std::optional<qsizetype> at = encryptionAt(payload);
    if (!at)
        return std::nullopt;
    QByteArray changed = payload;
    changed[*at] = char(encryption);
    return changed;
}

QByteArray packets(quint8 type, const QByteArray &payload, quint8 &packetId)
{
    constexpr qsizetype maxPayload = LoginPacketSize - PacketHeaderSize;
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
