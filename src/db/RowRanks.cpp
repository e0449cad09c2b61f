#include "db/RowRanks.h"

#include "db/ColumnStore.h"
#include "db/FoldedText.h"

#include <QHashFunctions>

#include <algorithm>
#include <numeric>

namespace db {

namespace {

struct TextItem
{
    const char16_t *text;
    qsizetype length;
    quint32 distinct;
};

// Folded code unit at a depth, -1 past the end so that a prefix sorts first.
inline int unitAt(const TextItem &item, qsizetype depth)
{
    return depth < item.length ? int(foldCase(item.text[depth])) : -1;
}

int compareFrom(const TextItem &a, const TextItem &b, qsizetype depth)
{
    return compareFolded(a.text + depth, a.length - depth, b.text + depth, b.length - depth);
}

// Multikey quicksort: partitions on one code unit at a time, so a shared prefix is read once per
// text instead of once per comparison. Explicit stack: the equal part goes one unit deeper and a
// long common prefix would otherwise recurse once per unit.
void sortTexts(std::vector<TextItem> &items)
{
    struct Range
    {
        size_t begin;
        size_t end;
        qsizetype depth;
    };
    constexpr size_t smallRange = 16;
    std::vector<Range> pending{{0, items.size(), 0}};
    while (!pending.empty()) {
        auto [begin, end, depth] = pending.back();
        pending.pop_back();
        while (end - begin > 1) {
            if (end - begin < smallRange) {
                // A structured binding cannot be captured by clang before version 16.
                const qsizetype sortDepth = depth;
                std::sort(items.begin() + qsizetype(begin), items.begin() + qsizetype(end),
                          [sortDepth](const TextItem &a, const TextItem &b) {
                              return compareFrom(a, b, sortDepth) < 0;
                          });
                break;
            }
            const int first = unitAt(items[begin], depth);
            const int middle = unitAt(items[begin + (end - begin) / 2], depth);
            const int last = unitAt(items[end - 1], depth);
            const int pivot = std::max(std::min(first, middle), std::min(std::max(first, middle), last));
            // items[begin, less) < pivot, [less, i) == pivot, [greater, end) > pivot
            size_t less = begin;
            size_t greater = end;
            for (size_t i = begin; i < greater;) {
                const int unit = unitAt(items[i], depth);
                if (unit < pivot)
                    std::swap(items[less++], items[i++]);
                else if (unit > pivot)
                    std::swap(items[i], items[--greater]);
                else
                    ++i;
            }
            if (less - begin > 1)
                pending.push_back({begin, less, depth});
            if (end - greater > 1)
                pending.push_back({greater, end, depth});
            if (pivot < 0) // every text of the equal part has ended: they are equal
                break;
            begin = less;
            end = greater;
            ++depth;
        }
    }
}

RowRanks rankTexts(const ColumnStore &store)
{
    const int rows = store.size();
    RowRanks result;
    result.ranks.assign(size_t(rows), 0);

    // Identical texts are sorted once: results often repeat a value thousands of times.
    std::vector<TextItem> items;
    std::vector<quint32> distinctOfRow(size_t(rows), 0);
    size_t slotCount = 16;
    while (slotCount < size_t(rows) * 2)
        slotCount *= 2;
    std::vector<quint32> table(slotCount, 0); // distinct index + 1, 0 = free
    std::vector<size_t> hashes;
    for (int row = 0; row < rows; ++row) {
        if (store.isNull(row))
            continue;
        const QStringView text = store.text(row);
        const size_t hash = qHash(text);
        size_t slot = hash & (slotCount - 1);
        for (;;) {
            const quint32 entry = table[slot];
            if (entry == 0) {
                table[slot] = quint32(items.size() + 1);
                distinctOfRow[size_t(row)] = quint32(items.size());
                items.push_back({text.utf16(), text.size(), quint32(items.size())});
                hashes.push_back(hash);
                break;
            }
            const TextItem &known = items[entry - 1];
            if (hashes[entry - 1] == hash && QStringView(known.text, known.length) == text) {
                distinctOfRow[size_t(row)] = entry - 1;
                break;
            }
            slot = (slot + 1) & (slotCount - 1);
        }
    }
    table = {};
    hashes = {};

    sortTexts(items);
    std::vector<quint32> rankOfDistinct(items.size(), 0);
    quint32 rank = 0;
    for (size_t i = 0; i < items.size(); ++i) {
        if (i == 0 || compareFrom(items[i - 1], items[i], 0) != 0)
            ++rank;
        rankOfDistinct[items[i].distinct] = rank;
    }
    for (int row = 0; row < rows; ++row) {
        if (!store.isNull(row))
            result.ranks[size_t(row)] = rankOfDistinct[distinctOfRow[size_t(row)]];
    }
    result.maxRank = rank;
    return result;
}

RowRanks rankByComparison(const ColumnStore &store)
{
    const int rows = store.size();
    RowRanks result;
    result.ranks.assign(size_t(rows), 0);
    std::vector<int> order;
    order.reserve(size_t(rows));
    for (int row = 0; row < rows; ++row) {
        if (!store.isNull(row))
            order.push_back(row);
    }
    std::sort(order.begin(), order.end(), [&store](int a, int b) { return store.compare(a, b) < 0; });
    quint32 rank = 0;
    for (size_t i = 0; i < order.size(); ++i) {
        if (i == 0 || store.compare(order[i - 1], order[i]) != 0)
            ++rank;
        result.ranks[size_t(order[i])] = rank;
    }
    result.maxRank = rank;
    return result;
}

} // namespace

RowRanks rankRows(const ColumnStore &store)
{
    return store.kind() == ColumnStore::Kind::Text ? rankTexts(store) : rankByComparison(store);
}

std::vector<int> orderByRanks(const std::vector<RankedKey> &keys, int rowCount)
{
    std::vector<int> order(static_cast<size_t>(rowCount));
    std::iota(order.begin(), order.end(), 0);
    std::vector<int> sorted(order.size());
    std::vector<size_t> starts;
    // Least significant key first; each pass is a stable counting sort, so earlier keys decide and
    // ties keep the row order.
    for (auto key = keys.rbegin(); key != keys.rend(); ++key) {
        const std::vector<quint32> &ranks = key->ranks->ranks;
        const quint32 maxRank = key->ranks->maxRank;
        const auto bucket = [&](int row) {
            const quint32 rank = ranks[size_t(row)];
            return size_t(key->descending ? maxRank - rank : rank);
        };
        starts.assign(size_t(maxRank) + 2, 0);
        for (int row : order)
            ++starts[bucket(row) + 1];
        std::partial_sum(starts.begin(), starts.end(), starts.begin());
        for (int row : order)
            sorted[starts[bucket(row)]++] = row;
        order.swap(sorted);
    }
    return order;
}

} // namespace db
