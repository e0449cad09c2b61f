#pragma once

#include "db/OdbcHandle.h"
#include "db/ResultData.h"

#include <memory>

namespace db {

// Reads the current result set of a statement completely into compact column stores. Columns of
// bounded size are bound to buffers and fetched many rows per call; from the first column of
// unbounded size on ((max) types, text, xml) the values are read with SQLGetData, one row per call.
class ResultFetcher
{
public:
    explicit ResultFetcher(const OdbcHandle &statement);
    // maxRows >= 0 stops after that many rows; SQLMoreResults then skips the rest of the set.
    std::shared_ptr<ResultData> fetchAll(int columnCount, qint64 maxRows = -1);

private:
    struct Column
    {
        int number = 0; // 1-based
        ColumnStore::Kind kind = ColumnStore::Kind::Text;
        SQLSMALLINT cType = SQL_C_WCHAR;
        bool rawUtf16 = false;  // text fetched as its UTF-16LE bytes
        size_t elementSize = 0; // 0: unbounded, read with SQLGetData
        bool bound = false;
        std::vector<char> buffer;
        std::vector<SQLLEN> indicators;
    };
    void describe(int columnCount);
    void bindColumns(int rowsPerFetch);
    void readBound(Column &column, int row);
    void readUnbound(Column &column);

    const OdbcHandle &m_statement;
    std::shared_ptr<ResultData> m_data;
    std::vector<Column> m_columns;
};

} // namespace db
