#pragma once

#include <QMetaType>
#include <QString>

namespace db {

// Description of one column of a result set as the driver reported it.
struct ResultColumn
{
    QString name;
    int sqlType = 0;       // ODBC SQL type code (SQL_INTEGER, SQL_WVARCHAR, ...)
    qint64 size = 0;       // column size: characters for text, precision for numbers
    int decimalDigits = 0; // scale of decimals, fraction digits of date-times
    bool nullable = true;
    QMetaType::Type valueType = QMetaType::QString; // type of the QVariant values

    // Numbers, including decimals, whose values are their exact text.
    bool isNumber() const;
};

} // namespace db
