#pragma once

#include <QByteArray>
#include <QFlags>
#include <QList>
#include <QString>

namespace db {

// Why a server's certificate cannot be verified.
enum class CertificateProblem {
    UnknownAuthority = 0x01, // issued by no trusted authority (a self-signed certificate)
    NameMismatch = 0x02,     // issued for another host name
    Expired = 0x04,
    NotYetValid = 0x08,
    Other = 0x10, // revoked, a broken signature, an algorithm no longer considered safe…
};
Q_DECLARE_FLAGS(CertificateProblems, CertificateProblem)
Q_DECLARE_OPERATORS_FOR_FLAGS(CertificateProblems)

// The certificate a server presented, as the program checked it.
struct ServerCertificate
{
    QByteArray pem;               // the server's own certificate
    QString fingerprint;          // SHA-256 of its DER form, "AB:CD:…"
    CertificateProblems problems; // none: verified
};

// Checks the chain a server presented (DER, the server's own certificate first) the way the
// FreeTDS driver will check it: against the system's certificate authorities, or those of caFile
// when it is set, and the server's own certificate against the host name (an IP address is
// matched against the certificate's IP addresses). Throws ConnectionError when caFile holds no
// readable certificate or the chain cannot be read.
ServerCertificate checkServerCertificate(const QList<QByteArray> &chain, const QString &host,
                                         const QString &caFile);

QString sha256Fingerprint(const QByteArray &der);
// Fingerprints compare without regard to case, colons or blanks, as users copy them.
bool sameFingerprint(const QString &a, const QString &b);

} // namespace db
