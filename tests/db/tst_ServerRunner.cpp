#include "db/Connection.h"
#include "db/DatabaseError.h"
#include "db/Query.h"
#include "db/ServerRunner.h"
#include "support/ScriptedSqlBrowser.h"
#include "support/ScriptedTdsServer.h"

#include <QElapsedTimer>
#include <QThread>
#include <QTimer>
#include <QtTest>

#include <arpa/inet.h>
#include <atomic>
#include <memory>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace Qt::StringLiterals;
using testsupport::ScriptedSqlBrowser;
using testsupport::ScriptedTdsServer;
using testsupport::TdsReply;
using testsupport::TdsRequest;

namespace {

bool received(const ScriptedTdsServer &server, const QString &sql)
{
    const QList<TdsRequest> requests = server.requests();
    return std::any_of(requests.cbegin(), requests.cend(),
                       [&](const TdsRequest &request) { return request.sql.contains(sql); });
}

// The class name of what f threw ("" when it threw nothing).
template <class F> QString thrownClass(F &&f)
{
    try {
        f();
    } catch (const db::DatabaseError &error) {
        if (error.className() == u"DatabaseError"_s)
            qWarning("%s: %s", qPrintable(error.sqlState()), qPrintable(error.message()));
        return error.className();
    } catch (const db::RunnerBusyError &) {
        return u"RunnerBusyError"_s;
    }
    return {};
}

// A loopback proxy in front of a server that can stall: while stalled it passes nothing either
// way, as a network that stopped delivering, so not even the attention of a cancel arrives.
class StallingProxy
{
public:
    explicit StallingProxy(quint16 target) : m_target(target)
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_listener, reinterpret_cast<sockaddr *>(&address), sizeof address);
        ::listen(m_listener, 4);
        socklen_t length = sizeof address;
        ::getsockname(m_listener, reinterpret_cast<sockaddr *>(&address), &length);
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] { run(); });
    }
    ~StallingProxy()
    {
        m_stop = true;
        m_thread.join();
        for (const auto &[client, server] : m_pairs) {
            ::close(client);
            ::close(server);
        }
        ::close(m_listener);
    }
    quint16 port() const { return m_port; }
    void setStalled(bool stalled) { m_stalled = stalled; }

private:
    void run()
    {
        while (!m_stop) {
            std::vector<pollfd> watched{{m_listener, POLLIN, 0}};
            if (!m_stalled) {
                for (const auto &[client, server] : m_pairs) {
                    watched.push_back({client, POLLIN, 0});
                    watched.push_back({server, POLLIN, 0});
                }
            }
            if (::poll(watched.data(), watched.size(), 20) <= 0)
                continue;
            if (watched[0].revents & POLLIN)
                accept();
            // A stall asked for while poll() waited holds what arrived meanwhile too.
            if (m_stalled)
                continue;
            for (size_t i = 1; i < watched.size(); ++i) {
                if (!(watched[i].revents & (POLLIN | POLLHUP)))
                    continue;
                const size_t pair = (i - 1) / 2;
                const bool fromClient = (i - 1) % 2 == 0;
                auto &[client, server] = m_pairs[pair];
                char buffer[65536];
                const ssize_t read = ::read(fromClient ? client : server, buffer, sizeof buffer);
                if (read <= 0) {
                    ::shutdown(client, SHUT_RDWR);
                    ::shutdown(server, SHUT_RDWR);
                    continue;
                }
                for (ssize_t written = 0; written < read;) {
                    const ssize_t n = ::send(fromClient ? server : client, buffer + written,
                                             size_t(read - written), MSG_NOSIGNAL);
                    if (n <= 0)
                        break;
                    written += n;
                }
            }
        }
    }
    void accept()
    {
        const int client = ::accept(m_listener, nullptr, nullptr);
        const int server = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(m_target);
        ::connect(server, reinterpret_cast<sockaddr *>(&address), sizeof address);
        m_pairs.emplace_back(client, server);
    }

    quint16 m_target;
    quint16 m_port = 0;
    int m_listener = -1;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_stalled{false};
    std::vector<std::pair<int, int>> m_pairs; // client and server side; used by the proxy's thread
    std::thread m_thread;
};

} // namespace

