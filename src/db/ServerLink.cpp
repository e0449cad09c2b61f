#include "db/ServerLink.h"

#include "app/Translation.h"
#include "db/CertificateError.h"
#include "db/DeadlineSocket.h"
#include "db/ServerCertificate.h"
#include "db/TdsPrelogin.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <gnutls/gnutls.h>
#include <optional>
#include <poll.h>
#include <sys/socket.h>

namespace db {

namespace {

// What a server may send before its certificate is accepted: a PRELOGIN answer is some fifty bytes
// and a handshake flight with a long chain some kilobytes, so these leave room and no more.
constexpr qsizetype MaxHandshakeMessage = 64 * 1024;
constexpr qsizetype MaxBeforeAcceptance = 256 * 1024;
constexpr qsizetype MaxRecord = 16384;
// The versions and ciphers the driver itself offers (TLS 1.0 included, for older servers).
constexpr char Priorities[] = "NORMAL:%COMPAT:-VERS-SSL3.0";
constexpr char StrictProtocol[] = "tds/8.0";

bool isIpAddress(const QString &host)
{
    unsigned char address[sizeof(in6_addr)];
    const QByteArray text = host.toLatin1();
    return ::inet_pton(AF_INET, text.constData(), address) == 1 ||
           ::inet_pton(AF_INET6, text.constData(), address) == 1;
}

SocketFailure broken(const char *what)
{
    return SocketFailure(SocketFailure::Kind::Closed, what);
}

} // namespace

struct ServerLink::Private
{
    Private(const LinkTarget &linkTarget, QDeadlineTimer deadline)
        : socket(linkTarget.host, linkTarget.port, deadline), target(linkTarget)
    {
    }
    ~Private()
    {
        if (session)
            gnutls_deinit(session);
        if (credentials)
            gnutls_certificate_free_credentials(credentials);
    }

    // How TLS reaches the socket: inside PRELOGIN packets (the TDS 7 handshake), straight and
    // waiting up to the deadline (the rest of the set-up), or straight and non-blocking (relaying).
    enum class Stage { Packets, Waiting, Relaying };

    DeadlineSocket socket;
    LinkTarget target;
    gnutls_certificate_credentials_t credentials = nullptr;
    gnutls_session_t session = nullptr;
    Stage stage = Stage::Waiting;
    bool tls = false;
    bool loginOnly = false;
    bool sendPending = false;
    bool saidGoodbye = false;
    bool accepted = false;  // the certificate passed (or nothing was to be checked)
    qsizetype received = 0; // bytes taken from the server until then
    quint8 packetId = 1;
    QByteArray handshakeOut;
    QByteArray handshakeIn;
    std::optional<SocketFailure> failure;
    QByteArray answer;

    void count(qsizetype n)
    {
        received += n;
        if (!accepted && received > MaxBeforeAcceptance)
            throw broken("the server sends more than the beginning of a login holds");
    }

    // Set-up reads: from TLS once it runs, else from the socket; never more than asked for, so no
    // byte of what follows is taken early.
    qsizetype readSome(char *data, qsizetype size)
    {
        if (!tls) {
            const qsizetype n = socket.receiveSome(data, size);
            count(n);
            return n;
        }
        for (;;) {
            const ssize_t n = gnutls_record_recv(session, data, size_t(size));
            if (n > 0)
                return n;
            if (n == GNUTLS_E_AGAIN || n == GNUTLS_E_INTERRUPTED)
                continue;
            if (failure)
                throw *failure;
            throw broken("the server closed the connection");
        }
    }

    QByteArray readExactly(qsizetype size)
    {
        QByteArray bytes(size, Qt::Uninitialized);
        for (qsizetype at = 0; at < size;)
            at += readSome(bytes.data() + at, size - at);
        return bytes;
    }

    // One TDS message of the given packet type (either of two), at most cap bytes of payload.
    QByteArray readMessage(qsizetype cap, quint8 type, quint8 otherType)
    {
        QByteArray payload;
        for (;;) {
            const QByteArray header = readExactly(prelogin::PacketHeaderSize);
            const quint8 packetType = quint8(header[0]);
            const qsizetype length = (uchar(header[2]) << 8) | uchar(header[3]);
            if ((packetType != type && packetType != otherType) || length < prelogin::PacketHeaderSize)
                throw broken("the server's answer is not TDS");
            if (payload.size() + length - prelogin::PacketHeaderSize > cap)
                throw broken("the server's answer is larger than any such answer");
            payload += readExactly(length - prelogin::PacketHeaderSize);
            if (header[1] & 0x01) // end of message
                return payload;
        }
    }

