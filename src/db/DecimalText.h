#pragma once

#include <QStringView>

namespace db {

// Decimal, numeric and money values are kept as the text the server sends ("-1234.5600", "0.50",
// ".5"): a double holds neither 19 digits nor most fractions exactly. A key orders such texts by
// their value, however many digits they have; leading zeros, trailing zeros of the fraction and
// the sign of zero do not count. The key views the text, which must outlive it.
struct DecimalKey
{
    bool negative = false;
    QStringView whole;    // without leading zeros
    QStringView fraction; // without trailing zeros
};

DecimalKey decimalKey(QStringView text);
// -1, 0 or 1.
int compareDecimalKeys(const DecimalKey &a, const DecimalKey &b);
int compareDecimalText(QStringView a, QStringView b);

} // namespace db