// The worker of a connection: steps run off the calling thread while its event loop goes on, and
// come back with their result or exception; a cancel stops them and leaves the connection usable.
class tst_ServerRunner : public QObject
{
    Q_OBJECT

private slots:
    void stepRunsOnTheWorkerWhileTheCallerKeepsItsEvents()
    {
        ScriptedTdsServer server;
        server.answer(u"slow"_s, TdsReply().delay(600).rowCount(3));
        server.answer(u"broken"_s, TdsReply().error(208, u"Invalid object name 'nosuch'."_s));
        db::Connection connection(server.oledbConnectionString());
        db::ServerRunner runner(connection);
        db::Query query(connection);

        int ticks = 0;
        QTimer ticker;
        connect(&ticker, &QTimer::timeout, this, [&] { ++ticks; });
        ticker.start(50);
        QList<int> posted;
        bool postedOnCaller = true;
        QThread *worker = nullptr;
        const qint64 rows = runner.run([&] {
            worker = QThread::currentThread();
            for (int step = 1; step <= 3; ++step)
                runner.post([&, step] {
                    posted << step;
                    postedOnCaller = postedOnCaller && QThread::currentThread() == thread();
                });
            query.setSql({u"EXEC slow"_s});
            return query.execute();
        });
        QCOMPARE(rows, 3);
        QVERIFY(worker && worker != thread());
        QVERIFY2(ticks >= 5, qPrintable(u"the caller's timer fired %1 times"_s.arg(ticks)));
        QCOMPARE(posted, (QList<int>{1, 2, 3})); // all of them, in order, before run returned
        QVERIFY(postedOnCaller);
        QVERIFY(!runner.isRunning());

        try {
            runner.run([&] {
                query.setSql({u"EXEC broken"_s});
                query.execute();
            });
            QFAIL("the server's error did not come back");
        } catch (const db::DatabaseError &error) {
            QCOMPARE(error.nativeError(), 208);
        }
    }

    void cancelEndsTheStepAndTheNextStepSucceeds()
    {
        ScriptedTdsServer server;
        server.answer(u"slow"_s, TdsReply().delay(10000).rowCount(1));
        server.answer(u"quick"_s, TdsReply().rowCount(2));
        db::Connection connection(server.oledbConnectionString());
        db::ServerRunner runner(connection);
        db::Query query(connection);

        QElapsedTimer sinceCancel;
        QTimer::singleShot(0, this, [&] {
            QTRY_VERIFY(received(server, u"EXEC slow"_s));
            QVERIFY(runner.isRunning());
            sinceCancel.start();
            runner.cancel();
        });
        QCOMPARE(thrownClass([&] {
                     runner.run([&] {
                         query.setSql({u"EXEC slow"_s});
                         query.execute();
                     });
                 }),
                 u"CancelledError"_s);
        QVERIFY(sinceCancel.isValid());
        QVERIFY2(sinceCancel.elapsed() < 1000, qPrintable(u"%1 ms"_s.arg(sinceCancel.elapsed())));
        QCOMPARE(server.attentionCount(), 1);
        QVERIFY(runner.cancelRequested());

        // the next command starts clean on the same connection
        const qint64 rows = runner.run([&] {
            query.setSql({u"EXEC quick"_s});
            return query.execute();
        });
        QCOMPARE(rows, 2);
        QVERIFY(!runner.cancelRequested());
        QCOMPARE(server.attentionCount(), 1);
    }

