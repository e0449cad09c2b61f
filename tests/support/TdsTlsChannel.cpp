#include "support/TdsTlsChannel.h"

#include "support/TdsSocket.h"
#include "support/TestCertificates.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <gnutls/gnutls.h>
#include <poll.h>
#include <stdexcept>
#include <string>
#include <sys/socket.h>
#include <utility>

namespace testsupport::tds {

struct TdsTlsChannel::Private
{
    int fd;
    int stopFd;
    gnutls_certificate_credentials_t credentials = nullptr;
    gnutls_session_t session = nullptr;

    // handshake: bytes of PRELOGIN packets in both directions
    const PacketReader *read = nullptr;
    const PacketWriter *write = nullptr;
    QByteArray handshakeIn;
    QByteArray handshakeOut;
    // after the handshake: ciphertext read before TLS took the socket over
    QByteArray ciphertext;

    void flushHandshake()
    {
        if (handshakeOut.isEmpty())
            return;
        const QByteArray bytes = std::exchange(handshakeOut, QByteArray());
        (*write)(bytes);
    }

    static ssize_t pushPacket(gnutls_transport_ptr_t self, const void *data, size_t size)
    {
        static_cast<Private *>(self)->handshakeOut.append(static_cast<const char *>(data), qsizetype(size));
        return ssize_t(size);
    }

    static ssize_t pullPacket(gnutls_transport_ptr_t self, void *data, size_t size)
    {
        auto *p = static_cast<Private *>(self);
        try {
            p->flushHandshake();
            while (p->handshakeIn.isEmpty())
                p->handshakeIn = (*p->read)();
        } catch (const TdsConnectionClosed &) {
            gnutls_transport_set_errno(p->session, ECONNRESET);
            return -1;
        }
        const size_t n = std::min(size, size_t(p->handshakeIn.size()));
        std::memcpy(data, p->handshakeIn.constData(), n);
        p->handshakeIn.remove(0, qsizetype(n));
        return ssize_t(n);
    }

    static ssize_t pushSocket(gnutls_transport_ptr_t self, const void *data, size_t size)
    {
        auto *p = static_cast<Private *>(self);
        ssize_t n;
        do {
            n = ::send(p->fd, data, size, MSG_NOSIGNAL);
        } while (n < 0 && errno == EINTR);
        if (n < 0)
            gnutls_transport_set_errno(p->session, errno);
        return n;
    }

    static ssize_t pullSocket(gnutls_transport_ptr_t self, void *data, size_t size)
    {
        auto *p = static_cast<Private *>(self);
        if (!p->ciphertext.isEmpty()) {
            const size_t n = std::min(size, size_t(p->ciphertext.size()));
            std::memcpy(data, p->ciphertext.constData(), n);
            p->ciphertext.remove(0, qsizetype(n));
            return ssize_t(n);
        }
        pollfd fds[2] = {{p->fd, POLLIN, 0}, {p->stopFd, POLLIN, 0}};
        int ready;
        do {
            ready = ::poll(fds, 2, -1);
        } while (ready < 0 && errno == EINTR);
        if (ready < 0 || (fds[1].revents & POLLIN)) {
            gnutls_transport_set_errno(p->session, ECONNRESET);
            return -1;
        }
        ssize_t n;
        do {
            n = ::recv(p->fd, data, size, 0);
        } while (n < 0 && errno == EINTR);
        if (n < 0)
            gnutls_transport_set_errno(p->session, errno);
        return n;
    }

