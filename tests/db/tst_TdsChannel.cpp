#include "db/LoopbackListener.h"
#include "db/TdsLogin7.h"
#include "db/TdsLoginAnswer.h"
#include "db/TdsPrelogin.h"
#include "support/TdsLogin7Parser.h"
#include "support/TdsTokenWriter.h"

#include <QtEndian>
#include <QtTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
namespace tds = testsupport::tds;

namespace {

// The offsets of the LOGIN7 fields a builder below writes, in the fixed part.
constexpr int HostAt = 36, UserAt = 40, PasswordAt = 44, AppAt = 48, ServerAt = 52, ExtensionAt = 56,
              LibraryAt = 60, LanguageAt = 64, DatabaseAt = 68;

QByteArray utf16(const QString &text)
{
    return QByteArray(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
}

// A LOGIN7 as TDS 7.4 clients build it: the fixed part, then the fields' data in the given order;
// with a feature block, the extension field holds the pointer to it and the block comes last.
QByteArray buildLogin(const QList<QPair<int, QString>> &fields, const QByteArray &featureBlock = {})
{
    QByteArray login(94, '\0');
    qToLittleEndian(quint32(0x74000004), login.data() + 4);
    qToLittleEndian(quint32(4096), login.data() + 8);
    QByteArray data;
    qsizetype pointerAt = -1;
    for (const auto &[field, text] : fields) {
        const qsizetype at = login.size() + data.size();
        qToLittleEndian(quint16(at), login.data() + field);
        if (field == ExtensionAt) {
            qToLittleEndian(quint16(4), login.data() + field + 2);
            pointerAt = at;
            data += QByteArray(4, '\0');
            continue;
        }
        qToLittleEndian(quint16(text.size()), login.data() + field + 2);
        data += field == PasswordAt ? tds::scrambleLoginPassword(text) : utf16(text);
    }
    login += data;
    if (pointerAt >= 0) {
        login[27] = char(0x10); // fExtension
        qToLittleEndian(quint32(login.size()), login.data() + pointerAt);
        login += featureBlock;
    }
    qToLittleEndian(quint32(login.size()), login.data());
    return login;
}

QByteArray featureBlockAt(const QByteArray &login)
{
    const qsizetype pointerAt = qFromLittleEndian<quint16>(login.constData() + ExtensionAt);
    return login.mid(qFromLittleEndian<quint32>(login.constData() + pointerAt));
}

QByteArray answerTokens(const std::function<void(tds::TdsTokenWriter &)> &write)
{
    QByteArray bytes;
    tds::TdsTokenWriter writer(bytes, tds::latinCollation());
    write(writer);
    return bytes;
}

int connectTo(quint16 port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    return ::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0 ? fd : -1;
}

} // namespace

// The messages the encrypted channel reads and rewrites between the driver and the server, and
// the loopback listener only this process may connect to.
class tst_TdsChannel : public QObject
{
    Q_OBJECT

private slots:
    void driverGetsTheServersAnswerWithoutEncryption()
    {
        const QByteArray answer = QByteArray::fromHex("00000b0006"
                                                      "0100110001"
                                                      "ff"
                                                      "100003e80000"
                                                      "01");
        const std::optional<QByteArray> forDriver =
            db::prelogin::withEncryption(answer, db::prelogin::EncryptNotSupported);
        QVERIFY(forDriver);
        QCOMPARE(db::prelogin::encryptionOf(*forDriver),
                 std::optional<quint8>(db::prelogin::EncryptNotSupported));
        // nothing else changes: the version the server gave stays
        QCOMPARE(forDriver->left(17), answer.left(17));
        QCOMPARE(forDriver->size(), answer.size());
        QVERIFY(!db::prelogin::withEncryption(QByteArray::fromHex("0100400001ff"), 2));
        QVERIFY(!db::prelogin::withEncryption(QByteArray(), 2));
    }

