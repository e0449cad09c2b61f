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
// Encryption: unless the string says "Use Encryption for Data=False" or the options make it
// optional, the connection is TLS or nothing. Unless the string says "Trust Server Certificate=True",
// the program first asks the server for its certificate itself (without logging in), checks it
// against the system's or the configured authorities and the host name, and refuses a certificate
// that fails with a CertificateError, before the driver sends anything; the driver is then told to
// verify the same way (or to accept the one certificate the user trusts), so what it connects to
// is checked by the driver itself.
//
// Used on one thread; only Query::cancel may be called from another.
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

    // Path or registered name of the FreeTDS ODBC driver.
    static QString odbcDriver();

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace db
