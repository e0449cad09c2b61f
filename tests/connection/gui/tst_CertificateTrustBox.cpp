#include "app/SecuritySettings.h"
#include "connection/gui/CertificateTrustBox.h"
#include "db/CertificateError.h"
#include "db/ServerCertificate.h"
#include "support/TemporaryProgramFolder.h"

#include <QLabel>
#include <QStyle>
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

    // Once the refusal is closed the box still says which certificate it would trust: the
    // fingerprint under its text, two hex digits a group, eight groups a line.
    void offeredFingerprintIsShownUnderTheBox()
    {
        testsupport::TemporaryProgramFolder folder;
        const QString fingerprint = db::sha256Fingerprint("a certificate");
        CertificateTrustBox box;
        box.offer(u"db1"_s, refusal(fingerprint, CertificateProblem::UnknownAuthority));
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        QLabel *shown = box.fingerprintLabel();
        QVERIFY(shown->isVisible());
        QStringList lines = shown->text().split(u'\n');
        QCOMPARE(lines.takeFirst().trimmed(), u"Отпечаток SHA-256:"_s);
        QCOMPARE(lines.size(), 4);
        for (const QString &line : lines)
            QVERIFY2(QRegularExpression(u"^([0-9A-F]{2}:){7}[0-9A-F]{2}$"_s).match(line).hasMatch(),
                     qPrintable(line));
        QCOMPARE(lines.join(u':'), fingerprint);

        // Under the box's own line, within the box, and wide enough to be read whole.
        QVERIFY(box.rect().contains(shown->geometry()));
        QVERIFY(shown->geometry().top() >= box.style()->pixelMetric(QStyle::PM_IndicatorHeight));
        QVERIFY(shown->width() >= shown->sizeHint().width());
        QVERIFY(box.height() >= shown->geometry().bottom());
        // The box toggles from its own line only.
        QTest::mouseClick(shown, Qt::LeftButton, {}, shown->rect().center());
        QVERIFY(!box.isChecked());
        QTest::mouseClick(&box, Qt::LeftButton, {}, QPoint(5, shown->geometry().top() / 2));
        QVERIFY(box.isChecked());

        // Nothing trusted, nothing shown.
        box.loggedIn(u"db2"_s);
        QVERIFY(shown->isHidden());
        box.offer(u"db1"_s, refusal(fingerprint, CertificateProblem::Expired));
        QVERIFY(shown->isHidden());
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
