#pragma once

#include "db/DatabaseError.h"
#include "db/ServerCertificate.h"

namespace db {

// The server's certificate could not be verified, so the connection was not made and nothing of
// the login (the password least of all) was sent. The message, translated, names the reasons and
// the certificate's SHA-256 fingerprint, by which the user may choose to trust it.
class CertificateError : public ConnectionError
{
public:
    // changed: the user trusted another certificate for this server before.
    CertificateError(const QString &server, const ServerCertificate &certificate, bool changed);

    QString className() const override { return QStringLiteral("CertificateError"); }
    [[noreturn]] void raise() const override { throw *this; }

    QString fingerprint() const { return m_fingerprint; }
    CertificateProblems problems() const { return m_problems; }
    bool changed() const { return m_changed; }
    // Whether trusting the certificate by its fingerprint lets the connection be made. Not for a
    // certificate outside its validity period: the driver refuses that whatever it trusts.
    bool trustable() const;

private:
    QString m_fingerprint;
    CertificateProblems m_problems;
    bool m_changed = false;
};

} // namespace db
