#include "db/ServerCertificate.h"

#include "app/Translation.h"
#include "db/DatabaseError.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>
#include <QStringList>

#include <gnutls/gnutls.h>
#include <gnutls/x509.h>
#include <memory>
#include <vector>

namespace db {

namespace {

struct TrustListDeleter
{
    void operator()(gnutls_x509_trust_list_t list) const { gnutls_x509_trust_list_deinit(list, 1); }
};
struct CertificateDeleter
{
    void operator()(gnutls_x509_crt_t certificate) const { gnutls_x509_crt_deinit(certificate); }
};
using TrustList = std::unique_ptr<std::remove_pointer_t<gnutls_x509_trust_list_t>, TrustListDeleter>;
using Certificate = std::unique_ptr<std::remove_pointer_t<gnutls_x509_crt_t>, CertificateDeleter>;

TrustList trustedAuthorities(const QString &caFile)
{
    gnutls_x509_trust_list_t raw = nullptr;
    if (gnutls_x509_trust_list_init(&raw, 0) < 0)
        throw ConnectionError(app::Translate(QStringLiteral("Не удаётся подготовить проверку сертификата")));
    TrustList list(raw);
    if (caFile.isEmpty()) {
        // No system authorities at all (ca-certificates missing) leaves every certificate unknown.
        gnutls_x509_trust_list_add_system_trust(raw, 0, 0);
    } else if (gnutls_x509_trust_list_add_trust_file(raw, QFile::encodeName(caFile).constData(), nullptr,
                                                     GNUTLS_X509_FMT_PEM, 0, 0) <= 0) {
        throw ConnectionError(
            app::Translate(QStringLiteral("Файл центров сертификации %1 не читается или пуст")).arg(caFile));
    }
    return list;
}

Certificate importCertificate(const QByteArray &der)
{
    gnutls_x509_crt_t raw = nullptr;
    if (gnutls_x509_crt_init(&raw) < 0)
        throw ConnectionError(app::Translate(QStringLiteral("Не удаётся подготовить проверку сертификата")));
    Certificate certificate(raw);
    const gnutls_datum_t datum{reinterpret_cast<unsigned char *>(const_cast<char *>(der.constData())),
                               unsigned(der.size())};
    if (gnutls_x509_crt_import(raw, &datum, GNUTLS_X509_FMT_DER) < 0)
        throw ConnectionError(app::Translate(QStringLiteral("Сервер прислал нечитаемый сертификат")));
    return certificate;
}

QString normalizedFingerprint(const QString &fingerprint)
{
    QString hex;
    for (const QChar c : fingerprint) {
        if (c.isLetterOrNumber())
            hex += c.toUpper();
    }
    return hex;
}

} // namespace

QString sha256Fingerprint(const QByteArray &der)
{
    const QByteArray hex = QCryptographicHash::hash(der, QCryptographicHash::Sha256).toHex().toUpper();
    QStringList pairs;
    for (qsizetype i = 0; i < hex.size(); i += 2)
        pairs.append(QString::fromLatin1(hex.mid(i, 2)));
    return pairs.join(QLatin1Char(':'));
}

bool sameFingerprint(const QString &a, const QString &b)
{
    const QString left = normalizedFingerprint(a);
    return !left.isEmpty() && left == normalizedFingerprint(b);
}

ServerCertificate checkServerCertificate(const QList<QByteArray> &chain, const QString &host,
                                         const QString &caFile)
{
    if (chain.isEmpty())
        throw ConnectionError(app::Translate(QStringLiteral("Сервер не прислал сертификат")));
    const TrustList authorities = trustedAuthorities(caFile);
    std::vector<Certificate> owned;
    std::vector<gnutls_x509_crt_t> certificates;
    for (const QByteArray &der : chain) {
        owned.push_back(importCertificate(der));
        certificates.push_back(owned.back().get());
    }
    const gnutls_x509_crt_t own = certificates.front();

    ServerCertificate result;
    result.fingerprint = sha256Fingerprint(chain.front());
    gnutls_datum_t pem{};
    if (gnutls_x509_crt_export2(own, GNUTLS_X509_FMT_PEM, &pem) < 0)
        throw ConnectionError(app::Translate(QStringLiteral("Сервер прислал нечитаемый сертификат")));
    result.pem = QByteArray(reinterpret_cast<const char *>(pem.data), qsizetype(pem.size));
    gnutls_free(pem.data);

    unsigned int status = 0;
    if (gnutls_x509_trust_list_verify_crt2(authorities.get(), certificates.data(),
                                           unsigned(certificates.size()), nullptr, 0, 0, &status,
                                           nullptr) < 0)
        status = GNUTLS_CERT_INVALID;
    constexpr unsigned int authority = GNUTLS_CERT_SIGNER_NOT_FOUND | GNUTLS_CERT_SIGNER_NOT_CA;
    constexpr unsigned int known =
        GNUTLS_CERT_INVALID | authority | GNUTLS_CERT_EXPIRED | GNUTLS_CERT_NOT_ACTIVATED;
    if (status & authority)
        result.problems |= CertificateProblem::UnknownAuthority;
    if (status & ~known)
        result.problems |= CertificateProblem::Other;
    // The validity of the server's own certificate is read from it: the chain check stops at the
    // first fault and leaves the dates of an untrusted certificate unchecked.
    const time_t now = QDateTime::currentSecsSinceEpoch();
    if ((status & GNUTLS_CERT_EXPIRED) || gnutls_x509_crt_get_expiration_time(own) < now)
        result.problems |= CertificateProblem::Expired;
    if ((status & GNUTLS_CERT_NOT_ACTIVATED) || gnutls_x509_crt_get_activation_time(own) > now)
        result.problems |= CertificateProblem::NotYetValid;
    if (status == GNUTLS_CERT_INVALID)
        result.problems |= CertificateProblem::Other;
    if (!gnutls_x509_crt_check_hostname(own, host.toUtf8().constData()))
        result.problems |= CertificateProblem::NameMismatch;
    return result;
}

} // namespace db
