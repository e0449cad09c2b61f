#include "db/CertificateError.h"
#include "db/Connection.h"
#include "db/FreeTdsConfiguration.h"
#include "db/Query.h"
#include "support/InterceptingProxy.h"
#include "support/ScriptedSqlBrowser.h"
#include "support/ScriptedTdsServer.h"
#include "support/TestCertificates.h"

#include <QElapsedTimer>
#include <QFile>
#include <QtTest>

#include <arpa/inet.h>
#include <atomic>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using namespace Qt::StringLiterals;
using db::CertificateProblem;
using db::CertificateProblems;
using testsupport::InterceptingProxy;
using testsupport::ScriptedSqlBrowser;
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

// The server's connection string with another address in place of the server's own.
QString through(const ScriptedTdsServer &server, const QString &dataSource)
{
    QString text = server.oledbConnectionString();
    text.replace(u"127.0.0.1,%1"_s.arg(server.port()), dataSource);
    return text;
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
        // One connection: the certificate was checked on the one that carries the login.
        const QList<TdsConnectionRecord> seen = server.connections();
        QCOMPARE(seen.size(), 1);
        QCOMPARE(seen[0].clientEncryption, 1);
        QVERIFY(seen[0].handshake);
        QVERIFY(seen[0].encryptedSession);
        QVERIFY(seen[0].loginEncrypted);
        QCOMPARE(seen[0].serverName, u"127.0.0.1"_s);
    }

    // The server sees the name the user typed, in TLS and in the login, not the loopback address
    // the driver connects to.
    void serverSeesTheTypedName()
    {
        ScriptedTdsServer server;
        server.setEncryption(TdsEncryption::Offered, {certificates().valid()});
        answerSelect(server);
        db::Connection connection(through(server, u"localhost,%1"_s.arg(server.port())));
        connection.setTlsOptions(withAuthority());
        connection.open();
        runQuery(connection);
        QCOMPARE(server.connections().size(), 1);
        QCOMPARE(server.connections()[0].tlsServerName, u"localhost"_s);
        QCOMPARE(server.connections()[0].serverName, u"localhost"_s);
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
        // refused right after the handshake: no password reached the server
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
        QFile file(db::FreeTdsConfiguration::filePath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray());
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

    // What is checked is the certificate of the connection that logs in, not of one opened
    // before: each connection of the server here presents a certificate of its own, and only the
    // first is ever asked for.
    void theLoginsOwnConnectionIsChecked_data()
    {
        QTest::addColumn<Cert>("first");
        QTest::addColumn<Cert>("second");
        QTest::addColumn<bool>("loggedIn");
        QTest::newRow("verified, then self-signed") << Cert::Valid << Cert::SelfSigned << true;
        QTest::newRow("self-signed, then verified") << Cert::SelfSigned << Cert::Valid << false;
    }
    void theLoginsOwnConnectionIsChecked()
    {
        QFETCH(Cert, first);
        QFETCH(Cert, second);
        QFETCH(bool, loggedIn);
        ScriptedTdsServer server;
        server.setEncryption(TdsEncryption::Offered, {identity(first), identity(second)});
        answerSelect(server);
        db::Connection connection(server.oledbConnectionString());
        connection.setTlsOptions(withAuthority());
        if (loggedIn) {
            connection.open();
            runQuery(connection);
        } else {
            QVERIFY(raised<db::CertificateError>([&] { connection.open(); }));
        }
        QCOMPARE(server.connections().size(), 1);
        QCOMPARE(server.connections()[0].loginReceived, loggedIn);
    }

    // An attacker between client and server rewrites the client's ENCRYPT_ON to ENCRYPT_OFF and
    // relays the server's ENCRYPT_OFF: the server then encrypts the login alone, the TLS handshake
    // is end to end (any certificate check passes, the password stays hidden) and everything after
    // the login passes in clear. The driver, asked for "encryption = require", refuses only
    // ENCRYPT_NOT_SUP: before the channel the login succeeded through this proxy and the proxy read
    // "select 1" and its result in clear. No server answers ENCRYPT_ON with ENCRYPT_OFF, so the
    // channel refuses the answer as tampering, before the login.
    void downgradedAnswerIsRefusedAsTampering_data()
    {
        QTest::addColumn<QString>("options");
        QTest::addColumn<Cert>("cert");
        QTest::addColumn<bool>("byTheServer"); // the server answers so itself, no proxy
        QTest::newRow("verified") << QString() << Cert::Valid << false;
        QTest::newRow("trusted fingerprint") << QString() << Cert::SelfSigned << false;
        QTest::newRow("trust server certificate")
            << u";Trust Server Certificate=True"_s << Cert::SelfSigned << false;
        QTest::newRow("answered by the server") << QString() << Cert::Valid << true;
    }
    void downgradedAnswerIsRefusedAsTampering()
    {
        QFETCH(QString, options);
        QFETCH(Cert, cert);
        QFETCH(bool, byTheServer);
        ScriptedTdsServer server;
        server.setEncryption(TdsEncryption::Offered, {identity(cert)});
        server.setAnswerEncryptOffToOn(byTheServer);
        answerSelect(server);
        InterceptingProxy proxy(server.port(), !byTheServer);
        db::Connection connection(through(server, u"127.0.0.1,%1"_s.arg(proxy.port())) + options);
        connection.setTlsOptions(
            withAuthority(cert == Cert::SelfSigned ? identity(cert).sha256() : QString()));
        const auto error = raised<db::ConnectionError>([&] { connection.open(); });
        QVERIFY(error);
        QVERIFY2(error->message().contains(u"подделан"_s), qPrintable(error->message()));
        QVERIFY2(error->message().contains(u"127.0.0.1:%1"_s.arg(proxy.port())),
                 qPrintable(error->message()));
        QCOMPARE(proxy.rewrites(), byTheServer ? 0 : 1);
        QCOMPARE(server.connections().size(), 1);
        QCOMPARE(server.connections()[0].encryptionAnswered, 0);
        QVERIFY(!anyLogin(server.connections()));
        QVERIFY(!proxy.sawInClear(u"secret"_s));
    }

    // Whatever the attacker tries, no statement text, no result value and no password can be read
    // from what passed, in every mode but Encryption=optional, whose price this shows: there the
    // rewritten answer is taken, and the session after the login passes in clear.
    void nothingOfTheSessionPassesInClear_data()
    {
        QTest::addColumn<QString>("options");
        QTest::addColumn<TdsEncryption>("serverEncryption");
        QTest::addColumn<Cert>("cert");
        QTest::addColumn<bool>("downgrade");
        QTest::addColumn<bool>("optional");
        QTest::newRow("verified") << QString() << TdsEncryption::Offered << Cert::Valid << false << false;
        QTest::newRow("trusted fingerprint")
            << QString() << TdsEncryption::Offered << Cert::SelfSigned << false << false;
        QTest::newRow("trust server certificate")
            << u";Trust Server Certificate=True"_s << TdsEncryption::Offered << Cert::SelfSigned << false
            << false;
        QTest::newRow("forced by the server")
            << QString() << TdsEncryption::Forced << Cert::Valid << false << false;
        QTest::newRow("strict, attacked")
            << u";Encrypt=strict"_s << TdsEncryption::Strict << Cert::Valid << true << false;
        QTest::newRow("optional, attacked")
            << QString() << TdsEncryption::Offered << Cert::Valid << true << true;
    }
    void nothingOfTheSessionPassesInClear()
    {
        QFETCH(QString, options);
        QFETCH(TdsEncryption, serverEncryption);
        QFETCH(Cert, cert);
        QFETCH(bool, downgrade);
        QFETCH(bool, optional);
        const QString statement = u"select salary from dbo.Payroll where name = N'Иванова'"_s;
        const QString value = u"Оклад 731905"_s;
        ScriptedTdsServer server;
        server.setLogin(u"sa"_s, u"Tr0ub4dor&3"_s);
        server.setEncryption(serverEncryption, {identity(cert)});
        server.answer(u"dbo.Payroll"_s,
                      TdsReply().resultSet({{u"salary"_s, testsupport::TdsType::NVarChar, 50}}, {{value}}));
        InterceptingProxy proxy(server.port(), downgrade);
        db::Connection connection(through(server, u"127.0.0.1,%1"_s.arg(proxy.port())) + options);
        db::TlsOptions tls = withAuthority(cert == Cert::SelfSigned ? identity(cert).sha256() : QString());
        tls.encryptionOptional = optional;
        connection.setTlsOptions(tls);
        db::Query query(connection);
        query.addLine(statement);
        QCOMPARE(query.open().value(0, 0).toString(), value);

        QVERIFY(!proxy.sawInClear(u"Tr0ub4dor&3"_s));
        QCOMPARE(proxy.sawInClear(u"dbo.Payroll"_s), optional);
        QCOMPARE(proxy.sawInClear(value), optional);
        QCOMPARE(server.requests().last().encrypted, !optional);
    }

    // TDS 8.0: TLS first, with the ALPN protocol of TDS 8.0, PRELOGIN and the login inside; the
    // driver notices nothing of it.
    void strictEncryptionLogsInAndSearches_data()
    {
        QTest::addColumn<QString>("options");
        QTest::addColumn<bool>("settings"); // [Security] Encryption=strict
        QTest::newRow("Encrypt=strict") << u";Encrypt=strict"_s << false;
        QTest::newRow("the settings") << QString() << true;
    }
    void strictEncryptionLogsInAndSearches()
    {
        QFETCH(QString, options);
        QFETCH(bool, settings);
        ScriptedTdsServer server;
        server.setEncryption(TdsEncryption::Strict, {certificates().valid()});
        server.answer(u"sys.objects"_s,
                      TdsReply().resultSet({{u"name"_s, testsupport::TdsType::NVarChar, 128}},
                                           {{u"usp_Orders"_s}, {u"usp_OrderLines"_s}}));
        db::Connection connection(through(server, u"localhost,%1"_s.arg(server.port())) + options);
        db::TlsOptions tls = withAuthority();
        tls.strictEncryption = settings;
        connection.setTlsOptions(tls);
        db::Query search(connection);
        search.addLine(u"select name from sys.objects where name like :pattern"_s);
        search.setParameter(u"pattern"_s, u"%Order%"_s);
        QCOMPARE(search.open().rowCount(), 2);

        const TdsConnectionRecord seen = server.connections().value(0);
        QCOMPARE(server.connections().size(), 1);
        QVERIFY(seen.tlsFirst);
        QCOMPARE(seen.alpn, u"tds/8.0"_s);
        QCOMPARE(seen.tlsServerName, u"localhost"_s);
        QCOMPARE(seen.serverName, u"localhost"_s);
        QVERIFY(seen.loginEncrypted);
        QVERIFY(server.requests().last().encrypted);
        QCOMPARE(server.requests().last().parameters.value(0).value.toString(), u"%Order%"_s);
    }

    // Strict mode checks the certificate as the TDS 7 modes do, before anything of TDS is sent;
    // and a client that does not begin with TLS is turned away by a strict server.
    void strictEncryptionChecksTheCertificate()
    {
        ScriptedTdsServer server;
        server.setEncryption(TdsEncryption::Strict, {certificates().wrongName()});
        db::Connection connection(server.oledbConnectionString() + u";Encrypt=strict"_s);
        connection.setTlsOptions(withAuthority());
        const auto error = raised<db::CertificateError>([&] { connection.open(); });
        QVERIFY(error);
        QCOMPARE(error->problems(), CertificateProblems(CertificateProblem::NameMismatch));
        QVERIFY(!anyLogin(server.connections()));
        QCOMPARE(server.connections().value(0).clientEncryption, -1); // not even PRELOGIN arrived

        db::Connection notStrict(server.oledbConnectionString());
        notStrict.setTlsOptions(withAuthority(certificates().wrongName().sha256()));
        QVERIFY(raised<db::ConnectionError>([&] { notStrict.open(); }));
        QVERIFY(!anyLogin(server.connections()));
    }

    // A named instance's port comes from the SQL Server Browser; the channel asks it and connects
    // there, and the login names the instance.
    void namedInstanceLogsIn()
    {
        ScriptedTdsServer server;
        server.setEncryption(TdsEncryption::Offered, {certificates().valid()});
        answerSelect(server);
        ScriptedSqlBrowser browser;
        browser.addInstance(u"SQL2019"_s, server.port());
        db::Connection connection(through(server, u"127.0.0.1\\SQL2019"_s));
        connection.setTlsOptions(withAuthority());
        connection.open();
        runQuery(connection);
        QCOMPARE(browser.requests(), 1);
        QCOMPARE(server.connections().value(0).serverName, u"127.0.0.1\\SQL2019"_s);
        QVERIFY(server.requests().last().encrypted);
    }

    // A routing answer (Azure SQL gateways, read-only routing) is followed by the channel: the new
    // server is checked as the first was and gets the login; the driver never connects there itself.
    void routingAnswerIsFollowedByTheChannel_data()
    {
        QTest::addColumn<Cert>("routedCert");
        QTest::addColumn<bool>("loggedIn");
        QTest::newRow("verified") << Cert::Valid << true;
        QTest::newRow("self-signed") << Cert::SelfSigned << false;
    }
    void routingAnswerIsFollowedByTheChannel()
    {
        QFETCH(Cert, routedCert);
        QFETCH(bool, loggedIn);
        ScriptedTdsServer routed;
        routed.setEncryption(TdsEncryption::Offered, {identity(routedCert)});
        answerSelect(routed);
        ScriptedTdsServer gateway;
        gateway.setEncryption(TdsEncryption::Offered, {certificates().valid()});
        gateway.setRouting(u"localhost"_s, routed.port());
        db::Connection connection(gateway.oledbConnectionString());
        // trusted for the gateway, which does not extend to the server it routes to
        connection.setTlsOptions(withAuthority(certificates().selfSigned().sha256()));
        if (loggedIn) {
            connection.open();
            runQuery(connection);
            QCOMPARE(routed.requests().size(), 1);
            QVERIFY(routed.requests().last().encrypted);
            QCOMPARE(routed.connections().value(0).serverName, u"localhost"_s);
        } else {
            const auto error = raised<db::CertificateError>([&] { connection.open(); });
            QVERIFY(error);
            QVERIFY2(error->message().contains(u"localhost:%1"_s.arg(routed.port())),
                     qPrintable(error->message()));
            QVERIFY(!anyLogin(routed.connections()));
        }
        QCOMPARE(gateway.connections().size(), 1);
        QVERIFY(gateway.requests().isEmpty());
        QCOMPARE(routed.connections().size(), 1);
    }

    // Before the certificate is accepted, what the server sends has a cap: a fake server that sends
    // without end fails the login at once, not after the memory is gone.
    void endlessAnswerBeforeTheCertificateIsCut_data()
    {
        QTest::addColumn<bool>("duringHandshake");
        QTest::newRow("PRELOGIN answer") << false;
        QTest::newRow("handshake message") << true;
    }
    void endlessAnswerBeforeTheCertificateIsCut()
    {
        QFETCH(bool, duringHandshake);
        const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        QVERIFY(::bind(listener, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0);
        QVERIFY(::listen(listener, 4) == 0);
        ::getsockname(listener, reinterpret_cast<sockaddr *>(&address), &length);
        std::atomic<qint64> sent{0};
        std::thread fake([&] {
            const int client = ::accept(listener, nullptr, nullptr);
            char request[4096];
            ::recv(client, request, sizeof request, 0); // the PRELOGIN
            if (duringHandshake) {
                // ENCRYPT_ON, then handshake packets that never end their message
                const QByteArray answer = QByteArray::fromHex("0401001a00000100"
                                                              "00000b0006"
                                                              "0100110001"
                                                              "ff"
                                                              "100003e80000"
                                                              "01");
                ::send(client, answer.constData(), size_t(answer.size()), MSG_NOSIGNAL);
            }
            // 4096 bytes each, none the end of its message
            QByteArray packet =
                QByteArray::fromHex(duringHandshake ? "1200100000000100" : "0400100000000100");
            packet.resize(4096, 'x');
            for (int i = 0; i < 256 * 64; ++i) { // 64 MB at most
                const ssize_t n = ::send(client, packet.constData(), size_t(packet.size()), MSG_NOSIGNAL);
                if (n <= 0)
                    break;
                sent += n;
            }
            ::close(client);
        });
        db::Connection connection(u"Provider=SQLOLEDB.1;User ID=sa;Password=x;Data Source=127.0.0.1,%1"_s.arg(
            ntohs(address.sin_port)));
        connection.setLoginTimeout(10);
        const auto error = raised<db::ConnectionError>([&] { connection.open(); });
        fake.join();
        ::close(listener);
        QVERIFY(error);
        QVERIFY2(error->message().contains(u"larger than any such answer"_s), qPrintable(error->message()));
        QVERIFY2(sent < 16 * 1024 * 1024, qPrintable(QString::number(sent)));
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

    // A closed port is reported as the driver reports one, with the host and port.
    void unreachableServerIsReported()
    {
        quint16 port = 0;
        {
            ScriptedTdsServer closed;
            port = closed.port();
        }
        db::Connection connection(
            u"Provider=SQLOLEDB.1;User ID=sa;Password=x;Data Source=127.0.0.1,%1"_s.arg(port));
        const auto error = raised<db::ConnectionError>([&] { connection.open(); });
        QVERIFY(error);
        QVERIFY2(error->className() == u"ConnectionError"_s &&
                     error->message().contains(QString::number(port)),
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
