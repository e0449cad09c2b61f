#include "app/SecuritySettings.h"
#include "connection/gui/CertificateTrustBox.h"
#include "db/CertificateError.h"
#include "support/TemporaryProgramFolder.h"

#include <QtTest>

using namespace Qt::StringLiterals;
using connection::CertificateTrustBox;
using db::CertificateProblem;

namespace {

db::CertificateError refusal(const QString &fingerprint, db::CertificateProblems problems)
{
    db::ServerCertificate certificate;
    certificate.fingerprint = fingerprint;
    certificate.problems = problems;
    return db::CertificateError(u"db1"_s, certificate, false);
}

} // namespace

class tst_CertificateTrustBox : public QObject
{
    Q_OBJECT

private slots:
    void checkedBoxTrustsTheRefusedCertificateOfThatServerOnly()
    {
        testsupport::TemporaryProgramFolder folder;
        app::TrustCertificate(u"db1"_s, u"OLD"_s);
        CertificateTrustBox box;
        QVERIFY(box.isHidden());
        box.offer(u"db1 "_s, refusal(u"NEW"_s, CertificateProblem::UnknownAuthority));
        QVERIFY(!box.isHidden());
        QVERIFY(!box.isChecked());
        // unchecked, the settings speak
        QCOMPARE(box.tlsOptionsFor(u"db1"_s).trustedFingerprint, u"OLD"_s);
        box.setChecked(true);
        QCOMPARE(box.tlsOptionsFor(u"DB1"_s).trustedFingerprint, u"NEW"_s);
        QCOMPARE(box.tlsOptionsFor(u"db2"_s).trustedFingerprint, QString());

        // a login to another server remembers nothing
        box.loggedIn(u"db2"_s);
        QCOMPARE(app::ReadTlsOptions(u"db2"_s).trustedFingerprint, QString());
        QVERIFY(box.isHidden());

        box.offer(u"db1"_s, refusal(u"NEW"_s, CertificateProblem::NameMismatch));
        box.setChecked(true);
        box.loggedIn(u"db1"_s);
        QCOMPARE(app::ReadTlsOptions(u"db1"_s).trustedFingerprint, u"NEW"_s);
        QVERIFY(box.isHidden());
        QVERIFY(!box.isChecked());
    }

    void certificateOutsideItsValidityIsNotOffered()
    {
        testsupport::TemporaryProgramFolder folder;
        CertificateTrustBox box;
        box.offer(u"db1"_s, refusal(u"A"_s, CertificateProblem::UnknownAuthority));
        box.setChecked(true);
        box.offer(u"db1"_s, refusal(u"B"_s, CertificateProblem::Expired | CertificateProblem::UnknownAuthority));
        QVERIFY(box.isHidden());
        QCOMPARE(box.tlsOptionsFor(u"db1"_s).trustedFingerprint, QString());
    }
};

QTEST_MAIN(tst_CertificateTrustBox)
#include "tst_CertificateTrustBox.moc"