    // The server name is replaced wherever it lies; every other field reads as before, the
    // feature block is found where its pointer says, and the total length is right.
    void loginNamesTheTypedServer_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::addColumn<bool>("serverLast");
        QTest::addColumn<bool>("extension");
        QTest::newRow("longer, with extension")
            << u"morvex3"_s << u"sql-prod.corp.example.com"_s << false << true;
        QTest::newRow("shorter, with extension")
            << u"a-very-long-section-name"_s << u"db1"_s << false << true;
        QTest::newRow("the driver sent none") << QString() << u"db1\\SQL2019"_s << false << false;
        QTest::newRow("server name after all others") << u"127.0.0.1"_s << u"sql-prod"_s << true << true;
    }
    void loginNamesTheTypedServer()
    {
        QFETCH(QString, before);
        QFETCH(QString, after);
        QFETCH(bool, serverLast);
        QFETCH(bool, extension);
        QList<QPair<int, QString>> fields = {
            {HostAt, u"workstation"_s}, {UserAt, u"sa"_s}, {PasswordAt, u"Пароль;1"_s}, {AppAt, u"Morvex"_s}};
        if (!serverLast)
            fields.append({ServerAt, before});
        if (extension)
            fields.append({ExtensionAt, QString()});
        fields += {{LibraryAt, u"ODBC"_s}, {LanguageAt, u"us_english"_s}, {DatabaseAt, u"Sales"_s}};
        if (serverLast)
            fields.append({ServerAt, before});
        const QByteArray featureBlock = QByteArray::fromHex("0a01000000"
                                                            "01"
                                                            "ff");
        const QByteArray login = buildLogin(fields, extension ? featureBlock : QByteArray());

        const std::optional<QByteArray> named = db::login7::withServerName(login, after);
        QVERIFY(named);
        QCOMPARE(qFromLittleEndian<quint32>(named->constData()), quint32(named->size()));
        const tds::Login7 original = tds::parseLogin7(login);
        const tds::Login7 parsed = tds::parseLogin7(*named);
        QCOMPARE(parsed.serverName, after);
        QCOMPARE(db::login7::serverName(*named), std::optional<QString>(after));
        QCOMPARE(parsed.hostName, original.hostName);
        QCOMPARE(parsed.userName, u"sa"_s);
        QCOMPARE(parsed.password, u"Пароль;1"_s);
        QCOMPARE(parsed.appName, original.appName);
        QCOMPARE(parsed.language, u"us_english"_s);
        QCOMPARE(parsed.database, u"Sales"_s);
        if (extension)
            QCOMPARE(featureBlockAt(*named), featureBlock);
    }

    void malformedLoginIsNotRewritten_data()
    {
        QTest::addColumn<QByteArray>("login");
        const QByteArray good = buildLogin({{ServerAt, u"x"_s}});
        QByteArray wrongLength = good;
        qToLittleEndian(quint32(good.size() + 10), wrongLength.data());
        QByteArray nameOutside = good;
        qToLittleEndian(quint16(60), nameOutside.data() + ServerAt + 2);
        QTest::newRow("too short") << good.left(60);
        QTest::newRow("length field disagrees") << wrongLength;
        QTest::newRow("name runs past the end") << nameOutside;
    }
    void malformedLoginIsNotRewritten()
    {
        QFETCH(QByteArray, login);
        QVERIFY(!db::login7::withServerName(login, u"db1"_s));
    }

