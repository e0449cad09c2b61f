#include "db/Query.h"

#include "db/BoundParameters.h"
#include "db/Connection.h"
#include "db/DatabaseError.h"
#include "db/OdbcHandle.h"
#include "db/ParameterParser.h"
#include "db/ResultData.h"
#include "db/ResultFetcher.h"

namespace db {

namespace {

QString parameterKey(const QString &name)
{
    QString key = name.startsWith(QLatin1Char(':')) ? name.mid(1) : name;
    return key.toCaseFolded();
}

// Collects the error records of a whole request; the first fatal one (the connection lost, a
// time-out, a cancel) ends the reading, since nothing more will come.
class ErrorCollector
{
public:
    // failed: the call returned SQL_ERROR, so its records describe an error even when the driver
    // gave them an informational state
    void add(const QList<DiagnosticRecord> &records, bool failed = false)
    {
        bool added = false;
        for (const DiagnosticRecord &record : records) {
            if (isInformational(record)) {
                if (record.nativeError == kProviderMessage)
                    m_reasons.append(record);
                m_messages.append(stripDriverPrefixes(record.message));
                continue;
            }
            add(record);
            added = true;
        }
        if (failed && !added) {
            for (DiagnosticRecord record : records) {
                record.sqlState = QStringLiteral("HY000");
                add(record);
            }
        }
    }
    void add(const DiagnosticRecord &record)
    {
        m_records.append(record);
        if (isConnectionFailure(record) || record.sqlState == QLatin1String("HY008") ||
            record.sqlState == QLatin1String("HYT00") || record.sqlState == QLatin1String("HYT01"))
            m_fatal = true;
    }
    bool isEmpty() const { return m_records.isEmpty(); }
    const QStringList &messages() const { return m_messages; }
    bool fatal() const { return m_fatal; }
    bool sequenceError() const
    {
        return !m_records.isEmpty() && m_records.constLast().sqlState == QLatin1String("HY010");
    }
    void raise() const
    {
        if (m_records.isEmpty())
            return;
        // A linked server's failure (7303, 7399 …) only says that the provider failed; the
        // provider's own reason came before it as a message. It joins the error's text.
        QList<DiagnosticRecord> records = m_records;
        for (DiagnosticRecord reason : m_reasons) {
            reason.sqlState = QStringLiteral("42000");
            records.append(reason);
        }
        if (auto error = makeDatabaseError(records))
            error->raise();
    }

private:
    // "OLE DB provider … for linked server … returned message …", severity 0.
    static constexpr int kProviderMessage = 7412;

