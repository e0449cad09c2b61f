#include "db/ResultSet.h"

#include "db/DatabaseError.h"
#include "db/ResultData.h"
#include "db/RowRanks.h"
#include "db/SortText.h"
#include "db/ValueTextRanks.h"

#include <algorithm>

namespace db {

namespace {

const std::shared_ptr<const ResultData> &emptyData()
{
    static const std::shared_ptr<const ResultData> data = std::make_shared<ResultData>();
    return data;
}

RowRanks rankSortKey(const ColumnStore &store)
{
    if (store.kind() == ColumnStore::Kind::Decimal)
        return rankDecimalTexts(store);
    if (std::optional<RowRanks> dates = rankDateTexts(store))
        return std::move(*dates);
    return rankRows(store);
}

} // namespace

ResultSet::ResultSet() : m_data(emptyData()) {}

ResultSet::ResultSet(std::shared_ptr<const ResultData> data) : m_data(data ? std::move(data) : emptyData()) {}

int ResultSet::columnCount() const
{
    return int(m_data->columns.size());
}

QString ResultSet::columnName(int column) const
{
    return m_data->columns.at(column).name;
}

const ResultColumn &ResultSet::column(int column) const
{
    return m_data->columns.at(column);
}

int ResultSet::fieldIndex(const QString &name) const
{
    for (int i = 0; i < columnCount(); ++i) {
        if (m_data->columns[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

int ResultSet::rowCount() const
{
    return m_data->rowCount;
}

QVariant ResultSet::value(int row, int column) const
{
    if (row < 0 || row >= rowCount() || column < 0 || column >= columnCount())
        return {};
    return m_data->stores[size_t(column)].value(physicalRow(row));
}

QVariant ResultSet::value(int row, const QString &field) const
{
    return value(row, requireField(field));
}

const ColumnStore &ResultSet::store(int column) const
{
    return m_data->stores[size_t(column)];
}

bool ResultSet::isNull(int row, int column) const
{
    if (row < 0 || row >= rowCount() || column < 0 || column >= columnCount())
        return true;
    return m_data->stores[size_t(column)].isNull(physicalRow(row));
}

void ResultSet::first()
{
    m_current = 0;
}

void ResultSet::next()
{
    if (m_current < rowCount())
        ++m_current;
}

void ResultSet::previous()
{
    if (m_current > -1)
        --m_current;
}

void ResultSet::last()
{
    m_current = std::max(0, rowCount() - 1);
}

bool ResultSet::eof() const
{
    return m_current >= rowCount();
}

bool ResultSet::bof() const
{
    return m_current < 0 || rowCount() == 0;
}

void ResultSet::setRecordNo(int row)
{
    m_current = std::clamp(row, 0, rowCount());
}

QVariant ResultSet::field(const QString &name) const
{
    const int column = requireField(name);
    if (m_current < 0 || m_current >= rowCount())
        throw DatabaseError(QStringLiteral("There is no current record (field \"%1\")").arg(name));
    return value(m_current, column);
}

int ResultSet::requireField(const QString &name) const
{
    const int column = fieldIndex(name);
    if (column < 0)
        throw DatabaseError(QStringLiteral("Field \"%1\" not found").arg(name));
    return column;
}

void ResultSet::sort(const QString &sortText)
{
    std::vector<std::pair<const ColumnStore *, bool>> columns;
    for (const SortKey &key : parseSortText(sortText))
        columns.emplace_back(&m_data->stores[size_t(requireField(key.field))], key.descending);

    m_sortText = sortText;
    m_current = 0;
    if (columns.empty()) {
        m_order.clear();
        return;
    }
    std::vector<RowRanks> ranks;
    ranks.reserve(columns.size());
    std::vector<RankedKey> keys;
    for (const auto &[store, descending] : columns) {
        ranks.push_back(rankSortKey(*store));
        keys.push_back({&ranks.back(), descending});
    }
    m_order = orderByRanks(keys, rowCount());
}

std::vector<int> ResultSet::sortFollowing(const QString &sortText, const std::vector<int> &rows)
{
    std::vector<int> fetched;
    fetched.reserve(rows.size());
    for (const int row : rows)
        fetched.push_back(row >= 0 && row < rowCount() ? physicalRow(row) : -1);
    sort(sortText);
    std::vector<int> shownAt(static_cast<size_t>(rowCount()));
    for (int row = 0; row < rowCount(); ++row)
        shownAt[size_t(physicalRow(row))] = row;
    std::vector<int> result;
    result.reserve(rows.size());
    for (const int row : fetched)
        result.push_back(row < 0 ? -1 : shownAt[size_t(row)]);
    return result;
}

qint64 ResultSet::overheadBytes() const
{
    qint64 bytes = qint64(sizeof(ResultData) + m_order.capacity() * sizeof(int));
    for (const ColumnStore &store : m_data->stores)
        bytes += store.overheadBytes();
    return bytes;
}

qint64 ResultSet::textBytes() const
{
    qint64 bytes = 0;
    for (const ColumnStore &store : m_data->stores)
        bytes += store.textBytes();
    return bytes;
}

} // namespace db
