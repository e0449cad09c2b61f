#include "db/ResultColumn.h"

#include <sql.h>

namespace db {

bool ResultColumn::isNumber() const
{
    return valueType == QMetaType::Int || valueType == QMetaType::LongLong ||
           valueType == QMetaType::Double || sqlType == SQL_DECIMAL || sqlType == SQL_NUMERIC;
}

} // namespace db
