#include "db/CertificateError.h"
#include "db/Connection.h"
#include "db/FreeTdsConfiguration.h"
#include "db/Query.h"
#include "support/ScriptedTdsServer.h"
#include "support/TestCertificates.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QtTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
using db::CertificateProblem;
using db::CertificateProblems;
using testsupport::ScriptedTdsServer;
using testsupport::TdsConnectionRecord;
using testsupport::TdsEncryption;
using testsupport::TdsReply;
using testsupport::TestCertificates;
using testsupport::TlsIdentity;

Q_DECLARE_METATYPE(CertificateProblems)
Q_DECLARE_METATYPE(TdsEncryption)

namespace {

const TestCertificates &certificates()
{
    static const TestCertificates made;
    return made;
}

enum class Cert { Valid, SelfSigned, WrongName, Expired };

const TlsIdentity &identity(Cert which)
{
    switch (which) {
    case Cert::Valid:
        return certificates().valid();
    case Cert::SelfSigned:
        return certificates().selfSigned();
    case Cert::WrongName:
        return certificates().wrongName();
    case Cert::Expired:
        break;
    }
    return certificates().expired();
}

// The error of the given class that f raises; nullopt (with a warning naming what came instead)
// when it raises another or none.
template <class Error, class F> std::optional<Error> raised(F &&f)
{
    try {
        f();
    } catch (const Error &error) {
        return error;
    } catch (const db::DatabaseError &error) {
        qWarning("unexpected %s: %s", qPrintable(error.className()), qPrintable(error.message()));
        return std::nullopt;
    }
    qWarning("no error was raised");
    return std::nullopt;
}

bool anyLogin(const QList<TdsConnectionRecord> &connections)
{
    return std::any_of(connections.cbegin(), connections.cend(),
                       [](const TdsConnectionRecord &c) { return c.loginReceived; });
}

bool anyMessageAfterHandshake(const QList<TdsConnectionRecord> &connections)
{
    return std::any_of(connections.cbegin(), connections.cend(),
                       [](const TdsConnectionRecord &c) { return c.messagesAfterHandshake > 0; });
}

db::TlsOptions withAuthority(const QString &trusted = {})
{
    db::TlsOptions options;
    options.caFile = certificates().authorityFile();
    options.trustedFingerprint = trusted;
    return options;
}

// Runs one batch and checks that the server answered it.
void runQuery(db::Connection &connection)
{
    db::Query query(connection);
    query.addLine(u"select 1"_s);
    QCOMPARE(query.open().rowCount(), 1);
}

} // namespace

Q_DECLARE_METATYPE(Cert)

class tst_EncryptedConnection : public QObject
{
    Q_OBJECT

private:
    static void answerSelect(ScriptedTdsServer &server)
    {
        server.answer(u"select 1"_s, TdsReply().resultSet({{u"n"_s, testsupport::TdsType::Int}}, {{1}}));
    }

private slots:
    void verifiedCertificateEncryptsTheWholeSession()
    {
        ScriptedTdsServer server;
        server.setEncryption(TdsEncryption::Offered, {certificates().valid()});
        answerSelect(server);
        db::Connection connection(server.oledbConnectionString());
        connection.setTlsOptions(withAuthority());
        connection.open();
        runQuery(connection);

        QVERIFY(server.requests().last().encrypted);
        const QList<TdsConnectionRecord> seen = server.connections();
        QCOMPARE(seen.size(), 2);
        // the program's own look at the certificate: a handshake and nothing after it
        QVERIFY(seen[0].handshake);
        QVERIFY(!seen[0].loginReceived);
        QCOMPARE(seen[0].messagesAfterHandshake, 0);
        // the driver's connection asked for TLS and logged in inside it
        QCOMPARE(seen[1].clientEncryption, 1);
        QVERIFY(seen[1].encryptedSession);
        QVERIFY(seen[1].loginEncrypted);
    }

