#pragma once

#include "db/ColumnStore.h"
#include "db/ResultColumn.h"

#include <QString>
#include <QVariant>

#include <memory>
#include <vector>

namespace db {

struct ResultData;

// A static client-side cursor: the rows of one result set held in memory, a sort order applied on
// the client and a current row. Copies share the rows (cheaply) but each has its own order and
// current row. NULL is an invalid QVariant. Rows are counted from 0 in the current sort order.
//
// Not thread-safe; a ResultSet is used on one thread at a time.
class ResultSet
{
public:
    ResultSet();
    explicit ResultSet(std::shared_ptr<const ResultData> data);

    int columnCount() const;
    QString columnName(int column) const;
    const ResultColumn &column(int column) const;
    // Index of the field of that name regardless of case; -1 when there is none.
    int fieldIndex(const QString &name) const;

    int rowCount() const;
    bool isEmpty() const { return rowCount() == 0; }
    QVariant value(int row, int column) const;
    // Throws DatabaseError when the result has no such field.
    QVariant value(int row, const QString &field) const;
    bool isNull(int row, int column) const;
    // The stored values of a column and the stored row behind a shown one, for callers that read
    // many values without building QVariants.
    const ColumnStore &store(int column) const;
    int storedRow(int row) const { return physicalRow(row); }

    // Current row. After fetching and after sorting the current row is the first one.
    void first();
    void next();
    void previous();
    void last();
    bool eof() const;
    bool bof() const;
    // Index of the current row (0 = first); rowCount() when past the end.
    int recordNo() const { return m_current; }
    void setRecordNo(int row);
    // Value of a field in the current row. Throws DatabaseError when the field does not exist or
    // there is no current row.
    QVariant field(const QString &name) const;

    // Sorts by a sort text ("a", "a DESC", "[Index type] ASC", "a, b DESC"); stable, NULLs
    // first when ascending and last when descending, texts without regard to case, decimals by
    // value, and a text column whose values are all dates written dd.mm.yyyy by the date. An empty
    // text restores the fetched order. Throws DatabaseError for an unknown field or malformed text.
    void sort(const QString &sortText);
    QString sortText() const { return m_sortText; }
    // Sorts as sort() does and returns where the rows shown at the given positions before the sort
    // are shown now (-1 for a position out of range), so that a grid keeps its current row and
    // selection on the same records.
    std::vector<int> sortFollowing(const QString &sortText, const std::vector<int> &rows);

    // Both hold the rows of one fetch (copies of a result share its rows).
    bool sharesRows(const ResultSet &other) const { return m_data == other.m_data; }

    // Bytes this result holds besides the UTF-16 text of its values.
    qint64 overheadBytes() const;
    qint64 textBytes() const;

private:
    int physicalRow(int row) const { return m_order.empty() ? row : m_order[size_t(row)]; }
    int requireField(const QString &name) const;

    std::shared_ptr<const ResultData> m_data;
    std::vector<int> m_order; // empty: fetched order
    QString m_sortText;
    int m_current = 0;
};

} // namespace db
