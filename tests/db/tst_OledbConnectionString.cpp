#include "db/DatabaseError.h"
#include "db/OledbConnectionString.h"

#include <QtTest>

using db::OledbConnectionString;

Q_DECLARE_METATYPE(db::EncryptionMode)

namespace {

const QString tail =
    QStringLiteral("Use Procedure for Prepare=1;Auto Translate=True;Packet Size=4096;"
                   "Use Encryption for Data=False;Tag with column collation when possible=False");

} // namespace

class tst_OledbConnectionString : public QObject
{
    Q_OBJECT

private slots:
    void sqlServerLogin()
    {
        const OledbConnectionString cs(
            QStringLiteral("Provider=SQLOLEDB.1;Password=secret;Persist Security Info=True;"
                           "User ID=sa;Initial Catalog=Sales;Data Source=db1,1500;") +
            tail);
        QCOMPARE(cs.userId(), QStringLiteral("sa"));
        QCOMPARE(cs.password(), QStringLiteral("secret"));
        QCOMPARE(cs.database(), QStringLiteral("Sales"));
        QCOMPARE(cs.server().host, QStringLiteral("db1"));
        QCOMPARE(cs.server().port, 1500);
        QVERIFY(!cs.integratedSecurity());
        QCOMPARE(cs.toOdbc(QStringLiteral("FreeTDS"), {}),
                 QStringLiteral("DRIVER=FreeTDS;SERVER=db1;PORT=1500;DATABASE=Sales;UID=sa;PWD=secret;"
                                "TDS_Version=7.4;ClientCharset=UTF-8;Encryption=off"));
    }

    // The login dialog quotes a value holding ";" or '"' and doubles the quote inside it.
    void quotedPasswordWithSemicolonAndQuote()
    {
        const OledbConnectionString cs(
            QStringLiteral("Provider=SQLOLEDB.1;Password=\"a;b\"\"c \";Persist Security "
                           "Info=True;User ID=\" u \";Initial Catalog=db;Data Source=h;") +
            tail);
        QCOMPARE(cs.password(), QStringLiteral("a;b\"c "));
        QCOMPARE(cs.userId(), QStringLiteral(" u "));
        const QString odbc = cs.toOdbc(QStringLiteral("/usr/lib/libtdsodbc.so"), {});
        QVERIFY2(odbc.contains(QStringLiteral(";PWD={a;b\"c };")), qPrintable(odbc));
        QVERIFY2(odbc.contains(QStringLiteral(";UID={ u };")), qPrintable(odbc));
    }

    void windowsAuthenticationWithoutUser()
    {
        const OledbConnectionString cs(
            QStringLiteral("Provider=SQLOLEDB.1;Integrated Security=SSPI;Persist Security "
                           "Info=False;Initial Catalog=master;Data Source=srv\\SQL2019;") +
            tail);
        QVERIFY(cs.integratedSecurity());
        QCOMPARE(cs.server().instance, QStringLiteral("SQL2019"));
        const QString odbc = cs.toOdbc(QStringLiteral("FreeTDS"), {});
        QCOMPARE(odbc,
                 QStringLiteral("DRIVER=FreeTDS;SERVER=srv\\SQL2019;DATABASE=master;Trusted_Connection=Yes;"
                                "TDS_Version=7.4;ClientCharset=UTF-8;Encryption=off"));
        QVERIFY(!odbc.contains(QStringLiteral("UID")));
        QVERIFY(!odbc.contains(QStringLiteral("PWD")));
    }

    void keywordsAreCaseInsensitiveAndLastWins()
    {
        const OledbConnectionString cs(
            QStringLiteral(" data source = a ; DATA SOURCE=b;initial catalog='x;y'"));
        QCOMPARE(cs.server().host, QStringLiteral("b"));
        QCOMPARE(cs.database(), QStringLiteral("x;y"));
        QVERIFY(cs.contains(QStringLiteral("Initial Catalog")));
        QVERIFY(!cs.contains(QStringLiteral("Password")));
    }