    // The cancel lands after the step's last statement, before run() hands back the result: the
    // command ends there as cancelled; it does not start its next step as if nobody had asked.
    void cancelAfterTheLastStatementStillEndsTheCommand()
    {
        ScriptedTdsServer server;
        server.answer(u"quick"_s, TdsReply().rowCount(2));
        db::Connection connection(server.oledbConnectionString());
        db::ServerRunner runner(connection);
        db::Query query(connection);

        std::atomic<bool> cancelled{false};
        const QString thrown = thrownClass([&] {
            runner.run([&] {
                query.setSql({u"EXEC quick"_s});
                const qint64 rows = query.execute();
                runner.post([&] {
                    runner.cancel();
                    cancelled = true;
                });
                while (!cancelled)
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                return rows;
            });
        });
        QCOMPARE(thrown, u"CancelledError"_s);
        QCOMPARE(server.attentionCount(), 0);

        // The command's end; the next one starts clean.
        const qint64 rows = runner.run([&] {
            query.setSql({u"EXEC quick"_s});
            return query.execute();
        });
        QCOMPARE(rows, 2);
    }

    // The cancel comes while the step is between two statements: the second one never reaches
    // the server, whether it is a query or the USE of a database switch.
    void cancelBetweenTwoStatementsStopsTheSecond_data()
    {
        QTest::addColumn<bool>("databaseSwitch");
        QTest::newRow("statement") << false;
        QTest::newRow("USE") << true;
    }
    void cancelBetweenTwoStatementsStopsTheSecond()
    {
        QFETCH(bool, databaseSwitch);
        ScriptedTdsServer server;
        server.setDatabases({u"master"_s, u"Sales"_s});
        server.answer(u"first"_s, TdsReply().rowCount(1));
        server.answer(u"second"_s, TdsReply().rowCount(1));
        db::Connection connection(server.oledbConnectionString());
        db::ServerRunner runner(connection);
        db::Query query(connection);

        std::atomic<bool> cancelled{false};
        QTimer::singleShot(0, this, [&] {
            QTRY_VERIFY(received(server, u"EXEC first"_s));
            runner.cancel();
            cancelled = true;
        });
        const QString thrown = thrownClass([&] {
            runner.run([&] {
                query.setSql({u"EXEC first"_s});
                query.execute();
                while (!cancelled)
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                if (databaseSwitch)
                    connection.setCurrentDatabase(u"Sales"_s);
                query.setSql({u"EXEC second"_s});
                query.execute();
            });
        });
        QCOMPARE(thrown, u"CancelledError"_s);
        QVERIFY(!received(server, u"second"_s));
        QVERIFY(!received(server, u"USE"_s));
        QCOMPARE(connection.currentDatabase(), u"master"_s);
    }

    // A server that stops answering altogether (a network stall) does not acknowledge the
    // cancel: the request waits, and a cancel asked for again once the stall time-out has passed
    // drops the connection. The next request connects anew.
    void cancelThatGetsNoAnswerDropsTheConnection()
    {
        ScriptedTdsServer server;
        server.answer(u"slow"_s, TdsReply().delay(10000).rowCount(1));
        server.answer(u"quick"_s, TdsReply().rowCount(2));
        StallingProxy proxy(server.port());
        QString through = server.oledbConnectionString();
        through.replace(u"127.0.0.1,%1"_s.arg(server.port()), u"127.0.0.1,%1"_s.arg(proxy.port()));
        QVERIFY(through.contains(QString::number(proxy.port())));
        db::Connection connection(through);
        db::ServerRunner runner(connection);
        runner.setStallTimeout(400);
        db::Query query(connection);

        enum { Sent, Cancelled, CancelledAgain, Dropping } stage = Sent;
        bool runningAfterEarlyCancel = false;
        QElapsedTimer sinceCancel;
        QElapsedTimer sinceDrop;
        QTimer watcher;
        connect(&watcher, &QTimer::timeout, this, [&] {
            if (stage == Sent && received(server, u"EXEC slow"_s)) {
                proxy.setStalled(true);
                sinceCancel.start();
                runner.cancel();
                stage = Cancelled;
            } else if (stage == Cancelled && sinceCancel.elapsed() > 150) {
                runner.cancel(); // too early to give up on the server
                stage = CancelledAgain;
            } else if (stage == CancelledAgain && sinceCancel.elapsed() > 600) {
                runningAfterEarlyCancel = runner.isRunning();
                sinceDrop.start();
                runner.cancel();
                stage = Dropping;
                watcher.stop();
            }
        });
        watcher.start(20);
        QCOMPARE(thrownClass([&] {
                     runner.run([&] {
                         query.setSql({u"EXEC slow"_s});
                         query.execute();
                     });
                 }),
                 u"ConnectionDroppedError"_s);
        QCOMPARE(stage, Dropping);
        QVERIFY(runningAfterEarlyCancel);
        QVERIFY2(sinceDrop.elapsed() < 2000, qPrintable(u"%1 ms"_s.arg(sinceDrop.elapsed())));
        QCOMPARE(server.attentionCount(), 0);
        QVERIFY(!connection.isOpen());

        proxy.setStalled(false);
        const qint64 rows = runner.run([&] {
            query.setSql({u"EXEC quick"_s});
            return query.execute();
        });
        QCOMPARE(rows, 2);
    }

