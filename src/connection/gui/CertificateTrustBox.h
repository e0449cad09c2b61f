#pragma once

#include "db/TlsOptions.h"

#include <QCheckBox>

class QLabel;

namespace db {
class CertificateError;
}

namespace connection {

// "Доверять сертификату этого сервера": the check box a login dialog shows after a server's
// certificate could not be verified. Checked, the next login to that server accepts that one
// certificate (by its SHA-256 fingerprint, shown under the box's text, so that the user can compare
// it once the refusal is closed); a login that succeeds with it remembers it in Morvex.ini, so that
// only a change of certificate is asked about again. Hidden until offered.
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

    // The text under the box: the offered fingerprint in groups of two hex digits, eight a line.
    QLabel *fingerprintLabel() const { return m_fingerprintLabel; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool hitButton(const QPoint &pos) const override;
    void resizeEvent(QResizeEvent *event) override;

private:
    bool vouchesFor(const QString &server) const;
    void showFingerprint(const QString &fingerprint);
    // The box and its text, on the first line; the fingerprint lies under it.
    QRect boxLine() const;
    int fingerprintIndent() const;

    QString m_server;
    QString m_fingerprint;
    QLabel *m_fingerprintLabel;
};

} // namespace connection