    void databaseOverrideAndTheDriversConfigurationSection()
    {
        const OledbConnectionString cs(
            QStringLiteral("Data Source=h\\INST;Initial Catalog=a;User ID=u;Password="));
        db::DriverTarget target;
        target.configSection = QStringLiteral("morvex7");
        const QString odbc = cs.toOdbc(QStringLiteral("FreeTDS"), target, QStringLiteral("b}c"));
        QCOMPARE(odbc,
                 QStringLiteral("DRIVER=FreeTDS;SERVERNAME=morvex7;DATABASE={b}c};UID=u;PWD=;TDS_Version=7.4;"
                                "ClientCharset=UTF-8;Encryption=off"));
    }

    // Kerberos asks for a ticket for the real server, not for the channel's loopback address.
    void windowsAuthenticationNamesTheServersService()
    {
        const OledbConnectionString cs(QStringLiteral("Data Source=db1.corp;Integrated Security=SSPI"));
        db::DriverTarget target;
        target.configSection = QStringLiteral("morvex2");
        target.serverSpn = QStringLiteral("MSSQLSvc/db1.corp:1433");
        QVERIFY2(cs.toOdbc(QStringLiteral("FreeTDS"), target)
                     .contains(QStringLiteral(";Trusted_Connection=Yes;ServerSPN=MSSQLSvc/db1.corp:1433;")),
                 qPrintable(cs.toOdbc(QStringLiteral("FreeTDS"), target)));
    }

    // The program's name goes to the server unless the string names an application of its own.
    void applicationName_data()
    {
        QTest::addColumn<QString>("keywords");
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("app");
        QTest::newRow("the program's")
            << QString() << QStringLiteral("Morvex") << QStringLiteral("APP=Morvex;");
        QTest::newRow("the string's") << QStringLiteral("Application Name=\"Nightly; job\"")
                                      << QStringLiteral("Morvex") << QStringLiteral("APP={Nightly; job};");
        QTest::newRow("none") << QString() << QString() << QString();
    }
    void applicationName()
    {
        QFETCH(QString, keywords);
        QFETCH(QString, program);
        QFETCH(QString, app);
        const OledbConnectionString cs(QStringLiteral("Data Source=h;User ID=u;Password=p;") + keywords);
        db::DriverTarget target;
        target.application = program;
        const QString odbc = cs.toOdbc(QStringLiteral("FreeTDS"), target);
        QCOMPARE(odbc, QStringLiteral("DRIVER=FreeTDS;SERVER=h;PORT=1433;UID=u;PWD=p;") + app +
                           QStringLiteral("TDS_Version=7.4;ClientCharset=UTF-8;Encryption=off"));
    }

    void encryptionMode_data()
    {
        QTest::addColumn<QString>("keywords");
        QTest::addColumn<bool>("optionalSetting");
        QTest::addColumn<db::EncryptionMode>("mode");
        using M = db::EncryptionMode;
        QTest::newRow("nothing said: verified") << "" << false << M::RequiredVerified;
        QTest::newRow("encryption for data")
            << "Use Encryption for Data=True" << false << M::RequiredVerified;
        QTest::newRow("no encryption for data") << "Use Encryption for Data=False" << false << M::Requested;
        QTest::newRow("ADO.NET keyword") << "Encrypt=no" << false << M::Requested;
        QTest::newRow("the OLE DB keyword wins")
            << "Encrypt=no;Use Encryption for Data=True" << false << M::RequiredVerified;
        QTest::newRow("trust server certificate")
            << "Trust Server Certificate=True" << false << M::RequiredUnverified;
        QTest::newRow("trust, but no encryption")
            << "Use Encryption for Data=False;TrustServerCertificate=yes" << false << M::Requested;
        QTest::newRow("the setting makes it optional")
            << "Use Encryption for Data=True" << true << M::Requested;
    }
    void encryptionMode()
    {
        QFETCH(QString, keywords);
        QFETCH(bool, optionalSetting);
        QFETCH(db::EncryptionMode, mode);
        db::TlsOptions options;
        options.encryptionOptional = optionalSetting;
        const OledbConnectionString cs(QStringLiteral("Data Source=h;") + keywords);
        QCOMPARE(cs.encryptionMode(options), mode);
    }