    void writeAll(const QByteArray &bytes)
    {
        if (!tls) {
            socket.send(bytes);
            return;
        }
        for (qsizetype at = 0; at < bytes.size();) {
            const ssize_t n = gnutls_record_send(session, bytes.constData() + at,
                                                 size_t(std::min(MaxRecord, bytes.size() - at)));
            if (n == GNUTLS_E_AGAIN || n == GNUTLS_E_INTERRUPTED)
                continue;
            if (n < 0) {
                if (failure)
                    throw *failure;
                throw broken("the server closed the connection");
            }
            at += n;
        }
    }

    void flushHandshake()
    {
        if (handshakeOut.isEmpty())
            return;
        socket.send(prelogin::packets(prelogin::PreLoginPacket, handshakeOut, packetId));
        handshakeOut.clear();
    }

    static ssize_t push(gnutls_transport_ptr_t self, const void *data, size_t size)
    {
        auto *p = static_cast<Private *>(self);
        try {
            switch (p->stage) {
            case Stage::Packets:
                p->handshakeOut.append(static_cast<const char *>(data), qsizetype(size));
                return ssize_t(size);
            case Stage::Waiting:
                p->socket.send(QByteArray::fromRawData(static_cast<const char *>(data), qsizetype(size)));
                return ssize_t(size);
            case Stage::Relaying:
                break;
            }
        } catch (const SocketFailure &failure) {
            p->failure = failure;
            gnutls_transport_set_errno(p->session, EIO);
            return -1;
        }
        const ssize_t n = ::send(p->socket.descriptor(), data, size, MSG_NOSIGNAL);
        if (n < 0)
            gnutls_transport_set_errno(p->session, errno);
        return n;
    }

    static ssize_t pull(gnutls_transport_ptr_t self, void *data, size_t size)
    {
        auto *p = static_cast<Private *>(self);
        try {
            switch (p->stage) {
            case Stage::Packets: {
                p->flushHandshake();
                while (p->handshakeIn.isEmpty())
                    p->handshakeIn =
                        p->readMessage(MaxHandshakeMessage, prelogin::PreLoginPacket, prelogin::ReplyPacket);
                const qsizetype n = std::min(qsizetype(size), p->handshakeIn.size());
                std::memcpy(data, p->handshakeIn.constData(), size_t(n));
                p->handshakeIn.remove(0, n);
                return n;
            }
            case Stage::Waiting: {
                const qsizetype n = p->socket.receiveSome(static_cast<char *>(data), qsizetype(size));
                p->count(n);
                return n;
            }
            case Stage::Relaying:
                break;
            }
        } catch (const SocketFailure &failure) {
            p->failure = failure;
            gnutls_transport_set_errno(p->session, EIO);
            return -1;
        }
        const ssize_t n = ::recv(p->socket.descriptor(), data, size, 0);
        if (n < 0)
            gnutls_transport_set_errno(p->session, errno);
        return n;
    }

    static int pullTimeout(gnutls_transport_ptr_t self, unsigned int milliseconds)
    {
        auto *p = static_cast<Private *>(self);
        if (p->stage != Stage::Relaying)
            return 1; // the waiting reads end at the deadline themselves
        pollfd descriptor{p->socket.descriptor(), POLLIN, 0};
        return ::poll(&descriptor, 1, milliseconds == GNUTLS_INDEFINITE_TIMEOUT ? -1 : int(milliseconds));
    }

