#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

namespace testsupport {

// A man in the middle on loopback, for tests of what someone between the program and the server
// gets to see. It listens on 127.0.0.1 (an ephemeral port), passes each connection on to the
// server's port and records every byte that passes, both ways.
//
// With downgrade on it does what an attacker does to read the session after the login: it
// rewrites the ENCRYPTION option of the client's PRELOGIN from ENCRYPT_ON to ENCRYPT_OFF and
// relays the server's answer as it is. A server with a certificate then answers ENCRYPT_OFF and
// encrypts the login alone, so the TLS handshake stays end to end (the certificate passes any
// check, the password stays hidden) and every statement and result after the login is in clear.
// A client that begins with TLS (TDS 8.0) leaves it nothing to rewrite.
class InterceptingProxy
{
public:
    InterceptingProxy(quint16 serverPort, bool downgrade);
    ~InterceptingProxy();
    InterceptingProxy(const InterceptingProxy &) = delete;
    InterceptingProxy &operator=(const InterceptingProxy &) = delete;

    quint16 port() const;
    // PRELOGIN messages rewritten from ENCRYPT_ON to ENCRYPT_OFF.
    int rewrites() const;
    // Everything that passed, both ways, in the order it passed.
    QByteArray recorded() const;
    // Whether the text passed readable: as TDS carries SQL text and Unicode values (UTF-16LE), or
    // as UTF-8 (varchar values, the ASCII part of any text).
    bool sawInClear(const QString &text) const;

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace testsupport
