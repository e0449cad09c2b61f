#pragma once

#include "db/TlsOptions.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QString>

#include <memory>

namespace db {

// Where the channel connects: the port known (a named instance's was asked of its browser).
struct LinkTarget
{
    QString host;
    int port = 1433;
    QString instance; // goes into PRELOGIN (INSTOPT)
    QString display;  // the server as messages name it: host, host:port or host\instance
};

// How the channel protects its connection to the server.
struct LinkSecurity
{
    EncryptionMode mode = EncryptionMode::RequiredVerified;
    // TDS 8.0: TLS before anything else, PRELOGIN and all after it inside. Ignored for Requested.
    bool strict = false;
    TlsOptions tls;
};

// The program's own TCP connection to a SQL Server, through which the driver's session travels.
// open() sets it up the way a login begins and checks the server on this very connection before
// anything of the login is sent:
// - TDS 7: PRELOGIN asking for encryption (ENCRYPT_ON; ENCRYPT_OFF, "TLS offered", only for
//   Requested), then the TLS handshake carried in PRELOGIN packets, then TLS straight over TCP.
//   A server that answers ENCRYPT_ON with ENCRYPT_OFF does not exist: the protocol lets it answer
//   ON or REQ, never OFF, so that answer was rewritten on the way, by someone who wants the
//   session after the login in clear. It is refused as tampering.
// - TDS 8.0 (strict): the TLS handshake first (ALPN "tds/8.0"), then PRELOGIN inside it.
// The certificate is checked as the security asks (system authorities or CAFile, the host name,
// the one certificate the user trusts by its fingerprint); Requested and RequiredUnverified check
// nothing. Everything read before the certificate is accepted has a size cap, so a fake server
// cannot make the program allocate without bound.
//
// After open() the link belongs to one thread (the relay's), which uses the non-blocking calls;
// shutDown() may be called from any thread.
class ServerLink
{
public:
    // The host is what the certificate must name and what TLS sends as the server name (SNI).
    // Throws CertificateError,
    // ConnectionError (a tampered answer, a server without encryption where it is required) and
    // SocketFailure (unreachable, no answer before the deadline, a broken or oversized answer).
    static std::unique_ptr<ServerLink> open(const LinkTarget &target, const LinkSecurity &security,
                                            QDeadlineTimer deadline);
    ~ServerLink();
    ServerLink(const ServerLink &) = delete;
    ServerLink &operator=(const ServerLink &) = delete;

    // The payload of the server's PRELOGIN answer.
    QByteArray preloginAnswer() const;
    // TLS carries the login alone (Requested, a server that only offers TLS): once the LOGIN7 has
    // gone, endLoginTls() turns the link back to plain TCP, as the server does.
    bool loginOnlyTls() const;
    void endLoginTls();
    bool encrypted() const;

    int descriptor() const;
    // Non-blocking. The bytes moved, 0 when the socket would block; throws SocketFailure when the
    // server closed or broke the connection. After send returned 0 for encrypted data, the next
    // call must offer the same bytes again (TLS has taken them into a record already).
    qsizetype send(const char *data, qsizetype size);
    qsizetype receive(char *data, qsizetype size);
    // Decrypted bytes are waiting: receive() gives them without the socket turning readable.
    bool hasPending() const;
    // Sends the bytes in full, waiting for the socket up to the deadline. Throws SocketFailure.
    void sendAll(const QByteArray &bytes, QDeadlineTimer deadline);
    // TLS's closing alert, when the socket takes it at once; for a session that ends normally.
    void sayGoodbye();
    // Both ways, at once: a waiting read or write on the link fails. Thread-safe.
    void shutDown();

private:
    struct Private;
    explicit ServerLink(std::unique_ptr<Private> d);
    std::unique_ptr<Private> d;
};

} // namespace db
