#pragma once

#include "support/TdsReply.h"
#include "support/TestCertificates.h"

#include <QList>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <memory>

namespace testsupport {

// A TDS 7.4 server for tests and benchmarks, reached through the real FreeTDS ODBC driver over loopback.
// It listens on 127.0.0.1 on an ephemeral port in a thread of its own (one more thread per client
// connection) and answers each request with the first scripted reply whose pattern matches the SQL:
// the batch text, or the statement of sp_executesql / sp_prepexec / sp_execute, or the procedure name of
// any other RPC. A request that nothing matches gets the error "no scripted answer for: <sql>".
// A batch of nothing but SET options that no script matches is answered with a plain DONE.
// FreeTDS sends an ATTENTION whenever a statement with unread results is closed, and on every time-out
// or cancel; the server acknowledges it at any moment, also in the middle of a delay or a large result.
//
// Before any script the server refuses what SQL Server refuses, so that a fault that a real server
// shows at once fails the test too:
// - Permissions. A request that names an object denied to the session's login (denySelect), in any
//   spelling that resolves to it (three-part, bracketed, "db..name", two-part after a USE of its
//   database, any case), fails as a whole with error 229. SQL Server checks each statement as it runs;
//   refusing the whole request is stricter. "select HAS_PERMS_BY_NAME('<name>', 'OBJECT', 'SELECT')
//   <alias>[, …]" is answered by the server: one int column per item, 1 unless denied.
// - Session state. "USE [x]" anywhere in a plain batch switches the session at its place in the batch
//   against the databases the server knows (the system databases and setDatabases; error 911 ends the
//   batch for others); "SET DATEFORMAT x" in a plain batch stays with the session. Inside
//   sp_executesql / sp_prepexec / sp_execute both last only for that request, as SQL Server undoes them
//   when the call returns. TdsRequest and TdsConnectionRecord show the state.
// - Temporary tables. #tables belong to the session, ##tables to the server until the session that
//   created them ends; a #table created in an RPC request goes when the request ends. In textual order
//   within each request: a second CREATE TABLE or SELECT … INTO fails with 2714, a DROP TABLE of a missing
//   table with 3701 (not with IF EXISTS, nor under IF OBJECT_ID('tempdb..#x') IS NOT NULL), any other use
//   of a missing table with 208. IF OBJECT_ID(…) IS [NOT] NULL and IF [NOT] EXISTS (… OBJECT_ID(…) …) on
//   a temporary table are decided as the server would; other conditions count as true.
// A refused request gets only its error; the state changes of its statements before the failing one
// stay, as on SQL Server, and none after it happen.
class ScriptedTdsServer
{
public:
    ScriptedTdsServer();
    ~ScriptedTdsServer();
    ScriptedTdsServer(const ScriptedTdsServer &) = delete;
    ScriptedTdsServer &operator=(const ScriptedTdsServer &) = delete;

    quint16 port() const;
    // Accepted credentials; "sa" / "secret" unless set. The user name is compared without regard to case.
    // The connection strings below log in with these.
    void setLogin(const QString &user, const QString &password);
    // One more accepted login; TdsConnectionRecord::user tells which one a connection used.
    void addLogin(const QString &user, const QString &password);
    // SELECT on the object ("msdb.dbo.sysjobs": database, schema, name) is denied to the login, as to
    // a login without the right: requests of its sessions that name the object fail with error 229.
    void denySelect(const QString &user, const QString &objectName);
    // The databases the server knows; the first is the login's default. "master" unless set.
    void setDatabases(const QStringList &databases);
    // The server collation: Cyrillic_General_CI_AS (code page 1251, the default) or, with false,
    // SQL_Latin1_General_CP1_CI_AS (1252). Decides how varchar values are encoded. Set before connecting.
    void setCyrillicCollation(bool cyrillic);
    // A silent server accepts connections and reads what arrives but never answers (login time-outs).
    void setSilent(bool silent);
    // Each login is answered only after this many milliseconds (a server far away or under load).
    void setLoginDelay(int milliseconds);
    // As in a database with a case-sensitive collation, a request that writes a catalog name in
    // another case than SQL Server defines it ("sys.Objects", "c.Table_name") gets error 208, 207 or
    // 2812 instead of its scripted answer (the default). Off only for a test that sends such a name
    // on purpose.
    void setCaseSensitiveCatalog(bool caseSensitive);
    // TLS as SQL Server does it for TDS 7: PRELOGIN negotiates, the handshake travels inside PRELOGIN
    // packets, then the session (or the login alone) runs inside TLS. Connection n presents
    // certificates[n], the last one from there on (a certificate replaced between two connections).
    void setEncryption(TdsEncryption encryption, const QList<TlsIdentity> &certificates = {});
    // Answers ENCRYPT_OFF to a client that asks ENCRYPT_ON, and then encrypts the login alone: the
    // answer a client gets when someone between it and the server rewrote its PRELOGIN to
    // ENCRYPT_OFF and relayed the server's answer. No real server answers so. Needs a certificate.
    void setAnswerEncryptOffToOn(bool answerOff);
    // The login is answered with a routing ENVCHANGE (type 20) to that server and port, as an
    // Azure SQL gateway or a read-only routing listener sends it, instead of a session.
    void setRouting(const QString &server, quint16 port);

    // The first added match wins.
    void answer(const QRegularExpression &sqlPattern, const TdsReply &reply);
    void answer(const QString &sqlContains, const TdsReply &reply);
    // The reply is made from the request when it arrives (on the connection's thread).
    void answer(const QRegularExpression &sqlPattern, const TdsResponder &responder);
    void clearAnswers();

    // Requests in arrival order, over all connections.
    QList<TdsRequest> requests() const;
    void clearRequests();
    // Logins that succeeded, and ATTENTION (cancel) messages received, since the server started.
    int loginCount() const;
    int attentionCount() const;
    // Every connection accepted since the server started, in arrival order.
    QList<TdsConnectionRecord> connections() const;
    // Connections logged in whose client has not gone yet.
    int openConnections() const;

    // Provider=SQLOLEDB.1;…;Data Source=127.0.0.1,<port> with the scripted credentials; while the
    // server has no TLS, ";Use Encryption for Data=False" follows, since the program otherwise insists on it.
    QString oledbConnectionString(const QString &database = {}) const;
    // DRIVER={FreeTDS};SERVER=127.0.0.1;PORT=<port>;UID=…;PWD=…;DATABASE=…;TDS_Version=7.4;ClientCharset=UTF-8
    QString odbcConnectionString(const QString &database = {}) const;
    // The OLE DB form for a login added with addLogin (or the one of setLogin).
    QString oledbConnectionStringFor(const QString &user, const QString &database = {}) const;

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace testsupport
