#pragma once

#include "db/TlsOptions.h"

#include <QCheckBox>

namespace db {
class CertificateError;
}

namespace connection {

// "Доверять сертификату этого сервера": the check box a login dialog shows after a server's
// certificate could not be verified. Checked, the next login to that server accepts that one
// certificate (by its SHA-256 fingerprint, shown in the refusal); a login that succeeds with it
// remembers it in Morvex.ini, so that only a change of certificate is asked about again.
// Hidden until offered.
class CertificateTrustBox : public QCheckBox
{
    Q_OBJECT

public:
    explicit CertificateTrustBox(QWidget *parent = nullptr);

    // Shows the box, unchecked, for the refused certificate; hides it when that certificate
    // cannot be trusted (outside its validity period).
    void offer(const QString &server, const db::CertificateError &error);

    // The options to connect to the server with: the settings, and the offered certificate when
    // the box is checked and the server is the one it was offered for.
    db::TlsOptions tlsOptionsFor(const QString &server) const;

    // After a login to the server succeeded: remembers the certificate the box vouched for and
    // hides the box. Throws SettingsError when Morvex.ini cannot be written.
    void loggedIn(const QString &server);

private:
    bool vouchesFor(const QString &server) const;

    QString m_server;
    QString m_fingerprint;
};

} // namespace connection
