#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace db {

// The PRELOGIN exchange that opens every TDS 7 connection, as far as the program needs it to ask a
// server for its certificate: the message a client sends and the encryption the server answers.
namespace prelogin {

// Values of the ENCRYPTION option.
constexpr quint8 EncryptOff = 0x00;          // client: TLS offered; server: the login alone in TLS
constexpr quint8 EncryptOn = 0x01;           // TLS for the whole session
constexpr quint8 EncryptNotSupported = 0x02; // no TLS at all
constexpr quint8 EncryptRequired = 0x03;     // server: TLS for the whole session, it insists

constexpr quint8 PreLoginPacket = 0x12;
constexpr int PacketHeaderSize = 8;

// The payload of a client's PRELOGIN message: VERSION, ENCRYPTION, INSTOPT (the instance, or
// "MSSQLServer" for the default one, as drivers send it), THREADID and MARS off.
QByteArray request(quint8 encryption, const QString &instance);

// The ENCRYPTION option of a server's PRELOGIN answer; nullopt when the payload is not a PRELOGIN
// answer or lacks the option.
std::optional<quint8> encryptionOf(const QByteArray &response);

// The payload as one message of TDS packets of the given type (4096 bytes at most each, the size
// every server accepts before the login), the last marked as the end of the message.
QByteArray packets(quint8 type, const QByteArray &payload, quint8 &packetId);

} // namespace prelogin

} // namespace db