    QList<DiagnosticRecord> m_records;
    QList<DiagnosticRecord> m_reasons;
    QStringList m_messages;
    bool m_fatal = false;
};

} // namespace

Query::Query(Connection &connection) : m_connection(connection) {}

Query::~Query() = default;

void Query::clear()
{
    m_lines.clear();
}

void Query::addLine(const QString &line)
{
    m_lines.append(line);
}

void Query::setSql(const QStringList &lines)
{
    m_lines = lines;
}

QString Query::text() const
{
    return m_lines.join(QLatin1String("\r\n"));
}

void Query::setParameter(const QString &name, const QVariant &value, ParamType type)
{
    m_parameters.insert(parameterKey(name), Parameter{value, type});
}

void Query::clearParameters()
{
    m_parameters.clear();
}

void Query::setTimeout(int seconds)
{
    m_timeout = std::max(0, seconds);
}

ResultSet &Query::open()
{
    close();
    Outcome outcome = run(Fetch::First);
    m_rowsAffected = outcome.rowCount;
    m_result = ResultSet(std::move(outcome.rows));
    m_active = true;
    return m_result;
}

qint64 Query::execute()
{
    close();
    m_rowsAffected = run(Fetch::None).rowCount;
    return m_rowsAffected;
}

ResultSet &Query::openLastRow()
{
    close();
    Outcome outcome = run(Fetch::LastRow);
    m_rowsAffected = outcome.rowCount;
    m_result = ResultSet(std::move(outcome.rows));
    m_active = true;
    return m_result;
}

void Query::close()
{
    m_active = false;
    m_result = ResultSet();
}

void Query::cancel()
{
    std::lock_guard lock(m_statementMutex);
    if (m_runningStatement)
        m_connection.cancelStatement(m_runningStatement);
}

Query::Outcome Query::run(Fetch fetch)
{
    try {
        return runOnce(fetch);
    } catch (const ConnectionError &) {
        // the link is gone: the next query connects anew
        m_connection.close();
        throw;
    } catch (const DatabaseError &error) {
        // A link that broke while the connection was idle (the server restarted) fails the next
        // request before it reaches the server, and FreeTDS says no more than "Unknown error"
        // (HY000); the driver itself knows the connection is dead. Left open, the connection would
        // fail once more with "Communication link failure" before the one after reconnected.
        if (!m_connection.linkLost()) {
            // A cancel that the driver carried out between two fetches takes the statement's
            // cursor away, and the next fetch reports "Invalid cursor state": the command was
            // cancelled, whatever the driver says about it.
            if (m_connection.cancelRequested() && !dynamic_cast<const CancelledError *>(&error))
                throw CancelledError(QStringLiteral("Operation cancelled"), QStringLiteral("HY008"));
            throw;
        }
        m_connection.close();
        if (dynamic_cast<const CancelledError *>(&error) || dynamic_cast<const TimeoutError *>(&error))
            throw;
        throw ConnectionError(error.message(), QStringLiteral("08S01"), error.nativeError());
    }
}

Query::Outcome Query::runOnce(Fetch fetch)
{
    m_messages.clear();
    m_rowsAffected = -1;
    ParsedStatement parsed;
    if (m_raw)
        parsed.text = text();
    else
        parsed = ParameterParser::parse(text());
    for (const QString &name : parsed.names) {
        if (!m_parameters.contains(parameterKey(name)))
            throw DatabaseError(QStringLiteral("No value was given for the parameter :%1").arg(name));
    }
    // A cancelled command sends nothing more, and does not even connect.
    if (m_connection.cancelRequested())
        throw CancelledError(QStringLiteral("Operation cancelled"), QStringLiteral("HY008"));
    if (!m_connection.isOpen())
        m_connection.open();

    Outcome outcome;
    ErrorCollector errors;
    {
        OdbcHandle statement(SQL_HANDLE_STMT, static_cast<SQLHDBC>(m_connection.odbcHandle()));
        statement.check(SQLSetStmtAttr(statement.get(), SQL_ATTR_QUERY_TIMEOUT,
                                       reinterpret_cast<SQLPOINTER>(SQLULEN(m_timeout)), 0),
                        "SQLSetStmtAttr");
        BoundParameters parameters;
        for (qsizetype i = 0; i < parsed.names.size(); ++i) {
            const Parameter &parameter = m_parameters[parameterKey(parsed.names[i])];
            parameters.bind(statement, int(i + 1), parsed.names[i], parameter.value, parameter.type);
        }

        m_connection.beginStatement(statement.get());
        {
            std::lock_guard lock(m_statementMutex);
            m_runningStatement = statement.get();
        }
        struct ClearRunning
        {
            Query *query;
            void *statement;
            ~ClearRunning()
            {
                {
                    std::lock_guard lock(query->m_statementMutex);
                    query->m_runningStatement = nullptr;
                }
                query->m_connection.endStatement(statement);
            }
        } clearRunning{this, statement.get()};

        SQLRETURN rc = SQLExecDirectW(statement.get(), const_cast<SQLWCHAR *>(sqlText(parsed.text)),
                                      SQLINTEGER(parsed.text.size()));
        bool haveResult = false;
        for (int consecutiveErrors = 0;;) {
            if (rc == SQL_INVALID_HANDLE)
                throw DatabaseError(QStringLiteral("The statement handle became invalid"));
            if (rc == SQL_ERROR || rc == SQL_SUCCESS_WITH_INFO)
                errors.add(statement.diagnostics(), rc == SQL_ERROR);
            if (errors.fatal())
                break;
            if (rc == SQL_ERROR) {
                // a driver that cannot go on reports a sequence error or nothing at all
                if (errors.sequenceError() || ++consecutiveErrors > 1000)
                    break;
            } else {
                consecutiveErrors = 0;
            }
            if (rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO) {
                SQLSMALLINT columns = 0;
                statement.check(SQLNumResultCols(statement.get(), &columns), "SQLNumResultCols");
                if (columns > 0) {
                    const bool wanted = fetch == Fetch::LastRow || (fetch == Fetch::First && !haveResult);
                    if (wanted && errors.isEmpty()) {
                        try {
                            outcome.rows =
                                ResultFetcher(statement).fetchAll(columns, fetch == Fetch::LastRow ? 1 : -1);
                        } catch (const DatabaseError &error) {
                            errors.add(
                                {{error.sqlState().isEmpty() ? QStringLiteral("HY000") : error.sqlState(),
                                  error.nativeError(), error.message()}});
                            if (errors.fatal())
                                break;
                        }
                        haveResult = true;
                    }
                } else {
                    SQLLEN count = -1;
                    if (SQL_SUCCEEDED(SQLRowCount(statement.get(), &count)) && count >= 0)
                        outcome.rowCount = count;
                }
            }
            rc = SQLMoreResults(statement.get());
            if (rc == SQL_NO_DATA)
                break;
        }
    }
    m_messages = errors.messages();
    errors.raise();
    if (fetch != Fetch::None && !outcome.rows)
        outcome.rows = std::make_shared<ResultData>();
    return outcome;
}

} // namespace db
