#pragma once

#include "support/TdsReply.h"
#include "support/TdsSocket.h"
#include "support/TdsSqlScanner.h"
#include "support/TdsTemporaryTables.h"
#include "support/TdsTokenWriter.h"

#include <QHash>
#include <QString>

#include <optional>

namespace testsupport::tds {

struct TdsServerState;

// The server side of one client connection: pre-login, login, then requests until the client leaves.
class TdsSession
{
public:
    TdsSession(int fd, TdsServerState &state);
    ~TdsSession();
    TdsSession(const TdsSession &) = delete;
    TdsSession &operator=(const TdsSession &) = delete;
    void run();

private:
    enum class Outcome { Completed, Attention, Dropped };
    struct Prepared
    {
        QString sql;
        QString declarations;
    };

    // The TLS handshake a TDS 8.0 server starts with; false when the client did not do TLS first.
    bool strictStart();
    // False when the connection must end: a client without TLS at a server that forces it, or a
    // client that broke the TLS handshake off.
    bool preLogin(const QByteArray &body);
    bool login(const QByteArray &body);
    void sqlBatch(const QByteArray &body);
    void rpc(const QByteArray &body);
    void transaction(const QByteArray &body);
    void attention();

    // Sends the scripted items; statement DONEs are doneToken, the last one without the "more" bit
    // unless moreAfter. Returns how the reply ended and whether it carried an error.
    Outcome play(const TdsReply &reply, quint8 doneToken, bool moreAfter, bool *hadError);
    bool rowsMayFlush(); // flushes a large pending buffer; true when an attention stopped the reply
    void finishWithAttention();
    void useDatabase(const QString &name, bool *failed);
    TdsReply replyFor(const TdsRequest &request);
    // What the server answers itself before any script: a SELECT permission the login lacks on an object
    // the request names, or the answer to a HAS_PERMS_BY_NAME query.
    std::optional<TdsReply> builtInReply(const QString &sql, const QList<TdsStatement> &statements) const;
    // Runs a SET DATEFORMAT or a temporary table's statement; the error that ends the request, if any.
    // A date order set by a plain batch stays with the session, one inside an RPC ends with it.
    std::optional<TdsReply> runStatement(const TdsStatement &statement, bool batch);
    // The reply to the statement of sp_executesql, sp_prepexec or sp_execute.
    TdsReply statementReply(const TdsRequest &request);
    template <class F> void updateRecord(F &&change);

    TdsServerState &m_state;
    TdsSocket m_socket;
    int m_connection; // index of this connection's record
    bool m_handshakeDone = false;
    bool m_loginOnlyTls = false;
    Collation m_collation;
    QString m_database;
    QString m_loginDatabase;
    QString m_login; // as the client wrote it; accepted logins compare without regard to case
    QString m_dateFormat = QStringLiteral("mdy");
    TdsTemporaryTables m_temporaryTables;
    bool m_loggedIn = false;
    QHash<int, Prepared> m_prepared;
    int m_nextHandle = 1;
    quint64 m_transactionId = 0;
    bool m_dropped = false;
};

} // namespace testsupport::tds