    void unverifiableCertificateIsRefusedBeforeTheLogin_data()
    {
        QTest::addColumn<Cert>("cert");
        QTest::addColumn<CertificateProblems>("problems");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<bool>("trustable");
        QTest::newRow("self-signed") << Cert::SelfSigned
                                     << CertificateProblems(CertificateProblem::UnknownAuthority)
                                     << u"выдан неизвестным центром сертификации"_s << true;
        QTest::newRow("wrong name") << Cert::WrongName
                                    << CertificateProblems(CertificateProblem::NameMismatch)
                                    << u"выдан для другого имени сервера"_s << true;
        QTest::newRow("expired") << Cert::Expired << CertificateProblems(CertificateProblem::Expired)
                                 << u"срок действия истёк"_s << false;
    }
    void unverifiableCertificateIsRefusedBeforeTheLogin()
    {
        QFETCH(Cert, cert);
        QFETCH(CertificateProblems, problems);
        QFETCH(QString, reason);
        QFETCH(bool, trustable);
        ScriptedTdsServer server;
        server.setEncryption(TdsEncryption::Offered, {identity(cert)});
        db::Connection connection(server.oledbConnectionString());
        connection.setTlsOptions(withAuthority());
        const auto error = raised<db::CertificateError>([&] { connection.open(); });
        QVERIFY(error);
        QCOMPARE(error->problems(), problems);
        QCOMPARE(error->fingerprint(), identity(cert).sha256());
        QCOMPARE(error->trustable(), trustable);
        QVERIFY(!error->changed());
        QVERIFY2(error->message().contains(reason), qPrintable(error->message()));
        QVERIFY2(error->message().contains(identity(cert).sha256()), qPrintable(error->message()));
        QVERIFY2(error->message().contains(u"127.0.0.1:%1"_s.arg(server.port())),
                 qPrintable(error->message()));
        QVERIFY(!connection.isOpen());
        // only the program's own look: the driver never started, no password reached the server
        QCOMPARE(server.connections().size(), 1);
        QVERIFY(!anyLogin(server.connections()));
        QVERIFY(!anyMessageAfterHandshake(server.connections()));
    }

    void theSystemAuthoritiesDoNotKnowATestAuthority()
    {
        ScriptedTdsServer server;
        server.setEncryption(TdsEncryption::Offered, {certificates().valid()});
        db::Connection connection(server.oledbConnectionString());
        const auto error = raised<db::CertificateError>([&] { connection.open(); });
        QVERIFY(error);
        QCOMPARE(error->problems(), CertificateProblems(CertificateProblem::UnknownAuthority));
        QVERIFY(!anyLogin(server.connections()));
    }

