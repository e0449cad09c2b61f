#include "db/ValueTextRanks.h"

#include "db/ColumnStore.h"
#include "db/DecimalText.h"

#include <QDate>

#include <algorithm>
#include <utility>

namespace db {

namespace {

int digitsAt(QStringView text, qsizetype at, qsizetype count)
{
    int value = 0;
    for (qsizetype i = at; i < at + count; ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9')
            return -1;
        value = value * 10 + (c - u'0');
    }
    return value;
}

// Julian day of a dd.mm.yyyy text; nullopt when the text is not a valid date in that form.
std::optional<qint64> dayOf(QStringView text)
{
    if (text.size() != 10 || text[2] != QLatin1Char('.') || text[5] != QLatin1Char('.'))
        return std::nullopt;
    const int day = digitsAt(text, 0, 2);
    const int month = digitsAt(text, 3, 2);
    const int year = digitsAt(text, 6, 4);
    if (day < 0 || month < 0 || year < 0 || !QDate::isValid(year, month, day))
        return std::nullopt;
    return QDate(year, month, day).toJulianDay();
}

// Ranks of rows sorted by a key: equal keys share a rank, NULL rows keep rank 0.
template <class Key, class Compare>
RowRanks ranksOfSorted(std::vector<std::pair<Key, int>> &keyed, int rowCount, Compare compare)
{
    std::sort(keyed.begin(), keyed.end(),
              [&compare](const auto &a, const auto &b) { return compare(a.first, b.first) < 0; });
    RowRanks result;
    result.ranks.assign(size_t(rowCount), 0);
    quint32 rank = 0;
    for (size_t i = 0; i < keyed.size(); ++i) {
        if (i == 0 || compare(keyed[i - 1].first, keyed[i].first) != 0)
            ++rank;
        result.ranks[size_t(keyed[i].second)] = rank;
    }
    result.maxRank = rank;
    return result;
}

} // namespace

RowRanks rankDecimalTexts(const ColumnStore &store)
{
    std::vector<std::pair<DecimalKey, int>> keyed;
    keyed.reserve(size_t(store.size()));
    for (int row = 0; row < store.size(); ++row) {
        if (!store.isNull(row))
            keyed.emplace_back(decimalKey(store.text(row)), row);
    }
    return ranksOfSorted(keyed, store.size(), compareDecimalKeys);
}

std::optional<RowRanks> rankDateTexts(const ColumnStore &store)
{
    if (store.kind() != ColumnStore::Kind::Text)
        return std::nullopt;
    const int rows = store.size();
    std::vector<std::pair<qint64, int>> days; // (day, row)
    for (int row = 0; row < rows; ++row) {
        if (store.isNull(row))
            continue;
        const std::optional<qint64> day = dayOf(store.text(row));
        if (!day)
            return std::nullopt;
        days.emplace_back(*day, row);
    }
    if (days.empty())
        return std::nullopt;
    return ranksOfSorted(days, rows, [](qint64 a, qint64 b) { return a < b ? -1 : (b < a ? 1 : 0); });
}

} // namespace db