    // The caller's window never waits for a cancel: a 50 ms timer keeps firing while a
    // 1,000,000-row result is cancelled, and while a server that answers nothing is cancelled and
    // then dropped, also for a named instance. The driver may do the whole cancel on the thread
    // that asks for it, reading and discarding the rest of the result until the server
    // acknowledges: asked for from the caller's thread, that held the window for the rest of the
    // result, or for as long as the server stayed silent.
    void cancelNeverHoldsTheCaller_data()
    {
        QTest::addColumn<bool>("silent");
        QTest::addColumn<bool>("namedInstance");
        QTest::newRow("large result") << false << false;
        QTest::newRow("large result, named instance") << false << true;
        QTest::newRow("silent server") << true << false;
        QTest::newRow("silent server, named instance") << true << true;
    }
    void cancelNeverHoldsTheCaller()
    {
        QFETCH(bool, silent);
        QFETCH(bool, namedInstance);
        ScriptedTdsServer server;
        const QList<testsupport::TdsColumn> columns = {{u"id"_s, testsupport::TdsType::Int},
                                                       {u"name"_s, testsupport::TdsType::NVarChar, 200}};
        server.answer(u"big"_s, TdsReply().repeatedRows(columns, {{1, QString(150, u'ж')}}, 1000000));
        server.answer(u"slow"_s, TdsReply().delay(10000).rowCount(1));
        StallingProxy proxy(server.port());
        ScriptedSqlBrowser browser;
        browser.addInstance(u"SQL2019"_s, proxy.port());
        QString through = server.oledbConnectionString();
        through.replace(u"127.0.0.1,%1"_s.arg(server.port()),
                        namedInstance ? u"127.0.0.1\\SQL2019"_s : u"127.0.0.1,%1"_s.arg(proxy.port()));
        db::Connection connection(through);
        db::ServerRunner runner(connection);
        runner.setStallTimeout(400);
        db::Query query(connection);
        const QString statement = silent ? u"EXEC slow"_s : u"select * from big"_s;

        QElapsedTimer sinceTick;
        qint64 longestGap = 0;
        int ticks = 0;
        QTimer ticker;
        connect(&ticker, &QTimer::timeout, this, [&] {
            longestGap = std::max(longestGap, sinceTick.restart());
            ++ticks;
        });
        qint64 longestCancel = 0;
        int cancels = 0;
        QElapsedTimer sinceFirstCancel;
        QElapsedTimer sinceRequest;
        QTimer driver;
        connect(&driver, &QTimer::timeout, this, [&] {
            if (!sinceRequest.isValid()) {
                if (received(server, statement))
                    sinceRequest.start();
                return;
            }
            // Some rows have arrived; a silent server stops answering from here on, and is dropped
            // by a second cancel after the stall time-out.
            const bool first = cancels == 0 && sinceRequest.elapsed() > 200;
            const bool drop = silent && cancels == 1 && sinceFirstCancel.elapsed() > 500;
            if (!first && !drop)
                return;
            if (first) {
                proxy.setStalled(silent);
                sinceFirstCancel.start();
            }
            QElapsedTimer call;
            call.start();
            runner.cancel();
            longestCancel = std::max(longestCancel, call.elapsed());
            ++cancels;
        });
        sinceTick.start();
        ticker.start(50);
        driver.start(20);
        const QString thrown = thrownClass([&] {
            runner.run([&] {
                query.setSql({statement});
                query.open();
            });
        });
        ticker.stop();
        driver.stop();
        QCOMPARE(thrown, silent ? u"ConnectionDroppedError"_s : u"CancelledError"_s);
        QCOMPARE(cancels, silent ? 2 : 1);
        QVERIFY2(longestCancel < 100, qPrintable(u"a cancel took %1 ms"_s.arg(longestCancel)));
        // Generous for a loaded machine; a held window misses ticks for seconds.
        QVERIFY2(longestGap < 1000, qPrintable(u"the timer paused for %1 ms"_s.arg(longestGap)));
        QVERIFY(ticks >= 4);
        QCOMPARE(browser.requests(), namedInstance ? 1 : 0);

        proxy.setStalled(false);
        server.answer(u"quick"_s, TdsReply().rowCount(2));
        const qint64 rows = runner.run([&] {
            query.setSql({u"EXEC quick"_s});
            return query.execute();
        });
        QCOMPARE(rows, 2);
    }

