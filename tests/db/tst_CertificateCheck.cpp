#include "db/DatabaseError.h"
#include "db/ServerCertificate.h"
#include "db/SqlBrowser.h"
#include "db/TdsPrelogin.h"
#include "support/TestCertificates.h"

#include <QtTest>

using namespace Qt::StringLiterals;
using db::CertificateProblem;
using db::CertificateProblems;
using testsupport::TestCertificates;

Q_DECLARE_METATYPE(CertificateProblems)

namespace {

QByteArray der(const QByteArray &pem)
{
    QByteArray base64;
    for (const QByteArray &line : pem.split('\n')) {
        if (!line.startsWith("-----"))
            base64 += line;
    }
    return QByteArray::fromBase64(base64);
}

const TestCertificates &certificates()
{
    static const TestCertificates made;
    return made;
}

} // namespace

class tst_CertificateCheck : public QObject
{
    Q_OBJECT

private slots:
    // The certificate is checked against the name the user typed: a host name against its DNS
    // names, an address against its IP addresses.
    void hostNames_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<CertificateProblems>("problems");
        QTest::newRow("IP address") << u"127.0.0.1"_s << CertificateProblems();
        QTest::newRow("DNS name, any case") << u"LocalHost"_s << CertificateProblems();
        QTest::newRow("other address")
            << u"127.0.0.2"_s << CertificateProblems(CertificateProblem::NameMismatch);
        QTest::newRow("other name") << u"db1"_s << CertificateProblems(CertificateProblem::NameMismatch);
    }
    void hostNames()
    {
        QFETCH(QString, host);
        QFETCH(CertificateProblems, problems);
        const db::ServerCertificate checked = db::checkServerCertificate(
            {der(certificates().valid().certificatePem)}, host, certificates().authorityFile());
        QCOMPARE(checked.problems, problems);
        QCOMPARE(checked.fingerprint, certificates().valid().sha256());
        QCOMPARE(der(checked.pem), der(certificates().valid().certificatePem));
    }

    void unreadableAuthorityFileIsAnError()
    {
        QTemporaryDir dir;
        QVERIFY_THROWS_EXCEPTION(db::ConnectionError,
                                 db::checkServerCertificate({der(certificates().valid().certificatePem)},
                                                            u"127.0.0.1"_s, dir.filePath(u"missing.pem"_s)));
    }

    void fingerprintsCompareAsUsersWriteThem_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<bool>("same");
        QTest::newRow("case and colons") << u"AB:CD:01"_s << u"abcd01"_s << true;
        QTest::newRow("blanks") << u"AB CD 01"_s << u"AB:CD:01"_s << true;
        QTest::newRow("different") << u"AB:CD:01"_s << u"AB:CD:02"_s << false;
        QTest::newRow("nothing trusted") << QString() << QString() << false;
    }
    void fingerprintsCompareAsUsersWriteThem()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(bool, same);
        QCOMPARE(db::sameFingerprint(a, b), same);
    }

    void preloginAnswer_data()
    {
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<int>("encryption"); // -1: not a PRELOGIN answer
        // VERSION at 11 (6 bytes), ENCRYPTION at 17 (1 byte)
        const QByteArray answer = QByteArray::fromHex("00000b0006"
                                                      "0100110001"
                                                      "ff"
                                                      "100003e80000"
                                                      "03");
        QTest::newRow("required") << answer << 3;
        QTest::newRow("no encryption option") << QByteArray::fromHex("0000060006ff100003e80000") << -1;
        QTest::newRow("truncated option list") << QByteArray::fromHex("010011") << -1;
        QTest::newRow("offset past the end") << QByteArray::fromHex("0100400001ff") << -1;
        QTest::newRow("empty") << QByteArray() << -1;
    }
    void preloginAnswer()
    {
        QFETCH(QByteArray, payload);
        QFETCH(int, encryption);
        const std::optional<quint8> value = db::prelogin::encryptionOf(payload);
        QCOMPARE(value ? int(*value) : -1, encryption);
    }

    void preloginRequestAsksForEncryption()
    {
        const QByteArray request = db::prelogin::request(db::prelogin::EncryptOn, u"SQL2019"_s);
        QCOMPARE(db::prelogin::encryptionOf(request), std::optional<quint8>(db::prelogin::EncryptOn));
        QVERIFY(request.contains(QByteArray("SQL2019\0", 8)));
    }

    void browserAnswer_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("instance");
        QTest::addColumn<int>("port"); // 0: none
        QTest::newRow("one instance")
            << QByteArray(
                   "ServerName;DB1;InstanceName;SQL2019;IsClustered;No;Version;15.0.2000.5;tcp;50123;;")
            << u"sql2019"_s << 50123;
        QTest::newRow("the named one of several")
            << QByteArray("ServerName;DB1;InstanceName;A;IsClustered;No;Version;15.0;tcp;1500;;"
                          "ServerName;DB1;InstanceName;B;IsClustered;No;Version;15.0;tcp;1600;;")
            << u"B"_s << 1600;
        QTest::newRow("named pipes only")
            << QByteArray("ServerName;DB1;InstanceName;A;IsClustered;No;Version;15.0;np;\\\\DB1\\pipe\\sql;;")
            << u"A"_s << 0;
        QTest::newRow("another instance")
            << QByteArray("ServerName;DB1;InstanceName;A;tcp;1500;;") << u"B"_s << 0;
        QTest::newRow("bad port") << QByteArray("ServerName;DB1;InstanceName;A;tcp;70000;;") << u"A"_s << 0;
    }
    void browserAnswer()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, instance);
        QFETCH(int, port);
        QByteArray response(1, '\x05');
        response.append(char(text.size() & 0xFF));
        response.append(char(text.size() >> 8));
        response.append(text);
        const std::optional<int> found = db::instancePortFromResponse(response, instance);
        QCOMPARE(found.value_or(0), port);
        QVERIFY(!db::instancePortFromResponse(response.left(1), instance));
    }
};

QTEST_GUILESS_MAIN(tst_CertificateCheck)
#include "tst_CertificateCheck.moc"
