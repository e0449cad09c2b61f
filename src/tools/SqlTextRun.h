#pragma once

#include "db/ResultSet.h"
#include "tools/SqlBatches.h"

#include <QList>

namespace db {
class Query;
}

namespace tools {

// A place in a run of batches: the index of a batch in the list and the run of it (0-based) that
// a repeat count asks for.
struct SqlTextPosition
{
    qsizetype batch = 0;
    int repetition = 0;
};

// Runs the user's SQL text batch by batch on one query, raw (no ":name" parsing) and in order on
// the query's connection. A batch with a repeat count runs that many times. The first failing
// batch ends the run: its error is thrown, failedBatch() names it and failedAt() says where it
// stopped, so that a run whose time ran out can go on from there: the batches before it
// completed (and, outside a transaction, committed) and must not run twice.
//
// Used on the thread that uses the query's connection.
class SqlTextRun
{
public:
    explicit SqlTextRun(db::Query &query) : m_query(query) {}

    // Runs the batches from `from` on as commands and returns the last row count the server gave
    // (0 when none did). Unless the last batch defines a procedure, trigger, function or view
    // (whose body would take it in), the line " select @@ROWCOUNT cnt" is added to it and the
    // count read from that.
    qint64 execute(const QList<SqlBatch> &batches, SqlTextPosition from = {});

    // Runs every batch and returns the first result set that one of them gives; a result without
    // columns when none did. rowsAffected() then tells what the statements changed.
    db::ResultSet open(const QList<SqlBatch> &batches);
    // After open(): the row count of the last statement that reported one (an UPDATE's rows
    // affected), -1 when none did.
    qint64 rowsAffected() const { return m_rowsAffected; }

    // Number of the batch that failed (0 before a failure).
    int failedBatch() const { return m_failedBatch; }
    // The run of a batch that failed; meaningful only after a failure.
    SqlTextPosition failedAt() const { return m_failedAt; }

private:
    void prepare(const SqlBatch &batch, SqlTextPosition at);

    db::Query &m_query;
    int m_failedBatch = 0;
    qint64 m_rowsAffected = -1;
    SqlTextPosition m_failedAt;
};

} // namespace tools
