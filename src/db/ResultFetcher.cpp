#include "db/ResultFetcher.h"

#include "db/DatabaseError.h"

#include <QDate>

#include <cstring>

namespace db {

namespace {

constexpr qint64 msecsPerDay = 86400000;
// Columns up to this size (characters or bytes) are bound to buffers.
constexpr SQLULEN maxBoundSize = 8000;
// Size of the bound buffers of one fetch, all columns together.
constexpr size_t fetchBufferBytes = 1024 * 1024;
constexpr int maxRowsPerFetch = 1024;
constexpr qsizetype firstChunk = 4096;
// A decimal's text: its digits plus sign, leading zero, point and terminator.
constexpr size_t maxDecimalDigits = 38;
constexpr size_t decimalExtraChars = 4;

qint64 julianMsecs(const SQL_TIMESTAMP_STRUCT &stamp)
{
    const qint64 day = QDate(stamp.year, stamp.month, stamp.day).toJulianDay();
    const qint64 msecs = ((qint64(stamp.hour) * 60 + stamp.minute) * 60 + stamp.second) * 1000 +
                         qint64(stamp.fraction / 1000000u);
    return day * msecsPerDay + msecs;
}

// Numbers, dates and flags: the C type, buffer size and value type of each fixed-size kind.
struct FixedSizeFetch
{
    SQLSMALLINT cType;
    size_t bytes;
    QMetaType::Type valueType;
};

const FixedSizeFetch &fixedSizeFetch(ColumnStore::Kind kind)
{
    using Kind = ColumnStore::Kind;
    static const FixedSizeFetch bit{SQL_C_BIT, sizeof(unsigned char), QMetaType::Bool};
    static const FixedSizeFetch int32{SQL_C_SLONG, sizeof(SQLINTEGER), QMetaType::Int};
    static const FixedSizeFetch int64{SQL_C_SBIGINT, sizeof(SQLBIGINT), QMetaType::LongLong};
    static const FixedSizeFetch real{SQL_C_DOUBLE, sizeof(double), QMetaType::Double};
    static const FixedSizeFetch stamp{SQL_C_TYPE_TIMESTAMP, sizeof(SQL_TIMESTAMP_STRUCT),
                                      QMetaType::QDateTime};
    static const FixedSizeFetch date{SQL_C_TYPE_DATE, sizeof(SQL_DATE_STRUCT), QMetaType::QDate};
    switch (kind) {
    case Kind::Bool:
        return bit;
    case Kind::Int32:
        return int32;
    case Kind::Int64:
        return int64;
    case Kind::Double:
        return real;
    case Kind::DateTime:
        return stamp;
    case Kind::Date:
        return date;
    case Kind::Text:
    case Kind::Binary:
    case Kind::Decimal:
        break;
    }
    Q_UNREACHABLE();
}

void appendDecimal(ColumnStore &store, const char *text, qsizetype length)
{
    char16_t *target = store.reserveText(length);
    for (qsizetype i = 0; i < length; ++i)
        target[i] = char16_t(static_cast<unsigned char>(text[i]));
    store.commitText(length);
    store.finishText();
}

} // namespace

ResultFetcher::ResultFetcher(const OdbcHandle &statement) : m_statement(statement) {}

void ResultFetcher::describe(int columnCount)
{
    for (int i = 1; i <= columnCount; ++i) {
        std::vector<SQLWCHAR> name(256);
        SQLSMALLINT nameLength = 0;
        SQLSMALLINT sqlType = 0;
        SQLULEN size = 0;
        SQLSMALLINT digits = 0;
        SQLSMALLINT nullable = SQL_NULLABLE_UNKNOWN;
        SQLRETURN rc =
            SQLDescribeColW(m_statement.get(), SQLUSMALLINT(i), name.data(), SQLSMALLINT(name.size()),
                            &nameLength, &sqlType, &size, &digits, &nullable);
        if (SQL_SUCCEEDED(rc) && nameLength >= SQLSMALLINT(name.size())) {
            name.resize(size_t(nameLength) + 1);
            rc = SQLDescribeColW(m_statement.get(), SQLUSMALLINT(i), name.data(), SQLSMALLINT(name.size()),
                                 &nameLength, &sqlType, &size, &digits, &nullable);
        }
        m_statement.check(rc, "SQLDescribeCol");

        ResultColumn info;
        info.name = QString::fromUtf16(reinterpret_cast<const char16_t *>(name.data()),
                                       std::min<qsizetype>(nameLength, qsizetype(name.size()) - 1));
        info.sqlType = sqlType;
        info.size = qint64(size);
        info.decimalDigits = digits;
        info.nullable = nullable != SQL_NO_NULLS;

        Column column;
        column.number = i;
        using Kind = ColumnStore::Kind;
        const auto fetchAs = [&column, &info](Kind kind) {
            const FixedSizeFetch &fetch = fixedSizeFetch(kind);
            column.kind = kind;
            column.cType = fetch.cType;
            column.elementSize = fetch.bytes;
            info.valueType = fetch.valueType;
        };
        switch (sqlType) {
        case SQL_BIT:
            fetchAs(Kind::Bool);
            break;
        case SQL_TINYINT:
        case SQL_SMALLINT:
        case SQL_INTEGER:
            fetchAs(Kind::Int32);
            break;
        case SQL_BIGINT:
            fetchAs(Kind::Int64);
            break;
        case SQL_REAL:
        case SQL_FLOAT:
        case SQL_DOUBLE:
            fetchAs(Kind::Double);
            break;
        case SQL_DECIMAL:
        case SQL_NUMERIC: // money too
            if (digits == 0 && size <= 18) {
                fetchAs(Kind::Int64);
            } else {
                // As the server's text, which is exact and in plain notation: a double turns
                // 50000000.00 into 5e+07 and cannot hold 19 digits. The digits are ASCII, so the
                // narrow form skips the driver's character conversion.
                column.kind = Kind::Decimal;
                column.cType = SQL_C_CHAR;
                column.elementSize = std::max<size_t>(size, maxDecimalDigits) + decimalExtraChars;
            }
            break;
        case SQL_TYPE_TIMESTAMP:
        case SQL_DATETIME:
            fetchAs(Kind::DateTime);
            break;
        case SQL_TYPE_DATE:
            fetchAs(Kind::Date);
            break;
        case SQL_BINARY:
        case SQL_VARBINARY:
        case SQL_LONGVARBINARY:
            column.kind = Kind::Binary;
            column.cType = SQL_C_BINARY;
            column.elementSize = (size > 0 && size <= maxBoundSize) ? size_t(size) : 0;
            info.valueType = QMetaType::QByteArray;
            break;
        case SQL_WCHAR:
        case SQL_WVARCHAR:
            // nvarchar(n) holds n UTF-16 units. Fetched as bytes it arrives as the server sent it,
            // UTF-16LE, without the driver's character-set conversion, which costs more than the
            // rest of reading such a column.
            if (size > 0 && size <= maxBoundSize && Q_BYTE_ORDER == Q_LITTLE_ENDIAN) {
                column.cType = SQL_C_BINARY;
                column.rawUtf16 = true;
                column.elementSize = size * sizeof(char16_t);
            } else if (size > 0 && size <= maxBoundSize) {
                column.elementSize = (size + 1) * sizeof(SQLWCHAR);
            }
            break;
        default:
            // character data and everything else as text: varchar(n) holds at most n characters;
            // small types (guid, time, offsets) have their width as size
            if (size > 0 && size <= maxBoundSize && sqlType != SQL_LONGVARCHAR && sqlType != SQL_WLONGVARCHAR)
                column.elementSize = (std::max<size_t>(size, 64) + 1) * sizeof(SQLWCHAR);
            break;
        }
        m_data->columns.append(info);
        m_data->stores.emplace_back(column.kind);
        m_columns.push_back(std::move(column));
    }
}

void ResultFetcher::bindColumns(int rowsPerFetch)
{
    for (Column &column : m_columns) {
        if (!column.bound)
            continue;
        column.buffer.resize(column.elementSize * size_t(rowsPerFetch));
        column.indicators.resize(size_t(rowsPerFetch));
        m_statement.check(SQLBindCol(m_statement.get(), SQLUSMALLINT(column.number), column.cType,
                                     column.buffer.data(), SQLLEN(column.elementSize),
                                     column.indicators.data()),
                          "SQLBindCol");
    }
}

std::shared_ptr<ResultData> ResultFetcher::fetchAll(int columnCount, qint64 maxRows)
{
    m_data = std::make_shared<ResultData>();
    describe(columnCount);

    // Bind the columns before the first unbounded one; SQLGetData reads the rest in order, which
    // every driver allows.
    size_t rowBytes = 0;
    bool allBound = true;
    for (Column &column : m_columns) {
        if (column.elementSize == 0) {
            allBound = false;
            break;
        }
        column.bound = true;
        rowBytes += column.elementSize + sizeof(SQLLEN);
    }
    int rowsPerFetch =
        allBound
            ? int(std::clamp<size_t>(fetchBufferBytes / std::max<size_t>(rowBytes, 1), 1, maxRowsPerFetch))
            : 1;
    if (maxRows > 0 && maxRows < rowsPerFetch)
        rowsPerFetch = int(maxRows);
    bindColumns(rowsPerFetch);

    SQLULEN fetched = 0;
    std::vector<SQLUSMALLINT> statuses(static_cast<size_t>(rowsPerFetch));
    m_statement.check(SQLSetStmtAttr(m_statement.get(), SQL_ATTR_ROW_ARRAY_SIZE,
                                     reinterpret_cast<SQLPOINTER>(SQLULEN(rowsPerFetch)), 0),
                      "SQLSetStmtAttr");
    m_statement.check(SQLSetStmtAttr(m_statement.get(), SQL_ATTR_ROWS_FETCHED_PTR, &fetched, 0),
                      "SQLSetStmtAttr");
    m_statement.check(SQLSetStmtAttr(m_statement.get(), SQL_ATTR_ROW_STATUS_PTR, statuses.data(), 0),
                      "SQLSetStmtAttr");

    const auto restore = [this] {
        SQLFreeStmt(m_statement.get(), SQL_UNBIND);
        SQLSetStmtAttr(m_statement.get(), SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(SQLULEN(1)),
                       0);
        SQLSetStmtAttr(m_statement.get(), SQL_ATTR_ROWS_FETCHED_PTR, nullptr, 0);
        SQLSetStmtAttr(m_statement.get(), SQL_ATTR_ROW_STATUS_PTR, nullptr, 0);
    };
    try {
        for (;;) {
            if (maxRows >= 0 && m_data->rowCount >= maxRows)
                break;
            fetched = 0;
            const SQLRETURN rc = SQLFetch(m_statement.get());
            if (rc == SQL_NO_DATA)
                break;
            m_statement.check(rc, "SQLFetch");
            for (SQLULEN row = 0; row < fetched; ++row) {
                if (maxRows >= 0 && m_data->rowCount >= maxRows)
                    break;
                if (statuses[row] == SQL_ROW_ERROR)
                    throw DatabaseError(QStringLiteral("The driver could not read row %1 of the result")
                                            .arg(m_data->rowCount + 1));
                for (Column &column : m_columns) {
                    if (column.bound)
                        readBound(column, int(row));
                    else
                        readUnbound(column);
                }
                ++m_data->rowCount;
            }
        }
    } catch (...) {
        restore();
        throw;
    }
    restore();
    for (ColumnStore &store : m_data->stores)
        store.squeeze();
    return std::move(m_data);
}

void ResultFetcher::readBound(Column &column, int row)
{
    ColumnStore &store = m_data->stores[size_t(column.number - 1)];
    const SQLLEN indicator = column.indicators[size_t(row)];
    if (indicator == SQL_NULL_DATA) {
        store.appendNull();
        return;
    }
    const char *value = column.buffer.data() + column.elementSize * size_t(row);
    switch (column.kind) {
    case ColumnStore::Kind::Bool:
        store.appendInteger(*reinterpret_cast<const unsigned char *>(value) != 0);
        break;
    case ColumnStore::Kind::Int32: {
        SQLINTEGER number;
        std::memcpy(&number, value, sizeof number);
        store.appendInteger(number);
        break;
    }
    case ColumnStore::Kind::Int64: {
        SQLBIGINT number;
        std::memcpy(&number, value, sizeof number);
        store.appendInteger(number);
        break;
    }
    case ColumnStore::Kind::Double: {
        double number;
        std::memcpy(&number, value, sizeof number);
        store.appendDouble(number);
        break;
    }
    case ColumnStore::Kind::DateTime: {
        SQL_TIMESTAMP_STRUCT stamp;
        std::memcpy(&stamp, value, sizeof stamp);
        store.appendDateTime(julianMsecs(stamp));
        break;
    }
    case ColumnStore::Kind::Date: {
        SQL_DATE_STRUCT date;
        std::memcpy(&date, value, sizeof date);
        store.appendDate(QDate(date.year, date.month, date.day).toJulianDay());
        break;
    }
    case ColumnStore::Kind::Text: {
        const size_t capacity = column.elementSize - (column.rawUtf16 ? 0 : sizeof(SQLWCHAR));
        if (indicator == SQL_NO_TOTAL || size_t(indicator) > capacity)
            throw DatabaseError(QStringLiteral("The value of column \"%1\" is longer than its declared size")
                                    .arg(m_data->columns[column.number - 1].name));
        store.appendText(reinterpret_cast<const char16_t *>(value), qsizetype(indicator) / 2);
        break;
    }
    case ColumnStore::Kind::Decimal:
        if (indicator == SQL_NO_TOTAL || size_t(indicator) >= column.elementSize)
            throw DatabaseError(QStringLiteral("The value of column \"%1\" is longer than its declared size")
                                    .arg(m_data->columns[column.number - 1].name));
        appendDecimal(store, value, qsizetype(indicator));
        break;
    case ColumnStore::Kind::Binary:
        if (indicator == SQL_NO_TOTAL || size_t(indicator) > column.elementSize)
            throw DatabaseError(QStringLiteral("The value of column \"%1\" is longer than its declared size")
                                    .arg(m_data->columns[column.number - 1].name));
        store.appendBinary(value, qsizetype(indicator));
        break;
    }
}

void ResultFetcher::readUnbound(Column &column)
{
    ColumnStore &store = m_data->stores[size_t(column.number - 1)];
    const SQLUSMALLINT number = SQLUSMALLINT(column.number);
    SQLLEN indicator = 0;

    if (column.kind == ColumnStore::Kind::Text || column.kind == ColumnStore::Kind::Binary) {
        const bool text = column.kind == ColumnStore::Kind::Text;
        const qsizetype unit = text ? qsizetype(sizeof(SQLWCHAR)) : 1;
        qsizetype room = firstChunk;
        for (bool firstPiece = true;; firstPiece = false) {
            // room for the value's next piece plus the terminator that the driver adds to texts
            char *target =
                text ? reinterpret_cast<char *>(store.reserveText(room + 1)) : store.reserveBinary(room);
            const SQLLEN bufferBytes = SQLLEN(text ? (room + 1) * unit : room);
            const SQLRETURN rc =
                SQLGetData(m_statement.get(), number, column.cType, target, bufferBytes, &indicator);
            if (rc == SQL_NO_DATA) {
                text ? store.commitText(0) : store.commitBinary(0);
                break;
            }
            m_statement.check(rc, "SQLGetData");
            if (indicator == SQL_NULL_DATA) {
                text ? store.commitText(0) : store.commitBinary(0);
                if (!firstPiece)
                    break;
                store.appendNull();
                return;
            }
            const bool truncated = indicator == SQL_NO_TOTAL || indicator > bufferBytes - (text ? unit : 0);
            if (!truncated) {
                const qsizetype written = qsizetype(indicator) / unit;
                text ? store.commitText(written) : store.commitBinary(written);
                break;
            }
            text ? store.commitText(room) : store.commitBinary(room);
            // the indicator tells how much was left before this piece, when the driver knows
            room = indicator == SQL_NO_TOTAL ? room * 2
                                             : std::max<qsizetype>(qsizetype(indicator) / unit - room, 1);
        }
        text ? store.finishText() : store.finishBinary();
        return;
    }

    union {
        unsigned char bit;
        SQLINTEGER int32;
        SQLBIGINT int64;
        double real;
        SQL_TIMESTAMP_STRUCT stamp;
        SQL_DATE_STRUCT date;
        char decimal[maxDecimalDigits + decimalExtraChars];
    } value{};
    m_statement.check(SQLGetData(m_statement.get(), number, column.cType, &value, sizeof value, &indicator),
                      "SQLGetData");
    if (indicator == SQL_NULL_DATA) {
        store.appendNull();
        return;
    }
    switch (column.kind) {
    case ColumnStore::Kind::Bool:
        store.appendInteger(value.bit != 0);
        break;
    case ColumnStore::Kind::Int32:
        store.appendInteger(value.int32);
        break;
    case ColumnStore::Kind::Int64:
        store.appendInteger(value.int64);
        break;
    case ColumnStore::Kind::Double:
        store.appendDouble(value.real);
        break;
    case ColumnStore::Kind::DateTime:
        store.appendDateTime(julianMsecs(value.stamp));
        break;
    case ColumnStore::Kind::Date:
        store.appendDate(QDate(value.date.year, value.date.month, value.date.day).toJulianDay());
        break;
    case ColumnStore::Kind::Decimal:
        if (indicator == SQL_NO_TOTAL || size_t(indicator) >= sizeof value.decimal)
            throw DatabaseError(QStringLiteral("The value of column \"%1\" is longer than its declared size")
                                    .arg(m_data->columns[column.number - 1].name));
        appendDecimal(store, value.decimal, qsizetype(indicator));
        break;
    default:
        break;
    }
}

} // namespace db