    void handshake(bool strict)
    {
        if (gnutls_certificate_allocate_credentials(&credentials) < 0 ||
            gnutls_init(&session, GNUTLS_CLIENT) < 0 ||
            gnutls_priority_set_direct(session, Priorities, nullptr) < 0 ||
            gnutls_credentials_set(session, GNUTLS_CRD_CERTIFICATE, credentials) < 0)
            throw broken("cannot set up TLS");
        // A name, not an address: TLS carries no addresses as server names.
        if (!isIpAddress(target.host)) {
            const QByteArray name = target.host.toUtf8();
            gnutls_server_name_set(session, GNUTLS_NAME_DNS, name.constData(), size_t(name.size()));
        }
        if (strict) {
            const gnutls_datum_t protocol{
                reinterpret_cast<unsigned char *>(const_cast<char *>(StrictProtocol)),
                unsigned(std::strlen(StrictProtocol))};
            gnutls_alpn_set_protocols(session, &protocol, 1, 0);
        }
        gnutls_transport_set_ptr(session, this);
        gnutls_transport_set_push_function(session, &push);
        gnutls_transport_set_pull_function(session, &pull);
        gnutls_transport_set_pull_timeout_function(session, &pullTimeout);
        gnutls_handshake_set_timeout(session, 0); // the socket's deadline bounds every wait

        int rc;
        do {
            rc = gnutls_handshake(session);
        } while (rc < 0 && !gnutls_error_is_fatal(rc));
        if (failure)
            throw *failure;
        if (rc < 0)
            throw broken("the TLS handshake failed");
        if (stage == Stage::Packets) {
            // With TLS 1.3 the client's last flight is still to go, in a packet like the others.
            flushHandshake();
            if (!handshakeIn.isEmpty())
                throw broken("the server's TLS handshake does not end where it should");
        }
        if (strict) {
            gnutls_datum_t selected{};
            if (gnutls_alpn_get_selected_protocol(session, &selected) == 0 &&
                QByteArray(reinterpret_cast<const char *>(selected.data), int(selected.size)) !=
                    StrictProtocol)
                throw broken("the server chose another protocol than TDS 8.0");
        }
        tls = true;
    }

    void checkCertificate(const LinkSecurity &security)
    {
        if (security.mode != EncryptionMode::RequiredVerified)
            return;
        unsigned int count = 0;
        const gnutls_datum_t *peers = gnutls_certificate_get_peers(session, &count);
        QList<QByteArray> chain;
        for (unsigned int i = 0; peers && i < count; ++i)
            chain.append(QByteArray(reinterpret_cast<const char *>(peers[i].data), qsizetype(peers[i].size)));
        const ServerCertificate certificate = checkServerCertificate(chain, target.host, security.tls.caFile);
        if (!certificate.problems)
            return;
        // One the user trusts by its fingerprint passes, unless it is outside its validity period.
        const QString &trustedFingerprint = security.tls.trustedFingerprint;
        const bool trusted = sameFingerprint(certificate.fingerprint, trustedFingerprint);
        const CertificateError refusal(target.display, certificate,
                                       !trusted && !trustedFingerprint.isEmpty());
        if (!trusted || !refusal.trustable())
            throw refusal;
    }

    [[noreturn]] void refuse(const QString &message)
    {
        throw ConnectionError(message.arg(target.display), QStringLiteral("08001"));
    }

    void startTds7(const LinkSecurity &security)
    {
        const bool requested = security.mode == EncryptionMode::Requested;
        socket.send(prelogin::packets(
            prelogin::PreLoginPacket,
            prelogin::request(requested ? prelogin::EncryptOff : prelogin::EncryptOn, target.instance),
            packetId));
        answer = readMessage(prelogin::LoginPacketSize, prelogin::ReplyPacket, prelogin::ReplyPacket);
        const std::optional<quint8> encryption = prelogin::encryptionOf(answer);
        if (!encryption)
            throw broken("the server's answer is not a PRELOGIN answer");
        switch (*encryption) {
        case prelogin::EncryptNotSupported:
            if (requested) {
                accepted = true;
                return;
            }
            throw ConnectionError(
                app::Translate(
                    QStringLiteral("Сервер %1 не поддерживает шифрование, а вход без него запрещён."))
                        .arg(target.display) +
                    QLatin1Char('\n') +
                    app::Translate(QStringLiteral("Для серверов без TLS задайте в Morvex.ini %1."))
                        .arg(QStringLiteral("[Security] Encryption=optional")),
                QStringLiteral("08001"));
        case prelogin::EncryptOff:
            if (requested) {
                loginOnly = true;
                break;
            }
            // clang-format off
            refuse(app::Translate(QStringLiteral("Ответ сервера %1 подделан: на просьбу шифровать весь сеанс сервер отвечает согласием или требованием, но не отказом. Кто-то между вами и сервером хочет читать сеанс после входа. Вход отменён, пароль не отправлен.")));
            // clang-format on
        case prelogin::EncryptOn:
        case prelogin::EncryptRequired:
            break;
        default:
            throw broken("the server's answer names no known encryption");
        }
        stage = Stage::Packets;
        handshake(false);
        stage = Stage::Waiting;
        checkCertificate(security);
        accepted = true;
    }

