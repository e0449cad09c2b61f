#include "connection/gui/CertificateTrustBox.h"

#include "app/SecuritySettings.h"
#include "app/Translation.h"
#include "db/CertificateError.h"

#include <QFontDatabase>
#include <QLabel>
#include <QStyleOptionButton>
#include <QStylePainter>

#include <algorithm>

namespace connection {

namespace {

// "AB:CD:…" as lines of eight bytes, each byte two upper-case hex digits: 32 bytes of SHA-256 in
// four short lines that fit the narrow login dialog and read off group by group.
QString groupedFingerprint(const QString &fingerprint)
{
    QString digits;
    for (const QChar c : fingerprint) {
        if (c.isDigit() || (c.toLower() >= QLatin1Char('a') && c.toLower() <= QLatin1Char('f')))
            digits.append(c.toUpper());
    }
    QStringList lines;
    constexpr int bytesPerLine = 8;
    for (qsizetype start = 0; start < digits.size(); start += 2 * bytesPerLine) {
        QStringList bytes;
        for (qsizetype at = start; at < std::min(digits.size(), start + 2 * bytesPerLine); at += 2)
            bytes.append(digits.mid(at, 2));
        lines.append(bytes.join(QLatin1Char(':')));
    }
    return lines.join(QLatin1Char('\n'));
}

} // namespace

CertificateTrustBox::CertificateTrustBox(QWidget *parent)
    : QCheckBox(QStringLiteral("Доверять сертификату этого сервера"), parent),
      m_fingerprintLabel(new QLabel(this))
{
    // No object name: the label's text is data, not a designed caption to translate anew.
    m_fingerprintLabel->setTextFormat(Qt::PlainText);
    m_fingerprintLabel->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    // The user may copy it to compare with what the server's administrator gives.
    m_fingerprintLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_fingerprintLabel->hide();
    hide();
}

void CertificateTrustBox::offer(const QString &server, const db::CertificateError &error)
{
    setChecked(false);
    if (!error.trustable()) {
        m_server.clear();
        m_fingerprint.clear();
        showFingerprint(QString());
        hide();
        return;
    }
    m_server = server.trimmed();
    m_fingerprint = error.fingerprint();
    showFingerprint(m_fingerprint);
    show();
}

void CertificateTrustBox::showFingerprint(const QString &fingerprint)
{
    if (fingerprint.isEmpty()) {
        m_fingerprintLabel->clear();
        m_fingerprintLabel->hide();
    } else {
        m_fingerprintLabel->setText(app::Translate(QStringLiteral("Отпечаток SHA-256: %1"))
                                        .arg(QLatin1Char('\n') + groupedFingerprint(fingerprint)));
        m_fingerprintLabel->show();
    }
    updateGeometry();
    resizeEvent(nullptr);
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
    showFingerprint(QString());
    setChecked(false);
    hide();
}

int CertificateTrustBox::fingerprintIndent() const
{
    return style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, this) +
           style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, this);
}

QSize CertificateTrustBox::sizeHint() const
{
    const QSize line = QCheckBox::sizeHint();
    if (m_fingerprintLabel->isHidden())
        return line;
    const QSize text = m_fingerprintLabel->sizeHint();
    return {std::max(line.width(), fingerprintIndent() + text.width()), line.height() + text.height()};
}

QSize CertificateTrustBox::minimumSizeHint() const
{
    return sizeHint();
}

QRect CertificateTrustBox::boxLine() const
{
    return {0, 0, width(), std::min(height(), QCheckBox::sizeHint().height())};
}

void CertificateTrustBox::resizeEvent(QResizeEvent *event)
{
    if (event)
        QCheckBox::resizeEvent(event);
    const int top = boxLine().height();
    const int indent = fingerprintIndent();
    m_fingerprintLabel->setGeometry(indent, top, std::max(0, width() - indent), std::max(0, height() - top));
}

// QCheckBox centres its box and text in the whole widget; they belong on the first line, above
// the fingerprint.
void CertificateTrustBox::paintEvent(QPaintEvent *)
{
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    option.rect = boxLine();
    painter.drawControl(QStyle::CE_CheckBox, option);
}

bool CertificateTrustBox::hitButton(const QPoint &pos) const
{
    QStyleOptionButton option;
    initStyleOption(&option);
    option.rect = boxLine();
    return style()->subElementRect(QStyle::SE_CheckBoxClickRect, &option, this).contains(pos);
}

} // namespace connection
