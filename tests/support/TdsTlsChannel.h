#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>

namespace testsupport {
struct TlsIdentity;
}

namespace testsupport::tds {

// The server's side of TLS on one client connection, as SQL Server does it for TDS 7: the
// handshake travels inside PRELOGIN packets (through the reader and writer the socket hands in),
// then TLS records go straight over the TCP connection. TLS 1.2 at most and no session tickets, as
// a TDS 7 server offers: a ticket sent after the handshake would reach the client outside the
// packets it expects.
class TdsTlsChannel
{
public:
    // The payload of the client's next packet; throws TdsConnectionClosed when it is gone.
    using PacketReader = std::function<QByteArray()>;
    // Sends the bytes as one PRELOGIN message.
    using PacketWriter = std::function<void(const QByteArray &)>;

    enum class Mode {
        InPrelogin, // TDS 7
        TlsFirst,   // TDS 8.0: straight over TCP, TLS 1.3 allowed, ALPN "tds/8.0" required
    };

    TdsTlsChannel(int fd, int stopFd, const TlsIdentity &identity, Mode mode = Mode::InPrelogin);
    ~TdsTlsChannel();
    TdsTlsChannel(const TdsTlsChannel &) = delete;
    TdsTlsChannel &operator=(const TdsTlsChannel &) = delete;

    // False when the client broke the handshake off, as a client does that refuses the certificate.
    bool handshake(const PacketReader &read, const PacketWriter &write);
    // TDS 8.0: the handshake straight over TCP. False when the client broke it off, or offered no
    // "tds/8.0".
    bool handshakeFirst();
    QString alpn() const;
    QString serverName() const;

    // After the handshake: ciphertext the socket had already read goes first.
    void feedCiphertext(const QByteArray &bytes);
    // Decrypted bytes are waiting, so the next receive does not block on the socket.
    bool hasPending() const;
    // Blocks until a record arrives; throws TdsConnectionClosed when the client left or the server stops.
    qsizetype receive(char *buffer, qsizetype size);
    void send(const char *data, qsizetype size);

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace testsupport::tds
