#include "support/TestCertificates.h"

#include <QCryptographicHash>
#include <QFile>
#include <QRandomGenerator>

#include <ctime>
#include <gnutls/gnutls.h>
#include <gnutls/x509.h>
#include <memory>
#include <stdexcept>
#include <string>

namespace testsupport {

namespace {

void check(int rc, const char *what)
{
    if (rc < 0)
        throw std::runtime_error(std::string("test certificates: ") + what + ": " + gnutls_strerror(rc));
}

struct KeyDeleter
{
    void operator()(gnutls_x509_privkey_t key) const { gnutls_x509_privkey_deinit(key); }
};
struct CertificateDeleter
{
    void operator()(gnutls_x509_crt_t certificate) const { gnutls_x509_crt_deinit(certificate); }
};
using Key = std::unique_ptr<std::remove_pointer_t<gnutls_x509_privkey_t>, KeyDeleter>;
using Certificate = std::unique_ptr<std::remove_pointer_t<gnutls_x509_crt_t>, CertificateDeleter>;

QByteArray takeDatum(gnutls_datum_t datum)
{
    QByteArray bytes(reinterpret_cast<const char *>(datum.data), qsizetype(datum.size));
    gnutls_free(datum.data);
    return bytes;
}

// P-256 keys: quick to make, and accepted by every TLS stack involved.
Key newKey()
{
    gnutls_x509_privkey_t key = nullptr;
    check(gnutls_x509_privkey_init(&key), "key");
    Key owned(key);
    check(gnutls_x509_privkey_generate(key, GNUTLS_PK_ECDSA, GNUTLS_CURVE_TO_BITS(GNUTLS_ECC_CURVE_SECP256R1),
                                       0),
          "key generation");
    return owned;
}

struct Request
{
    QByteArray commonName;
    QList<QByteArray> dnsNames;
    bool loopbackAddress = false;
    bool authority = false;
    time_t notBefore = 0;
    time_t notAfter = 0;
};

struct Issued
{
    Key key;
    Certificate certificate;
    TlsIdentity identity;
};

// Issues a certificate; without an issuer it is signed by its own key.
Issued issue(const Request &request, const Issued *issuer)
{
    Issued out;
    out.key = newKey();
    gnutls_x509_crt_t raw = nullptr;
    check(gnutls_x509_crt_init(&raw), "certificate");
    out.certificate.reset(raw);
    gnutls_x509_crt_t crt = out.certificate.get();
    check(gnutls_x509_crt_set_version(crt, 3), "version");
    const quint64 serial = QRandomGenerator::global()->generate64() >> 1;
    check(gnutls_x509_crt_set_serial(crt, &serial, sizeof serial), "serial");
    check(gnutls_x509_crt_set_activation_time(crt, request.notBefore), "activation");
    check(gnutls_x509_crt_set_expiration_time(crt, request.notAfter), "expiration");
    check(gnutls_x509_crt_set_dn_by_oid(crt, GNUTLS_OID_X520_COMMON_NAME, 0, request.commonName.constData(),
                                        unsigned(request.commonName.size())),
          "subject");
    check(gnutls_x509_crt_set_key(crt, out.key.get()), "public key");
    for (const QByteArray &name : request.dnsNames)
        check(gnutls_x509_crt_set_subject_alt_name(crt, GNUTLS_SAN_DNSNAME, name.constData(),
                                                   unsigned(name.size()), GNUTLS_FSAN_APPEND),
              "DNS name");
    if (request.loopbackAddress) {
        const unsigned char loopback[4] = {127, 0, 0, 1};
        check(
            gnutls_x509_crt_set_subject_alt_name(crt, GNUTLS_SAN_IPADDRESS, loopback, 4, GNUTLS_FSAN_APPEND),
            "IP address");
    }
    check(gnutls_x509_crt_set_basic_constraints(crt, request.authority ? 1 : 0, -1), "basic constraints");
    check(gnutls_x509_crt_set_key_usage(crt, request.authority
                                                 ? GNUTLS_KEY_KEY_CERT_SIGN | GNUTLS_KEY_CRL_SIGN
                                                 : GNUTLS_KEY_DIGITAL_SIGNATURE),
          "key usage");
    if (!request.authority)
        check(gnutls_x509_crt_set_key_purpose_oid(crt, GNUTLS_KP_TLS_WWW_SERVER, 0), "key purpose");
    unsigned char keyId[64];
    size_t keyIdSize = sizeof keyId;
    check(gnutls_x509_crt_get_key_id(crt, 0, keyId, &keyIdSize), "key id");
    check(gnutls_x509_crt_set_subject_key_id(crt, keyId, keyIdSize), "subject key id");
    if (issuer) {
        unsigned char issuerId[64];
        size_t issuerIdSize = sizeof issuerId;
        check(gnutls_x509_crt_get_subject_key_id(issuer->certificate.get(), issuerId, &issuerIdSize, nullptr),
              "issuer key id");
        check(gnutls_x509_crt_set_authority_key_id(crt, issuerId, issuerIdSize), "authority key id");
        check(gnutls_x509_crt_sign2(crt, issuer->certificate.get(), issuer->key.get(), GNUTLS_DIG_SHA256, 0),
              "signature");
    } else {
        check(gnutls_x509_crt_sign2(crt, crt, out.key.get(), GNUTLS_DIG_SHA256, 0), "signature");
    }
    gnutls_datum_t pem{};
    check(gnutls_x509_crt_export2(crt, GNUTLS_X509_FMT_PEM, &pem), "certificate export");
    out.identity.certificatePem = takeDatum(pem);
    check(gnutls_x509_privkey_export2(out.key.get(), GNUTLS_X509_FMT_PEM, &pem), "key export");
    out.identity.keyPem = takeDatum(pem);
    return out;
}

constexpr time_t kDay = 24 * 60 * 60;

Request serverRequest(const char *commonName)
{
    const time_t now = ::time(nullptr);
    Request request;
    request.commonName = commonName;
    request.loopbackAddress = true;
    request.dnsNames = {QByteArrayLiteral("localhost")};
    request.notBefore = now - kDay;
    request.notAfter = now + 30 * kDay;
    return request;
}

} // namespace

QString TlsIdentity::sha256() const
{
    // The DER form is the base64 text between the PEM armour lines.
    const QList<QByteArray> lines = certificatePem.split('\n');
    QByteArray base64;
    for (const QByteArray &line : lines) {
        if (!line.startsWith("-----"))
            base64 += line.trimmed();
        else if (line.startsWith("-----END"))
            break;
    }
    const QByteArray digest =
        QCryptographicHash::hash(QByteArray::fromBase64(base64), QCryptographicHash::Sha256)
            .toHex()
            .toUpper();
    QStringList pairs;
    for (qsizetype i = 0; i < digest.size(); i += 2)
        pairs.append(QString::fromLatin1(digest.mid(i, 2)));
    return pairs.join(QLatin1Char(':'));
}

TestCertificates::TestCertificates()
{
    const time_t now = ::time(nullptr);
    Request authority;
    authority.commonName = "Morvex Test Authority";
    authority.authority = true;
    authority.notBefore = now - kDay;
    authority.notAfter = now + 365 * kDay;
    const Issued ca = issue(authority, nullptr);
    m_authority = ca.identity;

    m_valid = issue(serverRequest("127.0.0.1"), &ca).identity;
    m_selfSigned = issue(serverRequest("SSL_Self_Signed_Fallback"), nullptr).identity;

    Request other = serverRequest("db.other.example");
    other.loopbackAddress = false;
    other.dnsNames = {QByteArrayLiteral("db.other.example")};
    m_wrongName = issue(other, &ca).identity;

    Request old = serverRequest("127.0.0.1");
    old.notBefore = now - 30 * kDay;
    old.notAfter = now - 3 * kDay;
    m_expired = issue(old, &ca).identity;

    QFile file(authorityFile());
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(m_authority.certificatePem) != m_authority.certificatePem.size())
        throw std::runtime_error("test certificates: cannot write the authority file");
}

TlsIdentity TestCertificates::anotherSelfSigned() const
{
    return issue(serverRequest("SSL_Self_Signed_Fallback"), nullptr).identity;
}

} // namespace testsupport
