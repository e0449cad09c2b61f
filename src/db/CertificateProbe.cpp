#include "db/CertificateProbe.h"

#include "db/DeadlineSocket.h"
#include "db/TdsPrelogin.h"

#include <algorithm>
#include <cstring>
#include <gnutls/gnutls.h>
#include <memory>
#include <optional>

namespace db {

namespace {

// TLS records travel as the payload of TDS packets until the handshake is done.
struct PacketTransport
{
    explicit PacketTransport(DeadlineSocket &s) : socket(s) {}

    DeadlineSocket &socket;
    quint8 packetId = 1;
    QByteArray out;
    QByteArray in;
    std::optional<SocketFailure> failure;

    QByteArray readMessage()
    {
        QByteArray payload;
        for (;;) {
            const QByteArray header = socket.receive(prelogin::PacketHeaderSize);
            const int length = (uchar(header[2]) << 8) | uchar(header[3]);
            if (length < prelogin::PacketHeaderSize)
                throw SocketFailure(SocketFailure::Kind::Closed, "the server's answer is not TDS");
            payload += socket.receive(length - prelogin::PacketHeaderSize);
            if (header[1] & 0x01) // end of message
                return payload;
        }
    }

    void flush()
    {
        if (out.isEmpty())
            return;
        socket.send(prelogin::packets(prelogin::PreLoginPacket, out, packetId));
        out.clear();
    }
};

ssize_t push(gnutls_transport_ptr_t transport, const void *data, size_t size)
{
    static_cast<PacketTransport *>(transport)->out.append(static_cast<const char *>(data), qsizetype(size));
    return ssize_t(size);
}

ssize_t pull(gnutls_transport_ptr_t transport, void *data, size_t size)
{
    auto *t = static_cast<PacketTransport *>(transport);
    try {
        t->flush();
        while (t->in.isEmpty())
            t->in = t->readMessage();
    } catch (const SocketFailure &failure) {
        t->failure = failure;
        errno = EIO;
        return -1;
    }
    const size_t n = std::min(size, size_t(t->in.size()));
    std::memcpy(data, t->in.constData(), n);
    t->in.remove(0, qsizetype(n));
    return ssize_t(n);
}

int pullTimeout(gnutls_transport_ptr_t transport, unsigned int milliseconds)
{
    auto *t = static_cast<PacketTransport *>(transport);
    if (!t->in.isEmpty())
        return 1;
    return t->socket.waitReadable(milliseconds == GNUTLS_INDEFINITE_TIMEOUT ? -1 : int(milliseconds)) ? 1 : 0;
}

struct SessionDeleter
{
    void operator()(gnutls_session_t session) const { gnutls_deinit(session); }
};
struct CredentialsDeleter
{
    void operator()(gnutls_certificate_credentials_t credentials) const
    {
        gnutls_certificate_free_credentials(credentials);
    }
};

} // namespace

CertificateProbeResult probeServerCertificate(const QString &host, int port, const QString &instance,
                                              QDeadlineTimer deadline)
{
    DeadlineSocket socket(host, port, deadline);
    PacketTransport transport(socket);
    socket.send(prelogin::packets(prelogin::PreLoginPacket, prelogin::request(prelogin::EncryptOn, instance),
                                  transport.packetId));
    const std::optional<quint8> encryption = prelogin::encryptionOf(transport.readMessage());
    if (!encryption)
        throw SocketFailure(SocketFailure::Kind::Closed, "the server's answer is not a PRELOGIN answer");
    CertificateProbeResult result;
    if (*encryption == prelogin::EncryptNotSupported)
        return result;
    result.encryptionSupported = true;

    gnutls_certificate_credentials_t rawCredentials = nullptr;
    gnutls_session_t rawSession = nullptr;
    if (gnutls_certificate_allocate_credentials(&rawCredentials) < 0)
        throw SocketFailure(SocketFailure::Kind::Closed, "cannot set up TLS");
    std::unique_ptr<std::remove_pointer_t<gnutls_certificate_credentials_t>, CredentialsDeleter> credentials(
        rawCredentials);
    if (gnutls_init(&rawSession, GNUTLS_CLIENT) < 0)
        throw SocketFailure(SocketFailure::Kind::Closed, "cannot set up TLS");
    std::unique_ptr<std::remove_pointer_t<gnutls_session_t>, SessionDeleter> session(rawSession);
    // The versions and ciphers the driver itself offers (TLS 1.0 included, for older servers).
    if (gnutls_priority_set_direct(rawSession, "NORMAL:%COMPAT:-VERS-SSL3.0", nullptr) < 0 ||
        gnutls_credentials_set(rawSession, GNUTLS_CRD_CERTIFICATE, rawCredentials) < 0)
        throw SocketFailure(SocketFailure::Kind::Closed, "cannot set up TLS");
    gnutls_transport_set_ptr(rawSession, &transport);
    gnutls_transport_set_push_function(rawSession, &push);
    gnutls_transport_set_pull_function(rawSession, &pull);
    gnutls_transport_set_pull_timeout_function(rawSession, &pullTimeout);
    gnutls_handshake_set_timeout(rawSession, 0); // the socket's deadline bounds every wait

    int rc;
    do {
        rc = gnutls_handshake(rawSession);
    } while (rc < 0 && !gnutls_error_is_fatal(rc));
    if (transport.failure)
        throw *transport.failure;
    if (rc < 0)
        throw SocketFailure(SocketFailure::Kind::Closed, "the TLS handshake failed");

    unsigned int count = 0;
    const gnutls_datum_t *peers = gnutls_certificate_get_peers(rawSession, &count);
    for (unsigned int i = 0; peers && i < count; ++i)
        result.chain.append(
            QByteArray(reinterpret_cast<const char *>(peers[i].data), qsizetype(peers[i].size)));
    // Nothing follows the handshake, not even TLS's closing alert: the server sees no login.
    return result;
}

} // namespace db
