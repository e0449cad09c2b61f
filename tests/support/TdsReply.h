#pragma once

#include <QList>
#include <QString>
#include <QVariant>

#include <functional>

namespace testsupport {

// Column types the scripted server can send. Lengths are in characters for the string types;
// NVarCharMax / VarCharMax travel as partially length-prefixed (max) values.
enum class TdsType {
    Int,
    BigInt,
    Bit,
    Float,
    Decimal,
    DateTime,
    NVarChar,
    VarChar,
    NVarCharMax,
    VarCharMax,
    SmallInt,
    TinyInt,
    Date,
    DateTime2,
    Money, // a decimal text with up to four fraction digits
    Text,  // the old long types, as linked servers still deliver their long columns
    NText,
    Char, // fixed length: every value blank-padded to `length` (0 = 1), as char(n) columns return
    NChar
};

struct TdsColumn
{
    QString name;
    TdsType type = TdsType::Int;
    int length = 0;    // characters for NVarChar/VarChar (0 = 4000 / 8000) and Char/NChar (0 = 1)
    int precision = 0; // Decimal; 0 = 18
    int scale = 0;     // Decimal; DateTime2 fractional digits (0 = 7)
};

// What the server sends back for one request, in order. Every result set, row count and error
// ends with its own DONE token; all but the last carry the "more results follow" bit.
// A NULL value in a row is an invalid (or null) QVariant.
class TdsReply
{
public:
    using RowGenerator = std::function<QVariantList(qint64 row)>;

    struct Item
    {
        enum class Kind {
            ResultSet,
            GeneratedRows,
            RepeatedRows,
            RowCount,
            Error,
            Info,
            Delay,
            Drop,
            Procedure
        };
        Kind kind = Kind::RowCount;
        QList<TdsColumn> columns;
        QList<QVariantList> rows;
        RowGenerator generator;
        qint64 count = 0;
        int number = 0;
        QString message;
        int severity = 0;
        int state = 1;
        int milliseconds = 0;
    };

    TdsReply &resultSet(const QList<TdsColumn> &columns, const QList<QVariantList> &rows);
    // A large result made row by row while it is sent, so that memory stays flat.
    TdsReply &generatedRows(const QList<TdsColumn> &columns, qint64 count, RowGenerator generator);
    // A large result that repeats the given rows (cycling) until count rows went out; each distinct row
    // is encoded once, so the server is never the bottleneck of a fetch benchmark.
    TdsReply &repeatedRows(const QList<TdsColumn> &columns, const QList<QVariantList> &rows, qint64 count);
    // A statement that changed n rows (DONE with the count bit).
    TdsReply &rowCount(qint64 n);
    TdsReply &error(int number, const QString &message, int severity = 16, int state = 1);
    TdsReply &info(int number, const QString &message);
    // A stored procedure run inside the batch ("insert into #t exec sp_x"): its last statement's
    // DONEINPROC with innerRowCount, its RETURNSTATUS and its DONEPROC. The rows it selected went
    // into the table, so none reach the client; the insert's own row count follows with rowCount.
    TdsReply &procedure(qint64 innerRowCount, int returnStatus = 0);
    // Waits before the next item; the connection keeps reading, so an attention ends the wait.
    TdsReply &delay(int milliseconds);
    // Closes the connection at this point of the reply.
    TdsReply &dropConnection();

    const QList<Item> &items() const { return m_items; }

private:
    QList<Item> m_items;
};

struct TdsParameter
{
    QString name;         // "@P1"
    QString declaredType; // "int", "nvarchar(4000)", "nvarchar(max)", "decimal(18,2)"...
    QVariant value;       // invalid for NULL
};

struct TdsRequest
{
    bool rpc = false;
    QString sql;       // batch text, or the statement of sp_executesql / sp_prepexec / sp_execute
    QString procedure; // RPC: "sp_executesql", "sp_prepexec", "sp_execute" or the procedure's name
    QList<TdsParameter> parameters; // RPC: the statement's own parameters (not the handle/text/declaration)
    QString database;               // current database when the request arrived
    QString dateFormat;             // the session's SET DATEFORMAT order when it arrived ("mdy", "dmy" …)
    bool transaction = false;       // a transaction-manager request; sql reads "BEGIN TRANSACTION" etc.
    bool encrypted = false;         // it arrived inside TLS
    int connection = -1;            // index of the connection it came on (ScriptedTdsServer::connections)
};

// How the server protects connections, as SQL Server's certificate settings decide it.
enum class TdsEncryption {
    // No certificate: PRELOGIN answers ENCRYPT_NOT_SUP and everything travels in plain (the default).
    NotSupported,
    // A certificate: the whole session in TLS when the client asks for it (ENCRYPT_ON), the login
    // alone when the client merely offers it (ENCRYPT_OFF).
    Offered,
    // "Force encryption": the whole session in TLS, ENCRYPT_REQ to a client that merely offers it;
    // a client without TLS is turned away.
    Forced,
    // TDS 8.0 ("force strict encryption"): the TLS handshake first, straight over TCP, with the
    // ALPN protocol "tds/8.0"; PRELOGIN and everything after it inside. A client that begins with
    // a plain PRELOGIN is turned away.
    Strict,
};

// What the server saw of one client connection, in the order connections arrived.
struct TdsConnectionRecord
{
    int clientEncryption = -1;     // ENCRYPTION option of the client's PRELOGIN; -1 before one arrived
    bool handshake = false;        // a TLS handshake completed
    bool encryptedSession = false; // the requests after the login travel inside TLS
    bool loginReceived = false;    // a LOGIN7 arrived: the password reached the server
    bool loginEncrypted = false;   // ... inside TLS
    int messagesAfterHandshake = 0;
    QString user;     // of the accepted login, as the client wrote it
    QString database; // the login started in
    // The session's state as it is now: the database of the last USE in a plain batch, and the date
    // order of the last SET DATEFORMAT in one ("mdy" for an English login until then).
    QString currentDatabase;
    QString dateFormat = QStringLiteral("mdy");
    QString application;   // the client's application name (LOGIN7 AppName), as the session lists show it
    QString serverName;    // the server the client named in its LOGIN7 (ServerName)
    QString tlsServerName; // the server name the client sent in its TLS handshake (SNI)
    bool tlsFirst = false; // TDS 8.0: TLS came before PRELOGIN
    QString alpn;          // the ALPN protocol agreed in a TLS-first handshake
    int encryptionAnswered = -1; // the ENCRYPTION option of the server's PRELOGIN answer
    bool closed = false;         // the client has gone
};

// Builds the reply from the request itself, for scripts that echo or count what they receive.
using TdsResponder = std::function<TdsReply(const TdsRequest &request)>;

} // namespace testsupport