    void trustedFingerprintLogsIn_data()
    {
        QTest::addColumn<Cert>("cert");
        QTest::newRow("self-signed") << Cert::SelfSigned;
        QTest::newRow("wrong name") << Cert::WrongName;
    }
    void trustedFingerprintLogsIn()
    {
        QFETCH(Cert, cert);
        ScriptedTdsServer server;
        server.setEncryption(TdsEncryption::Offered, {identity(cert)});
        answerSelect(server);
        db::Connection connection(server.oledbConnectionString());
        // as users copy it: lower case, without colons
        connection.setTlsOptions(withAuthority(identity(cert).sha256().remove(u':').toLower()));
        connection.open();
        runQuery(connection);
        QVERIFY(server.requests().last().encrypted);
        QVERIFY(server.connections().last().loginEncrypted);

        // the driver's configuration is gone once the login is over
        const QString configuration = db::FreeTdsConfiguration::filePath();
        QFile file(configuration);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray());
        QCOMPARE(QDir(QFileInfo(configuration).path()).entryList({u"*.pem"_s}, QDir::Files), QStringList());
    }

    void expiredCertificateCannotBeTrusted()
    {
        ScriptedTdsServer server;
        server.setEncryption(TdsEncryption::Offered, {certificates().expired()});
        db::Connection connection(server.oledbConnectionString());
        connection.setTlsOptions(withAuthority(certificates().expired().sha256()));
        const auto error = raised<db::CertificateError>([&] { connection.open(); });
        QVERIFY(error);
        QVERIFY(!error->trustable());
        QVERIFY(!error->changed());
        QVERIFY(!anyLogin(server.connections()));
    }

    void changedCertificateIsRefusedAgain()
    {
        const TlsIdentity replacement = certificates().anotherSelfSigned();
        ScriptedTdsServer server;
        server.setEncryption(TdsEncryption::Offered, {replacement});
        db::Connection connection(server.oledbConnectionString());
        connection.setTlsOptions(withAuthority(certificates().selfSigned().sha256()));
        const auto error = raised<db::CertificateError>([&] { connection.open(); });
        QVERIFY(error);
        QVERIFY(error->changed());
        QCOMPARE(error->fingerprint(), replacement.sha256());
        QVERIFY2(error->message().contains(u"сменился"_s), qPrintable(error->message()));
        QVERIFY(!anyLogin(server.connections()));
    }

    // Between the program's look and the driver's login the server may present another
    // certificate; the driver itself must refuse it, before the login.
    void driverChecksTheCertificateItConnectsTo_data()
    {
        QTest::addColumn<Cert>("first");
        QTest::addColumn<Cert>("second"); // Cert::SelfSigned stands for another self-signed one
        QTest::addColumn<QString>("trusted");
        QTest::newRow("verified, then self-signed") << Cert::Valid << Cert::SelfSigned << QString();
        QTest::newRow("verified, then for another name") << Cert::Valid << Cert::WrongName << QString();
        QTest::newRow("trusted, then another")
            << Cert::SelfSigned << Cert::SelfSigned << certificates().selfSigned().sha256();
    }
    void driverChecksTheCertificateItConnectsTo()
    {
        QFETCH(Cert, first);
        QFETCH(Cert, second);
        QFETCH(QString, trusted);
        ScriptedTdsServer server;
        server.setEncryption(TdsEncryption::Offered,
                             {identity(first), second == Cert::SelfSigned ? certificates().anotherSelfSigned()
                                                                          : identity(second)});
        db::Connection connection(server.oledbConnectionString());
        connection.setTlsOptions(withAuthority(trusted));
        const auto error = raised<db::ConnectionError>([&] { connection.open(); });
        QVERIFY(error);
        QCOMPARE(server.connections().size(), 2);
        QVERIFY(!server.connections()[1].handshake);
        QVERIFY(!anyLogin(server.connections()));
    }

    void serverWithoutTlsIsRefusedWhenEncryptionIsRequired()
    {
        ScriptedTdsServer server;
        db::Connection connection(server.oledbConnectionString() + u";Use Encryption for Data=True"_s);
        const auto error = raised<db::ConnectionError>([&] { connection.open(); });
        QVERIFY(error);
        QVERIFY2(error->message().contains(u"не поддерживает шифрование"_s), qPrintable(error->message()));
        QVERIFY2(error->message().contains(u"Encryption=optional"_s), qPrintable(error->message()));
        QVERIFY(!anyLogin(server.connections()));
    }

    // "Encryption=optional" brings back what the program did before encryption was required: TLS
    // only when the server offers it, the certificate unchecked.
    void optionalEncryption_data()
    {
        QTest::addColumn<TdsEncryption>("server");
        QTest::addColumn<bool>("loginEncrypted");
        QTest::addColumn<bool>("sessionEncrypted");
        QTest::newRow("server without TLS") << TdsEncryption::NotSupported << false << false;
        QTest::newRow("server offering TLS") << TdsEncryption::Offered << true << false;
        QTest::newRow("server forcing TLS") << TdsEncryption::Forced << true << true;
    }
    void optionalEncryption()
    {
        QFETCH(TdsEncryption, server);
        QFETCH(bool, loginEncrypted);
        QFETCH(bool, sessionEncrypted);
        ScriptedTdsServer scripted;
        if (server != TdsEncryption::NotSupported)
            scripted.setEncryption(server, {certificates().selfSigned()});
        answerSelect(scripted);
        db::Connection connection(scripted.oledbConnectionString() + u";Use Encryption for Data=True"_s);
        db::TlsOptions options;
        options.encryptionOptional = true;
        connection.setTlsOptions(options);
        connection.open();
        runQuery(connection);
        QCOMPARE(scripted.connections().size(), 1);
        QCOMPARE(scripted.connections()[0].loginEncrypted, loginEncrypted);
        QCOMPARE(scripted.requests().last().encrypted, sessionEncrypted);
    }

    void trustServerCertificateEncryptsWithoutAnyCheck()
    {
        ScriptedTdsServer server;
        server.setEncryption(TdsEncryption::Offered, {certificates().selfSigned()});
        answerSelect(server);
        db::Connection connection(server.oledbConnectionString() + u";Trust Server Certificate=True"_s);
        connection.open();
        runQuery(connection);
        QCOMPARE(server.connections().size(), 1);
        QVERIFY(server.requests().last().encrypted);
    }

    // The certificate cannot be fetched from a closed port: the driver tries and reports it as usual.
    void unreachableServerIsReportedByTheDriver()
    {
        quint16 port = 0;
        {
            ScriptedTdsServer closed;
            port = closed.port();
        }
        db::Connection connection(u"Provider=SQLOLEDB.1;User ID=sa;Password=x;Data Source=127.0.0.1,%1"_s.arg(port));
        const auto error = raised<db::ConnectionError>([&] { connection.open(); });
        QVERIFY(error);
        QVERIFY2(error->className() == u"ConnectionError"_s && error->message().contains(QString::number(port)),
                 qPrintable(error->message()));
        QVERIFY2(error->sqlState().startsWith(u"08"_s), qPrintable(error->sqlState()));
    }

    void silentServerTimesOutWhileTheCertificateIsFetched()
    {
        const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        QVERIFY(::bind(listener, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0);
        QVERIFY(::listen(listener, 4) == 0);
        ::getsockname(listener, reinterpret_cast<sockaddr *>(&address), &length);
        db::Connection connection(u"Provider=SQLOLEDB.1;User ID=sa;Password=x;Data Source=127.0.0.1,%1"_s.arg(
            ntohs(address.sin_port)));
        connection.setLoginTimeout(1);
        QElapsedTimer timer;
        timer.start();
        const auto error = raised<db::ConnectionError>([&] { connection.open(); });
        ::close(listener);
        QVERIFY(error);
        QVERIFY2(timer.elapsed() < 5000, "the login time-out did not end the wait");
        QCOMPARE(error->sqlState(), u"HYT00"_s);
    }
};

QTEST_GUILESS_MAIN(tst_EncryptedConnection)
#include "tst_EncryptedConnection.moc"
