#include "db/CertificateError.h"

#include "app/Translation.h"

#include <QStringList>

namespace db {

namespace {

bool outsideValidity(CertificateProblems problems)
{
    return problems & (CertificateProblem::Expired | CertificateProblem::NotYetValid);
}

QString describe(const QString &server, const ServerCertificate &certificate, bool changed)
{
    using app::Translate;
    // clang-format off
    const QString trust = QStringLiteral("Если сертификат ваш, отметьте «Доверять сертификату этого сервера» и войдите снова.");
    // clang-format on
    const QList<QPair<CertificateProblem, QString>> reasons = {
        {CertificateProblem::UnknownAuthority, QStringLiteral("выдан неизвестным центром сертификации")},
        {CertificateProblem::NameMismatch, QStringLiteral("выдан для другого имени сервера")},
        {CertificateProblem::Expired, QStringLiteral("срок действия истёк")},
        {CertificateProblem::NotYetValid, QStringLiteral("срок действия ещё не начался")},
        {CertificateProblem::Other, QStringLiteral("недействителен (отозван или ненадёжно подписан)")},
    };
    QStringList lines;
    lines << (changed
                  ? Translate(QStringLiteral("Сертификат сервера %1 сменился, и новый не проходит проверку:"))
                  : Translate(QStringLiteral("Сертификат сервера %1 не проходит проверку:")))
                 .arg(server);
    for (const auto &[problem, text] : reasons) {
        if (certificate.problems & problem)
            lines << QStringLiteral("- ") + Translate(text);
    }
    lines << Translate(QStringLiteral("Отпечаток SHA-256: %1")).arg(certificate.fingerprint);
    lines << (outsideValidity(certificate.problems)
                  ? Translate(QStringLiteral("Сертификату вне срока действия доверять нельзя."))
                  : Translate(trust));
    return lines.join(QLatin1Char('\n'));
}

} // namespace

CertificateError::CertificateError(const QString &server, const ServerCertificate &certificate, bool changed)
    : ConnectionError(describe(server, certificate, changed), QStringLiteral("08001")),
      m_fingerprint(certificate.fingerprint), m_problems(certificate.problems), m_changed(changed)
{
}

bool CertificateError::trustable() const
{
    return !outsideValidity(m_problems);
}

} // namespace db