    void requestWhileBusyIsRefusedNotQueued()
    {
        ScriptedTdsServer server;
        server.answer(u"slow"_s, TdsReply().delay(800).rowCount(1));
        server.answer(u"other"_s, TdsReply().rowCount(1));
        db::Connection connection(server.oledbConnectionString());
        db::ServerRunner runner(connection);
        db::Query query(connection);
        db::Query other(connection);

        QString nested;
        QTimer::singleShot(100, this, [&] {
            nested = thrownClass([&] {
                runner.run([&] {
                    other.setSql({u"EXEC other"_s});
                    other.execute();
                });
            });
        });
        runner.run([&] {
            query.setSql({u"EXEC slow"_s});
            query.execute();
        });
        QCOMPARE(nested, u"RunnerBusyError"_s);
        QTest::qWait(100);
        QVERIFY(!received(server, u"other"_s));
    }

    // A login cannot be interrupted: its cancel abandons it. The caller gets control back at once
    // and the runner serves the next request; the abandoned work ends on its own and frees what it
    // owns.
    void abandonedLoginReturnsAtOnce()
    {
        ScriptedTdsServer silent;
        silent.setSilent(true);
        ScriptedTdsServer server;
        server.answer(u"quick"_s, TdsReply().rowCount(5));
        db::Connection connection(server.oledbConnectionString());
        db::ServerRunner runner(connection);

        auto attempt = std::make_shared<db::Connection>(silent.oledbConnectionString());
        attempt->setLoginTimeout(2);
        const std::weak_ptr<db::Connection> watched = attempt;
        QElapsedTimer sinceCancel;
        QTimer::singleShot(200, this, [&] {
            sinceCancel.start();
            runner.cancel();
        });
        QCOMPARE(
            thrownClass([&] { runner.runAbandonable([attempt = std::move(attempt)] { attempt->open(); }); }),
            u"CancelledError"_s);
        QVERIFY2(sinceCancel.elapsed() < 300, qPrintable(u"%1 ms"_s.arg(sinceCancel.elapsed())));
        QVERIFY(!watched.expired()); // still trying

        db::Query query(connection);
        const qint64 rows = runner.run([&] {
            query.setSql({u"EXEC quick"_s});
            return query.execute();
        });
        QCOMPARE(rows, 5);
        QTRY_VERIFY_WITH_TIMEOUT(watched.expired(), 10000);
    }

    void loginThatEndsNormallyHandsBackItsResult()
    {
        ScriptedTdsServer server;
        db::Connection connection(server.oledbConnectionString());
        db::ServerRunner runner(connection);
        auto attempt = std::make_shared<db::Connection>(server.oledbConnectionString());
        const bool open = runner.runAbandonable([attempt] {
            attempt->open();
            return attempt->isOpen();
        });
        QVERIFY(open);
        QVERIFY(attempt->isOpen());
    }
};

QTEST_GUILESS_MAIN(tst_ServerRunner)
#include "tst_ServerRunner.moc"
