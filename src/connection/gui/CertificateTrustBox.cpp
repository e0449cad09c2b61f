#include "connection/gui/CertificateTrustBox.h"

#include "app/SecuritySettings.h"
#include "db/CertificateError.h"

namespace connection {

CertificateTrustBox::CertificateTrustBox(QWidget *parent)
    : QCheckBox(QStringLiteral("Доверять сертификату этого сервера"), parent)
{
    hide();
}

void CertificateTrustBox::offer(const QString &server, const db::CertificateError &error)
{
    setChecked(false);
    if (!error.trustable()) {
        m_server.clear();
        m_fingerprint.clear();
        hide();
        return;
    }
    m_server = server.trimmed();
    m_fingerprint = error.fingerprint();
    show();
}

bool CertificateTrustBox::vouchesFor(const QString &server) const
{
    return isChecked() && !m_fingerprint.isEmpty() &&
           m_server.compare(server.trimmed(), Qt::CaseInsensitive) == 0;
}

db::TlsOptions CertificateTrustBox::tlsOptionsFor(const QString &server) const
{
    db::TlsOptions options = app::ReadTlsOptions(server);
    if (vouchesFor(server))
        options.trustedFingerprint = m_fingerprint;
    return options;
}

void CertificateTrustBox::loggedIn(const QString &server)
{
    if (vouchesFor(server))
        app::TrustCertificate(server, m_fingerprint);
    m_server.clear();
    m_fingerprint.clear();
    setChecked(false);
    hide();
}

} // namespace connection