    // TDS 8.0 is asked for by the string or the settings; a connection without encryption has none.
    void strictEncryption_data()
    {
        QTest::addColumn<QString>("keywords");
        QTest::addColumn<bool>("strictSetting");
        QTest::addColumn<bool>("strict");
        QTest::newRow("nothing said") << "" << false << false;
        QTest::newRow("Encrypt=strict") << "Encrypt=Strict" << false << true;
        QTest::newRow("the OLE DB keyword") << "Use Encryption for Data=strict" << false << true;
        QTest::newRow("the setting") << "Use Encryption for Data=True" << true << true;
        QTest::newRow("strict with trust") << "Encrypt=strict;Trust Server Certificate=True" << false << true;
        QTest::newRow("no encryption for this server") << "Use Encryption for Data=False" << true << false;
    }
    void strictEncryption()
    {
        QFETCH(QString, keywords);
        QFETCH(bool, strictSetting);
        QFETCH(bool, strict);
        db::TlsOptions options;
        options.strictEncryption = strictSetting;
        const OledbConnectionString cs(QStringLiteral("Data Source=h;") + keywords);
        QCOMPARE(cs.strictEncryption(options), strict);
        QVERIFY(cs.encryptionMode(options) != db::EncryptionMode::Requested || !strict);
    }

    void dataSource_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port");
        QTest::addColumn<QString>("instance");
        QTest::newRow("host") << "db1"
                              << "db1" << 0 << "";
        QTest::newRow("host,port") << "10.0.0.5, 14330"
                                   << "10.0.0.5" << 14330 << "";
        QTest::newRow("instance") << "db1\\INST"
                                  << "db1" << 0 << "INST";
        QTest::newRow("instance with port") << "db1\\INST,1500"
                                            << "db1" << 1500 << "";
        QTest::newRow("tcp prefix") << "tcp:db1,1433"
                                    << "db1" << 1433 << "";
        QTest::newRow("local") << "(local)"
                               << "localhost" << 0 << "";
        QTest::newRow("dot instance") << ".\\SQLEXPRESS"
                                      << "localhost" << 0 << "SQLEXPRESS";
    }
    void dataSource()
    {
        QFETCH(QString, text);
        QFETCH(QString, host);
        QFETCH(int, port);
        QFETCH(QString, instance);
        const db::ServerAddress address = db::parseDataSource(text);
        QCOMPARE(address.host, host);
        QCOMPARE(address.port, port);
        QCOMPARE(address.instance, instance);
    }

    void malformed_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("unclosed quote") << "Data Source=h;Password=\"abc;User ID=u";
        QTest::newRow("text after quote") << "Password=\"a\"b;Data Source=h";
        QTest::newRow("bad port") << "Data Source=h,port";
    }
    void malformed()
    {
        QFETCH(QString, text);
        try {
            const OledbConnectionString cs(text);
            cs.server();
            QFAIL("no error");
        } catch (const db::DatabaseError &error) {
            // the message must not repeat the password
            QVERIFY(!error.message().contains(QLatin1String("abc")));
        }
    }

    void odbcValueQuoting_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain") << "abc"
                               << "abc";
        QTest::newRow("semicolon") << "a;b"
                                   << "{a;b}";
        QTest::newRow("closing brace kept single") << "a}b"
                                                   << "{a}b}";
        QTest::newRow("closing brace at the end") << "ab}"
                                                  << "{ab}}";
        QTest::newRow("opening brace") << "{a"
                                       << "{{a}";
        QTest::newRow("equals") << "a=b"
                                << "{a=b}";
        QTest::newRow("surrounding blank") << " a"
                                           << "{ a}";
        QTest::newRow("empty") << ""
                               << "";
    }
    void odbcValueQuoting()
    {
        QFETCH(QString, value);
        QFETCH(QString, expected);
        QCOMPARE(db::odbcValue(value), expected);
    }

    void valueThatFreeTdsCannotReadIsRefused()
    {
        QVERIFY_THROWS_EXCEPTION(db::DatabaseError, db::odbcValue(QStringLiteral("a};b")));
    }
};

QTEST_GUILESS_MAIN(tst_OledbConnectionString)
#include "tst_OledbConnectionString.moc"
