#include "db/BoundParameters.h"

#include "db/DatabaseError.h"

#include <QDateTime>

#include <cstring>

namespace db {

namespace {

// Longest nvarchar and varchar that are not (max): longer values must be declared (max), or the
// driver cuts them.
constexpr qsizetype maxUnicodeLength = 4000;
constexpr qsizetype maxAnsiLength = 8000;

[[noreturn]] void notConvertible(const QString &name, const char *type)
{
    throw DatabaseError(
        QStringLiteral("The value of the parameter :%1 is not a valid %2").arg(name, QLatin1String(type)));
}

} // namespace

struct BoundParameters::Buffer
{
    std::vector<char> data;
    SQLLEN indicator = 0;
};

BoundParameters::BoundParameters() = default;
BoundParameters::~BoundParameters() = default;

void BoundParameters::bind(const OdbcHandle &statement, int marker, const QString &name,
                           const QVariant &value, ParamType type)
{
    auto buffer = std::make_unique<Buffer>();
    const bool isNull = type == ParamType::Null || !value.isValid() || value.isNull();
    SQLSMALLINT cType = SQL_C_WCHAR;
    SQLSMALLINT sqlType = SQL_WVARCHAR;
    SQLULEN columnSize = 1;
    SQLSMALLINT digits = 0;

    const auto store = [&](const void *data, size_t size) {
        buffer->data.resize(std::max<size_t>(size, 1));
        if (size > 0)
            std::memcpy(buffer->data.data(), data, size);
        buffer->indicator = SQLLEN(size);
    };

    switch (type) {
    case ParamType::Unicode:
    case ParamType::Ansi:
    case ParamType::Null: {
        const bool ansi = type == ParamType::Ansi;
        const QString text = isNull ? QString() : value.toString();
        const qsizetype length = text.size();
        const bool isLong = length > (ansi ? maxAnsiLength : maxUnicodeLength);
        sqlType =
            ansi ? (isLong ? SQL_LONGVARCHAR : SQL_VARCHAR) : (isLong ? SQL_WLONGVARCHAR : SQL_WVARCHAR);
        columnSize = SQLULEN(std::max<qsizetype>(length, 1));
        store(text.utf16(), size_t(length) * sizeof(char16_t));
        break;
    }
    case ParamType::Int: {
        cType = SQL_C_SLONG;
        sqlType = SQL_INTEGER;
        columnSize = 10;
        SQLINTEGER number = 0;
        if (!isNull) {
            bool ok = false;
            number = value.toInt(&ok);
            if (!ok)
                notConvertible(name, "int");
        }
        store(&number, sizeof number);
        break;
    }
    case ParamType::BigInt: {
        cType = SQL_C_SBIGINT;
        sqlType = SQL_BIGINT;
        columnSize = 19;
        SQLBIGINT number = 0;
        if (!isNull) {
            bool ok = false;
            number = value.toLongLong(&ok);
            if (!ok)
                notConvertible(name, "bigint");
        }
        store(&number, sizeof number);
        break;
    }
    case ParamType::Bool: {
        cType = SQL_C_BIT;
        sqlType = SQL_BIT;
        const unsigned char bit = (!isNull && value.toBool()) ? 1 : 0;
        store(&bit, sizeof bit);
        break;
    }
    case ParamType::DateTime: {
        cType = SQL_C_TYPE_TIMESTAMP;
        sqlType = SQL_TYPE_TIMESTAMP;
        columnSize = 23;
        digits = 3;
        SQL_TIMESTAMP_STRUCT stamp = {};
        if (!isNull) {
            QDateTime dateTime = value.toDateTime();
            if (!dateTime.isValid() && value.canConvert<QDate>() && value.toDate().isValid())
                dateTime = QDateTime(value.toDate(), QTime(0, 0));
            if (!dateTime.isValid())
                notConvertible(name, "date and time");
            const QDate date = dateTime.date();
            const QTime time = dateTime.time();
            stamp.year = SQLSMALLINT(date.year());
            stamp.month = SQLUSMALLINT(date.month());
            stamp.day = SQLUSMALLINT(date.day());
            stamp.hour = SQLUSMALLINT(time.hour());
            stamp.minute = SQLUSMALLINT(time.minute());
            stamp.second = SQLUSMALLINT(time.second());
            stamp.fraction = SQLUINTEGER(time.msec()) * 1000000u;
        }
        store(&stamp, sizeof stamp);
        break;
    }
    }
    if (isNull)
        buffer->indicator = SQL_NULL_DATA;

    const SQLRETURN rc =
        SQLBindParameter(statement.get(), SQLUSMALLINT(marker), SQL_PARAM_INPUT, cType, sqlType, columnSize,
                         digits, buffer->data.data(), SQLLEN(buffer->data.size()), &buffer->indicator);
    statement.check(rc, "SQLBindParameter");
    m_buffers.push_back(std::move(buffer));
}

} // namespace db
