#pragma once

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>
#include <stdexcept>

namespace testsupport {
struct TlsIdentity;
}

namespace testsupport::tds {

class TdsTlsChannel;

// What a TLS-first (TDS 8.0) handshake agreed.
struct TlsHandshakeInfo
{
    QString alpn;       // the application protocol, "tds/8.0" for TDS 8.0
    QString serverName; // the client's SNI; empty when it sent none
};

// The peer went away, or the server is shutting down: the session ends quietly.
class TdsConnectionClosed : public std::runtime_error
{
public:
    TdsConnectionClosed() : std::runtime_error("connection closed") {}
};

namespace packet {
constexpr quint8 SqlBatch = 0x01, Rpc = 0x03, Reply = 0x04, Attention = 0x06, TransactionManager = 0x0E,
                 Login7 = 0x10, PreLogin = 0x12;
constexpr quint8 EndOfMessage = 0x01, Ignore = 0x02;
} // namespace packet

struct TdsMessage
{
    quint8 type = 0;
    quint8 status = 0; // status bits of the first packet (reset-connection flags live there)
    QByteArray body;
};

// One client connection at the packet level: reassembles messages from packets, splits replies into
// packets of the negotiated size, and notices an ATTENTION that arrives while a reply is going out.
class TdsSocket
{
public:
    TdsSocket(int fd, int stopFd);
    ~TdsSocket();

    // Blocks until a whole message arrived. Throws TdsConnectionClosed.
    TdsMessage readMessage();
    // Reads whatever has arrived without blocking and reports whether an ATTENTION is among it
    // (it is consumed). Other packets stay queued for readMessage.
    bool attentionArrived();
    // Waits up to the given time; returns true early when an ATTENTION arrives.
    bool waitForAttention(int milliseconds);

    // Reply bytes: appended by the token writer, sent as packets of packetSize.
    QByteArray &out() { return m_out; }
    void setPacketSize(int size) { m_packetSize = size; }
    int packetSize() const { return m_packetSize; }
    // Sends every full packet (and with final the rest, marked end-of-message).
    void flush(bool final);
    // Bytes waiting for a flush; the reply generator flushes when this grows large.
    qsizetype pending() const { return m_out.size() - m_outStart; }
    // Ends the connection the hard way, for a scripted drop.
    void drop();

    // The TLS handshake inside PRELOGIN packets; afterwards every byte in both directions goes
    // through TLS until endTls(). False when the client broke the handshake off.
    bool startTls(const TlsIdentity &identity);
    // TDS 8.0: the handshake straight over TCP before anything else, offering "tds/8.0" by ALPN;
    // nullopt when the client did not begin with TLS or broke the handshake off.
    std::optional<TlsHandshakeInfo> startTlsFirst(const TlsIdentity &identity);
    // Plain bytes again, after a login that alone was encrypted.
    void endTls();
    bool encrypted() const { return m_tls != nullptr; }
    // The server name the client sent in its TLS handshake (SNI), while TLS runs.
    QString tlsServerName() const;

private:
    // Reads available bytes; blocks up to timeout (-1 forever). Returns false on time-out.
    bool fill(int timeoutMs);
    bool readable(int timeoutMs);
    bool takePacket(quint8 *type, quint8 *status, QByteArray *payload);
    bool attentionQueued();
    void sendAll(const char *data, qsizetype size);

    int m_fd;
    int m_stopFd;
    int m_packetSize = 4096;
    quint8 m_packetId = 1;
    QByteArray m_in;
    QByteArray m_out;
    qsizetype m_outStart = 0;
    std::unique_ptr<TdsTlsChannel> m_tls;
};

} // namespace testsupport::tds
