#pragma once

#include "db/TlsOptions.h"

#include <QString>

#include <memory>

namespace db {

// The program's connection to one SQL Server through ODBC and the FreeTDS driver. It takes the
// OLE DB form of the connection string ("Provider=SQLOLEDB.1;...;Data Source=host,port;...") and
// translates it when it opens. A query run while the connection is closed opens it first.
// A connection that the server dropped is closed, so the next query connects anew.
//
// The driver never reaches the server itself. The program connects (a named instance's port asked
// of the SQL Server Browser), speaks PRELOGIN, sets up TLS and checks the certificate on that very
// connection, and only then lets the driver log in through its encrypted channel (ServerLink,
// TdsRelay): the driver speaks plain TDS to a loopback listener only this process can use. So the
// whole session is encrypted, an answer rewritten to turn encryption off is refused as tampering,
// and a certificate that fails ends the login with a CertificateError before anything of it (the
// password least of all) was sent. Unless the string says "Use Encryption for Data=False" or the
// options make it optional, the connection is TLS or nothing; unless it says "Trust Server
// Certificate=True", the certificate is checked against the system's or the configured
// authorities and the host name (or is the one the user trusts by its fingerprint).
// "Encrypt=strict" (or the options' strict encryption) speaks TDS 8.0: TLS before any TDS.
//
// Used by one thread at a time; cancel(), cancelRequested(), dropLink() and Query::cancel may be
// called from any thread, and none of them waits for the driver or the server.
class Connection
{
public:
    Connection();
    explicit Connection(const QString &oledbConnectionString);
    ~Connection();
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    // Exchanges the two connections, open or closed, with everything they hold: a login opens its
    // connection beside the working one and puts it in its place only once it is open.
    void swap(Connection &other) noexcept;

    // Takes effect at the next open(); forgets a database chosen while closed.
    void setConnectionString(const QString &oledbConnectionString);
    QString connectionString() const;

    // Throws ConnectionError (with the host and port when the server cannot be reached).
    void open();
    void close();
    bool isOpen() const;
    // The driver knows the link to the server is gone (a restart, a dropped network): the open
    // connection is only a shell, and every statement on it fails. For the thread using the
    // connection.
    bool linkLost() const;

    // The current database as the driver tracks it; while closed, the one the next open() uses.
    QString currentDatabase() const;
    // "USE [name]" on the open connection (the switch persists for the following queries); while
    // closed, the database that the next open() starts in.
    void setCurrentDatabase(const QString &name);

    // Take effect at the next open().
    void setTlsOptions(const TlsOptions &options);
    TlsOptions tlsOptions() const;

    // Seconds to wait for the server while logging in (default 15; 0 waits without limit).
    void setLoginTimeout(int seconds);
    int loginTimeout() const;

    // The ODBC connection handle (SQLHDBC) while open; for the data-access layer itself.
    void *odbcHandle() const;

    // Stops the work on this connection: the statement running now gets the driver's cancel (an
    // attention to the server), and every later query throws CancelledError without sending
    // anything, until clearCancel(). A cancel that falls between two statements, or into the USE
    // of setCurrentDatabase, thus still ends the command. Thread-safe, and returns at once: the
    // driver's cancel runs on a thread of the connection's own, since the driver may do the whole
    // cancel in the calling thread, reading the rest of a large result or waiting for a server
    // that does not answer.
    void cancel();
    void clearCancel();
    bool cancelRequested() const;

    // Closes the channel's connection to the server and the driver's, so that a statement waiting
    // for a server that answers nothing (not even the attention of a cancel) fails at once and the
    // connection is dropped. False while the connection is not open. Thread-safe.
    bool dropLink();

    // Every statement registers here while it runs, so that cancel() reaches it. beginStatement
    // throws CancelledError (and registers nothing) when a cancel is pending; endStatement waits
    // for a driver's cancel of the statement that is under way. For Query itself.
    void beginStatement(void *statement);
    void endStatement(void *statement);
    // The driver's cancel for that one running statement, as cancel() sends it. For Query::cancel.
    void cancelStatement(void *statement);

    // Path or registered name of the FreeTDS ODBC driver.
    static QString odbcDriver();

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace db
