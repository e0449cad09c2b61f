#include "app/AppPaths.h"
#include "app/IniFile.h"
#include "app/SecuritySettings.h"
#include "support/TemporaryProgramFolder.h"

#include <QtTest>

using namespace Qt::StringLiterals;

class tst_SecuritySettings : public QObject
{
    Q_OBJECT

private slots:
    void withoutSettingsEncryptionIsRequiredAndVerifiedBySystemAuthorities()
    {
        testsupport::TemporaryProgramFolder folder;
        const db::TlsOptions options = app::ReadTlsOptions(u"db1"_s);
        QVERIFY(!options.encryptionOptional);
        QVERIFY(options.caFile.isEmpty());
        QVERIFY(options.trustedFingerprint.isEmpty());
    }

    void securitySection_data()
    {
        QTest::addColumn<QByteArray>("section");
        QTest::addColumn<bool>("optional");
        QTest::addColumn<bool>("strict");
        QTest::addColumn<QString>("caFile"); // relative: beside the executable
        QTest::newRow("optional") << QByteArray("Encryption=Optional\n") << true << false << QString();
        QTest::newRow("strict") << QByteArray("Encryption=Strict\n") << false << true << QString();
        QTest::newRow("anything else is required")
            << QByteArray("Encryption=off\n") << false << false << QString();
        QTest::newRow("relative CA file")
            << QByteArray("CAFile=company-ca.pem\n") << false << false << u"company-ca.pem"_s;
        QTest::newRow("absolute CA file")
            << QByteArray("CAFile=/etc/ssl/company.pem\n") << false << false << u"/etc/ssl/company.pem"_s;
    }
    void securitySection()
    {
        QFETCH(QByteArray, section);
        QFETCH(bool, optional);
        QFETCH(bool, strict);
        QFETCH(QString, caFile);
        testsupport::TemporaryProgramFolder folder;
        folder.writeFile(u"Morvex.ini"_s, "[Security]\n" + section);
        const db::TlsOptions options = app::ReadTlsOptions(u"db1"_s);
        QCOMPARE(options.encryptionOptional, optional);
        QCOMPARE(options.strictEncryption, strict);
        QCOMPARE(options.caFile,
                 caFile.isEmpty() || caFile.startsWith(u'/') ? caFile : folder.filePath(caFile));
    }

    // Trust is kept per server as typed in the login dialog (names compare without regard to case,
    // as everything in the settings file), and a new certificate replaces the one trusted before.
    void trustedCertificatesPerServer()
    {
        testsupport::TemporaryProgramFolder folder;
        app::TrustCertificate(u" db1\\SQL2019 "_s, u"AA:BB"_s);
        app::TrustCertificate(u"db2,1500"_s, u"CC:DD"_s);
        QCOMPARE(app::ReadTlsOptions(u"DB1\\sql2019"_s).trustedFingerprint, u"AA:BB"_s);
        QCOMPARE(app::ReadTlsOptions(u"db2,1500"_s).trustedFingerprint, u"CC:DD"_s);
        QCOMPARE(app::ReadTlsOptions(u"db2"_s).trustedFingerprint, QString());
        app::TrustCertificate(u"db1\\SQL2019"_s, u"EE:FF"_s);
        QCOMPARE(app::ReadTlsOptions(u"db1\\SQL2019"_s).trustedFingerprint, u"EE:FF"_s);
        QCOMPARE(app::IniFile(app::AppPaths::settingsFilePath()).sectionKeys(u"TrustedCertificates"_s).size(),
                 2);
    }
};

QTEST_GUILESS_MAIN(tst_SecuritySettings)
#include "tst_SecuritySettings.moc"