    void loginAnswer_data()
    {
        QTest::addColumn<QByteArray>("tokens");
        QTest::addColumn<bool>("readable");
        QTest::addColumn<bool>("loggedIn");
        QTest::addColumn<bool>("continues");
        QTest::addColumn<QString>("route"); // host:port
        QTest::newRow("session") << answerTokens([](tds::TdsTokenWriter &w) {
            w.envChangeString(1, u"master"_s, u"master"_s);
            w.message(false, 5701, 2, 0, u"Changed database context to 'master'."_s, u"S"_s);
            w.loginAck(u"Microsoft SQL Server"_s, 16, 0, 1000);
            w.envChangeString(4, u"4096"_s, u"4096"_s);
            w.done(tds::token::Done, tds::done::Final);
        }) << true << true << false
                                 << QString();
        QTest::newRow("refused") << answerTokens([](tds::TdsTokenWriter &w) {
            w.message(true, 18456, 1, 14, u"Login failed for user 'sa'."_s, u"S"_s);
            w.done(tds::token::Done, tds::done::Error);
        }) << true << false << false
                                 << QString();
        QTest::newRow("routed") << answerTokens([](tds::TdsTokenWriter &w) {
            w.loginAck(u"Microsoft SQL Server"_s, 12, 0, 2000);
            w.envChangeRouting(u"worker7.database.example.net"_s, 11002);
            w.done(tds::token::Done, tds::done::Final);
        }) << true << true << false
                                << u"worker7.database.example.net:11002"_s;
        // SSPI token (0xED): the client answers with its next Kerberos step.
        QTest::newRow("Kerberos step")
            << QByteArray::fromHex("ed0300aabbcc") << true << false << true << QString();
        // a row (0xD1) has no place in a login answer: a routing token after it could hide in it
        QTest::newRow("a row among the tokens") << answerTokens([](tds::TdsTokenWriter &w) {
                                                       w.loginAck(u"Microsoft SQL Server"_s, 16, 0, 1000);
                                                   }) + QByteArray::fromHex("d10100")
                                                << false << true << false << QString();
    }
    void loginAnswer()
    {
        QFETCH(QByteArray, tokens);
        QFETCH(bool, readable);
        QFETCH(bool, loggedIn);
        QFETCH(bool, continues);
        QFETCH(QString, route);
        const db::LoginAnswer answer = db::readLoginAnswer(tokens);
        QCOMPARE(answer.readable, readable);
        QCOMPARE(answer.loggedIn, loggedIn);
        QCOMPARE(answer.continues, continues);
        QCOMPARE(answer.route ? u"%1:%2"_s.arg(answer.route->host).arg(answer.route->port) : QString(),
                 route);
    }

    // A message cut inside a token cannot be read; cut between two tokens it reads as far as it goes.
    void cutOffAnswerIsNotReadable()
    {
        const QByteArray route =
            answerTokens([](tds::TdsTokenWriter &w) { w.envChangeRouting(u"elsewhere"_s, 1433); });
        const QByteArray whole =
            route + answerTokens([](tds::TdsTokenWriter &w) { w.done(tds::token::Done, tds::done::Final); });
        QVERIFY(db::readLoginAnswer(whole).readable);
        for (qsizetype cut = 1; cut < whole.size(); ++cut) {
            const db::LoginAnswer answer = db::readLoginAnswer(whole.left(cut));
            QVERIFY2(answer.readable == (cut == route.size()), qPrintable(u"cut at %1"_s.arg(cut)));
            QVERIFY(!answer.route || answer.readable);
        }
    }

    // Another process that finds the port gets nothing: its connection is closed and the listener
    // goes on waiting for one of this process.
    void onlyThisProcessIsServed()
    {
        db::LoopbackListener listener;
        const pid_t child = ::fork();
        if (child == 0) {
            const int fd = connectTo(listener.port());
            const timeval limit{5, 0};
            ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
            char byte = 0;
            // Closed by the listener: the read ends with nothing, long before its time limit.
            const bool turnedAway = fd >= 0 && ::recv(fd, &byte, 1, 0) == 0;
            ::_exit(turnedAway ? 0 : 1);
        }
        QVERIFY(child > 0);
        const int wake = ::eventfd(0, 0);
        QCOMPARE(listener.acceptOwn(QDeadlineTimer(1000), wake), -1);
        int status = 0;
        QCOMPARE(::waitpid(child, &status, 0), child);
        QVERIFY(WIFEXITED(status) && WEXITSTATUS(status) == 0);

        const int own = connectTo(listener.port());
        QVERIFY(own >= 0);
        const int accepted = listener.acceptOwn(QDeadlineTimer(5000), wake);
        QVERIFY(accepted >= 0);
        QVERIFY(db::LoopbackListener::peerIsThisProcess(accepted));
        ::close(accepted);
        ::close(own);
        ::close(wake);
    }
};

QTEST_GUILESS_MAIN(tst_TdsChannel)
#include "tst_TdsChannel.moc"