    static int pullTimeout(gnutls_transport_ptr_t self, unsigned int milliseconds)
    {
        auto *p = static_cast<Private *>(self);
        if (!p->handshakeIn.isEmpty() || !p->ciphertext.isEmpty())
            return 1;
        if (p->read) // during the handshake a packet is always awaited in full
            return 1;
        pollfd fds[1] = {{p->fd, POLLIN, 0}};
        return ::poll(fds, 1, milliseconds == GNUTLS_INDEFINITE_TIMEOUT ? -1 : int(milliseconds));
    }
};

namespace {
void check(int rc, const char *what)
{
    if (rc < 0)
        throw std::runtime_error(std::string("scripted TDS server TLS: ") + what + ": " +
                                 gnutls_strerror(rc));
}
} // namespace

TdsTlsChannel::TdsTlsChannel(int fd, int stopFd, const TlsIdentity &identity, Mode mode)
    : d(std::make_unique<Private>())
{
    d->fd = fd;
    d->stopFd = stopFd;
    check(gnutls_certificate_allocate_credentials(&d->credentials), "credentials");
    const gnutls_datum_t certificate{
        reinterpret_cast<unsigned char *>(const_cast<char *>(identity.certificatePem.constData())),
        unsigned(identity.certificatePem.size())};
    const gnutls_datum_t key{
        reinterpret_cast<unsigned char *>(const_cast<char *>(identity.keyPem.constData())),
        unsigned(identity.keyPem.size())};
    check(gnutls_certificate_set_x509_key_mem(d->credentials, &certificate, &key, GNUTLS_X509_FMT_PEM),
          "key");
    check(gnutls_init(&d->session, GNUTLS_SERVER | GNUTLS_NO_TICKETS), "session");
    // TDS 7 keeps to TLS 1.2, whose handshake ends with the server's flight; TDS 8.0 takes 1.3.
    check(gnutls_priority_set_direct(d->session, mode == Mode::TlsFirst ? "NORMAL" : "NORMAL:-VERS-TLS1.3",
                                     nullptr),
          "priorities");
    if (mode == Mode::TlsFirst) {
        static const char protocol[] = "tds/8.0";
        const gnutls_datum_t offered{reinterpret_cast<unsigned char *>(const_cast<char *>(protocol)),
                                     unsigned(sizeof protocol - 1)};
        check(gnutls_alpn_set_protocols(d->session, &offered, 1, GNUTLS_ALPN_MANDATORY), "alpn");
    }
    check(gnutls_credentials_set(d->session, GNUTLS_CRD_CERTIFICATE, d->credentials), "credentials");
    gnutls_certificate_server_set_request(d->session, GNUTLS_CERT_IGNORE);
    gnutls_transport_set_ptr(d->session, d.get());
    gnutls_transport_set_pull_timeout_function(d->session, &Private::pullTimeout);
}

TdsTlsChannel::~TdsTlsChannel()
{
    gnutls_deinit(d->session);
    gnutls_certificate_free_credentials(d->credentials);
}

bool TdsTlsChannel::handshake(const PacketReader &read, const PacketWriter &write)
{
    d->read = &read;
    d->write = &write;
    gnutls_transport_set_push_function(d->session, &Private::pushPacket);
    gnutls_transport_set_pull_function(d->session, &Private::pullPacket);
    int rc;
    do {
        rc = gnutls_handshake(d->session);
    } while (rc < 0 && !gnutls_error_is_fatal(rc));
    try {
        d->flushHandshake(); // the last flight, or the alert that ends a failed handshake
    } catch (const TdsConnectionClosed &) {
        rc = rc < 0 ? rc : GNUTLS_E_PUSH_ERROR;
    }
    d->read = nullptr;
    d->write = nullptr;
    gnutls_transport_set_push_function(d->session, &Private::pushSocket);
    gnutls_transport_set_pull_function(d->session, &Private::pullSocket);
    return rc == 0;
}

bool TdsTlsChannel::handshakeFirst()
{
    gnutls_transport_set_push_function(d->session, &Private::pushSocket);
    gnutls_transport_set_pull_function(d->session, &Private::pullSocket);
    int rc;
    do {
        rc = gnutls_handshake(d->session);
    } while (rc < 0 && !gnutls_error_is_fatal(rc));
    return rc == 0;
}

QString TdsTlsChannel::alpn() const
{
    gnutls_datum_t selected{};
    if (gnutls_alpn_get_selected_protocol(d->session, &selected) != 0)
        return {};
    return QString::fromLatin1(reinterpret_cast<const char *>(selected.data), int(selected.size));
}

QString TdsTlsChannel::serverName() const
{
    char name[256];
    size_t size = sizeof name;
    unsigned int type = 0;
    if (gnutls_server_name_get(d->session, name, &size, &type, 0) != 0 || type != GNUTLS_NAME_DNS)
        return {};
    return QString::fromUtf8(name, qsizetype(strnlen(name, size)));
}

void TdsTlsChannel::feedCiphertext(const QByteArray &bytes)
{
    d->ciphertext.append(bytes);
}

bool TdsTlsChannel::hasPending() const
{
    return !d->ciphertext.isEmpty() || gnutls_record_check_pending(d->session) > 0;
}

qsizetype TdsTlsChannel::receive(char *buffer, qsizetype size)
{
    ssize_t n;
    do {
        n = gnutls_record_recv(d->session, buffer, size_t(size));
    } while (n == GNUTLS_E_AGAIN || n == GNUTLS_E_INTERRUPTED);
    if (n <= 0) // a close alert, or the client went away without one
        throw TdsConnectionClosed();
    return qsizetype(n);
}

void TdsTlsChannel::send(const char *data, qsizetype size)
{
    while (size > 0) {
        const ssize_t n = gnutls_record_send(d->session, data, size_t(size));
        if (n == GNUTLS_E_AGAIN || n == GNUTLS_E_INTERRUPTED)
            continue;
        if (n < 0)
            throw TdsConnectionClosed();
        data += n;
        size -= n;
    }
}

} // namespace testsupport::tds
