#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

namespace testsupport {

// A server's certificate with its private key, both PEM.
struct TlsIdentity
{
    QByteArray certificatePem;
    QByteArray keyPem;

    // SHA-256 of the certificate's DER form as "AB:CD:…", computed here without the TLS library.
    QString sha256() const;
};

// A certificate authority and the server certificates the tests need, made when the object is
// created (fresh keys each time, nothing kept on disk beyond the object's lifetime):
// - valid: issued by the authority for 127.0.0.1 and localhost, valid now;
// - selfSigned: signed by its own key for 127.0.0.1, as most on-premises servers have;
// - wrongName: issued by the authority, valid now, but for another host only;
// - expired: issued by the authority for 127.0.0.1, validity ended days ago.
class TestCertificates
{
public:
    TestCertificates();

    QByteArray authorityPem() const { return m_authority.certificatePem; }
    // The authority's certificate as a PEM file, for a CAFile setting.
    QString authorityFile() const { return m_dir.filePath(QStringLiteral("authority.pem")); }

    const TlsIdentity &valid() const { return m_valid; }
    const TlsIdentity &selfSigned() const { return m_selfSigned; }
    const TlsIdentity &wrongName() const { return m_wrongName; }
    const TlsIdentity &expired() const { return m_expired; }
    // Another self-signed certificate for 127.0.0.1 with a key of its own: a server whose
    // certificate was replaced.
    TlsIdentity anotherSelfSigned() const;

private:
    QTemporaryDir m_dir;
    TlsIdentity m_authority;
    TlsIdentity m_valid;
    TlsIdentity m_selfSigned;
    TlsIdentity m_wrongName;
    TlsIdentity m_expired;
};

} // namespace testsupport
