#include "tools/SqlTextRun.h"

#include "db/Query.h"
#include "tools/ModuleDefinition.h"

#include <algorithm>

namespace tools {

void SqlTextRun::prepare(const SqlBatch &batch, SqlTextPosition at)
{
    m_failedBatch = batch.number;
    m_failedAt = at;
    m_query.close();
    m_query.setRaw(true);
    m_query.setSql(batch.lines);
}

qint64 SqlTextRun::execute(const QList<SqlBatch> &batches, SqlTextPosition from)
{
    m_failedBatch = 0;
    qint64 count = 0;
    for (qsizetype b = std::max<qsizetype>(from.batch, 0); b < batches.size(); ++b) {
        const SqlBatch &batch = batches[b];
        for (int i = b == from.batch ? std::max(from.repetition, 0) : 0; i < batch.repeat; ++i) {
            prepare(batch, {b, i});
            const bool last = b == batches.size() - 1 && i == batch.repeat - 1;
            if (last && !StartsWithModuleDefinition(batch.lines.join(QLatin1Char('\n')))) {
                m_query.addLine(QStringLiteral(" select @@ROWCOUNT cnt"));
                // Only the last result set holds the count; a SELECT before it may return rows.
                const db::ResultSet &row = m_query.openLastRow();
                const QVariant cnt = row.rowCount() > 0 && row.fieldIndex(QStringLiteral("cnt")) >= 0
                                         ? row.value(0, QStringLiteral("cnt"))
                                         : QVariant();
                count = cnt.isValid() ? cnt.toLongLong() : 0;
            } else {
                const qint64 rows = m_query.execute();
                if (rows >= 0)
                    count = rows;
            }
        }
    }
    m_failedBatch = 0;
    return count;
}

db::ResultSet SqlTextRun::open(const QList<SqlBatch> &batches)
{
    m_failedBatch = 0;
    m_rowsAffected = -1;
    db::ResultSet first;
    bool found = false;
    for (qsizetype b = 0; b < batches.size(); ++b) {
        const SqlBatch &batch = batches[b];
        for (int i = 0; i < batch.repeat; ++i) {
            prepare(batch, {b, i});
            if (found) {
                m_query.execute();
            } else {
                const db::ResultSet &rows = m_query.open();
                if (rows.columnCount() > 0) {
                    first = rows;
                    found = true;
                }
            }
            if (m_query.rowsAffected() >= 0)
                m_rowsAffected = m_query.rowsAffected();
        }
    }
    m_failedBatch = 0;
    return first;
}

} // namespace tools