    void startStrict(const LinkSecurity &security)
    {
        handshake(true);
        checkCertificate(security);
        accepted = true;
        // The session is TLS already: PRELOGIN asks for no second encryption inside it, and
        // whatever the server answers to that changes nothing.
        writeAll(prelogin::packets(prelogin::PreLoginPacket,
                                   prelogin::request(prelogin::EncryptNotSupported, target.instance),
                                   packetId));
        answer = readMessage(prelogin::LoginPacketSize, prelogin::ReplyPacket, prelogin::ReplyPacket);
        if (!prelogin::encryptionOf(answer))
            throw broken("the server's answer is not a PRELOGIN answer");
    }
};

ServerLink::ServerLink(std::unique_ptr<Private> p) : d(std::move(p)) {}

ServerLink::~ServerLink() = default;

std::unique_ptr<ServerLink> ServerLink::open(const LinkTarget &target, const LinkSecurity &security,
                                             QDeadlineTimer deadline)
{
    auto p = std::make_unique<Private>(target, deadline);
    if (security.strict && security.mode != EncryptionMode::Requested)
        p->startStrict(security);
    else
        p->startTds7(security);
    p->stage = Private::Stage::Relaying;
    return std::unique_ptr<ServerLink>(new ServerLink(std::move(p)));
}

QByteArray ServerLink::preloginAnswer() const
{
    return d->answer;
}

bool ServerLink::loginOnlyTls() const
{
    return d->loginOnly;
}

void ServerLink::endLoginTls()
{
    d->tls = false;
}

bool ServerLink::encrypted() const
{
    return d->tls;
}

int ServerLink::descriptor() const
{
    return d->socket.descriptor();
}

qsizetype ServerLink::send(const char *data, qsizetype size)
{
    if (!d->tls) {
        const ssize_t n = ::send(d->socket.descriptor(), data, size_t(size), MSG_NOSIGNAL);
        if (n >= 0)
            return n;
        if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)
            return 0;
        throw broken("the server closed the connection");
    }
    const ssize_t n = d->sendPending
                          ? gnutls_record_send(d->session, nullptr, 0)
                          : gnutls_record_send(d->session, data, size_t(std::min(size, MaxRecord)));
    if (n == GNUTLS_E_AGAIN || n == GNUTLS_E_INTERRUPTED) {
        d->sendPending = true;
        return 0;
    }
    d->sendPending = false;
    if (n < 0)
        throw broken("the server closed the connection");
    return n;
}

qsizetype ServerLink::receive(char *data, qsizetype size)
{
    if (!d->tls) {
        const ssize_t n = ::recv(d->socket.descriptor(), data, size_t(size), 0);
        if (n > 0)
            return n;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
            return 0;
        throw broken("the server closed the connection");
    }
    const ssize_t n = gnutls_record_recv(d->session, data, size_t(size));
    if (n > 0)
        return n;
    if (n == GNUTLS_E_AGAIN || n == GNUTLS_E_INTERRUPTED || n == GNUTLS_E_REHANDSHAKE ||
        n == GNUTLS_E_WARNING_ALERT_RECEIVED)
        return 0;
    throw broken("the server closed the connection");
}

bool ServerLink::hasPending() const
{
    return d->tls && gnutls_record_check_pending(d->session) > 0;
}

void ServerLink::sendAll(const QByteArray &bytes, QDeadlineTimer deadline)
{
    for (qsizetype at = 0; at < bytes.size();) {
        const qsizetype n = send(bytes.constData() + at, bytes.size() - at);
        at += n;
        if (n > 0)
            continue;
        pollfd descriptor{d->socket.descriptor(), POLLOUT, 0};
        const int wait = deadline.isForever() ? -1 : int(qMax<qint64>(0, deadline.remainingTime()));
        if (::poll(&descriptor, 1, wait) == 0)
            throw SocketFailure(SocketFailure::Kind::TimedOut, "the server did not take the login in time");
    }
}

void ServerLink::sayGoodbye()
{
    if (!d->tls || d->saidGoodbye)
        return;
    d->saidGoodbye = true;
    gnutls_bye(d->session, GNUTLS_SHUT_WR);
}

void ServerLink::shutDown()
{
    ::shutdown(d->socket.descriptor(), SHUT_RDWR);
}

} // namespace db
