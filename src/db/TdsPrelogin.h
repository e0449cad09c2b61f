#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace db {

// The PRELOGIN exchange that opens every TDS 7 connection: the message a client sends, the
// encryption the server answers, and the answer the channel hands on to the driver.
namespace prelogin {

// Values of the ENCRYPTION option.
constexpr quint8 EncryptOff = 0x00;          // client: TLS offered; server: the login alone in TLS
constexpr quint8 EncryptOn = 0x01;           // TLS for the whole session
constexpr quint8 EncryptNotSupported = 0x02; // no TLS at all
constexpr quint8 EncryptRequired = 0x03;     // server: TLS for the whole session, it insists

constexpr quint8 ReplyPacket = 0x04;
constexpr quint8 Login7Packet = 0x10;
constexpr quint8 PreLoginPacket = 0x12;
constexpr int PacketHeaderSize = 8;
// Before the login both sides keep to packets of this size.
constexpr int LoginPacketSize = 4096;

// The payload of a client's PRELOGIN message: VERSION, ENCRYPTION, INSTOPT (the instance, or
// "MSSQLServer" for the default one, as drivers send it), THREADID and MARS off.
QByteArray request(quint8 encryption, const QString &instance);

// The ENCRYPTION option of a PRELOGIN payload; nullopt when the payload is not a PRELOGIN message
// or lacks the option.
std::optional<quint8> encryptionOf(const QByteArray &payload);

// The payload with its ENCRYPTION option set to the value, everything else kept; nullopt when the
// payload is not a PRELOGIN message or lacks the option.
std::optional<QByteArray> withEncryption(const QByteArray &payload, quint8 encryption);

// The payload as one message of TDS packets of the given type (LoginPacketSize bytes at most
// each), the last marked as the end of the message.
QByteArray packets(quint8 type, const QByteArray &payload, quint8 &packetId);

} // namespace prelogin

} // namespace db
