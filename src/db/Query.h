#pragma once

#include "db/ResultSet.h"

#include <QHash>
#include <QStringList>
#include <QVariant>

#include <mutex>

namespace db {

class Connection;

// How a parameter value goes to the server: Unicode and Ansi strings (nvarchar and varchar, the
// max forms beyond 4000 and 8000 characters), int, bigint, bit, datetime, or a NULL.
enum class ParamType { Unicode, Ansi, Int, BigInt, Bool, DateTime, Null };

// One SQL text on a connection, written line by line, with ":name" parameters bound by name.
// open() reads the first result set into result(), a static client-side cursor; execute() runs
// the text as a command. A text without parameters goes to the server as a plain batch (so a USE
// in it persists); one with parameters as a parameterised request.
//
// Used by the thread that uses the connection at the time; cancel() may be called from any thread.
class Query
{
public:
    explicit Query(Connection &connection);
    ~Query();
    Query(const Query &) = delete;
    Query &operator=(const Query &) = delete;

    Connection &connection() const { return m_connection; }

    // The SQL text: lines joined by CR LF when sent. clear() empties the text (values of
    // parameters are kept for a text that uses them again).
    void clear();
    void addLine(const QString &line);
    void setSql(const QStringList &lines);
    QStringList sql() const { return m_lines; }
    QString text() const;

    // Value of the parameter ":name" (name without the colon, any case). An invalid or null
    // QVariant sends NULL of the given type.
    void setParameter(const QString &name, const QVariant &value, ParamType type = ParamType::Unicode);
    void clearParameters();

    // Raw mode: the text goes to the server exactly as written, as one plain batch, without looking
    // for ":name" parameters. For SQL the user typed, where a colon belongs to the text (a label
    // such as "retry:", a string ':x').
    void setRaw(bool raw) { m_raw = raw; }
    bool isRaw() const { return m_raw; }

    // Command time-out in seconds; default 30, 0 waits without limit.
    void setTimeout(int seconds);
    int timeout() const { return m_timeout; }

    // Runs the text: results without columns (row counts) are skipped, the first result set is read
    // completely, the results after it are read and dropped; any error among them throws
    // DatabaseError (or TimeoutError, CancelledError, ConnectionError) after the whole request has
    // been read. Messages of the server (PRINT, "Changed database context") never throw.
    ResultSet &open();
    // Runs the text to its end; returns the row count of the last statement that reported one, or
    // -1 when none did. Result sets are read and dropped.
    qint64 execute();
    // Runs the text to its end like execute(), but keeps the first row of the last result set (a
    // closing "select @@ROWCOUNT cnt" after the user's statements): of every earlier result set
    // only its first row is read, the rest is skipped by the driver, so a text that selects a
    // million rows holds none of them. The result has no columns when no statement returned rows.
    ResultSet &openLastRow();
    // The server's informational messages of the last run (PRINT, "Mail queued."), in order.
    QStringList messages() const { return m_messages; }
    // The row count of the last statement of the last run that reported one (an UPDATE's rows
    // affected), also after open(); -1 when none did (SET NOCOUNT ON, only SELECTs).
    qint64 rowsAffected() const { return m_rowsAffected; }
    // Forgets the result; the query is inactive.
    void close();
    bool isActive() const { return m_active; }
    ResultSet &result() { return m_result; }
    const ResultSet &result() const { return m_result; }

    // Asks the server to stop the running statement; the running open() or execute() then throws
    // CancelledError. Does nothing when nothing runs. Thread-safe. Connection::cancel() stops
    // this and every later statement of the connection.
    void cancel();

private:
    struct Outcome
    {
        std::shared_ptr<struct ResultData> rows;
        qint64 rowCount = -1;
    };
    enum class Fetch { None, First, LastRow };
    // Runs the text; closes the connection when the link to the server turned out to be gone.
    Outcome run(Fetch fetch);
    Outcome runOnce(Fetch fetch);

    struct Parameter
    {
        QVariant value;
        ParamType type = ParamType::Unicode;
    };

    Connection &m_connection;
    QStringList m_lines;
    QHash<QString, Parameter> m_parameters; // by case-folded name
    int m_timeout = 30;
    bool m_raw = false;
    bool m_active = false;
    ResultSet m_result;
    QStringList m_messages;
    qint64 m_rowsAffected = -1;

    std::mutex m_statementMutex;
    void *m_runningStatement = nullptr; // SQLHSTMT being executed, for cancel()
};

} // namespace db
