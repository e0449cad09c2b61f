#pragma once

#include "db/LoopbackListener.h"
#include "db/TdsLoginAnswer.h"

#include <QDeadlineTimer>
#include <QString>

#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace db {

class ServerLink;

// The channel between the driver and the server: the driver speaks plain TDS to a loopback
// listener of this process (see LoopbackListener), and a thread of the relay carries the session
// over the program's own link to the server, which open() of ServerLink has already set up and
// checked. The relay
// - answers the driver's PRELOGIN itself, with the server's answer saying that encryption is not
//   supported, so the driver neither starts TLS of its own nor looks for a certificate;
// - puts the name the user typed into the LOGIN7's server name and sends it on over the link;
// - reads the server's answer to the login before the driver sees it: a routing answer is followed
//   by the relay itself (the new server set up and checked as the first), never by the driver,
//   which would connect there unencrypted; an answer it cannot read is refused;
// - then passes the session through both ways.
// A failure during the login ends the driver's connection; failure() tells why, for the message.
class TdsRelay
{
public:
    // Sets up the link to the server a routing answer names, as the first was set up.
    using Reconnect = std::function<std::unique_ptr<ServerLink>(const ServerRoute &)>;

    // Listens at once, so that the driver can be pointed at localPort(); the thread starts and
    // waits for the driver until the login deadline.
    TdsRelay(std::unique_ptr<ServerLink> server, const QString &serverName, Reconnect reconnect,
             QDeadlineTimer loginDeadline);
    // Ends the session on the relay's side and waits for its thread.
    ~TdsRelay();
    TdsRelay(const TdsRelay &) = delete;
    TdsRelay &operator=(const TdsRelay &) = delete;

    quint16 localPort() const { return m_listener.port(); }

    // Closes the link to the server and the driver's connection at once: a statement waiting for a
    // server that answers nothing fails, and the driver drops the connection. Thread-safe.
    void drop();
    // What ended the login, when it was the relay (a tampered or unreadable answer, a routed server
    // that failed its checks); null otherwise. Read once the driver's login has returned.
    std::exception_ptr failure() const;

private:
    void run();
    void serveLogin(int driver);
    void pump(int driver);
    void follow(const ServerRoute &route);
    void wake();

    LoopbackListener m_listener;
    QString m_serverName;
    Reconnect m_reconnect;
    QDeadlineTimer m_loginDeadline;
    QByteArray m_login;         // the LOGIN7 as sent, for a server a routing answer names
    int m_wake = -1;            // eventfd: stop
    mutable std::mutex m_mutex; // guards the two below against drop() from another thread
    std::unique_ptr<ServerLink> m_server;
    int m_driver = -1;
    std::atomic<bool> m_stopping{false};
    std::exception_ptr m_failure; // written by the thread before it ends
    std::thread m_thread;
};

} // namespace db
