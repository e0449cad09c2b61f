#include "db/ResultSetModel.h"

#include "app/InterfaceLanguage.h"
#include "db/SqlText.h"

#include <QDateTime>

namespace db {

ResultSetModel::ResultSetModel(QObject *parent) : QAbstractTableModel(parent) {}

ResultSetModel::ResultSetModel(const ResultSet &resultSet, QObject *parent)
    : QAbstractTableModel(parent), m_resultSet(resultSet)
{
}

void ResultSetModel::setResultSet(const ResultSet &resultSet)
{
    beginResetModel();
    m_resultSet = resultSet;
    m_titles.clear();
    endResetModel();
}

void ResultSetModel::clear()
{
    setResultSet(ResultSet());
}

void ResultSetModel::setSortText(const QString &sortText)
{
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    try {
        const QModelIndexList before = persistentIndexList();
        changePersistentIndexList(before, sortFollowing(*this, before, m_resultSet, sortText));
    } catch (...) {
        emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
        throw;
    }
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

QModelIndexList ResultSetModel::sortFollowing(const QAbstractItemModel &model, const QModelIndexList &before,
                                              ResultSet &rows, const QString &sortText)
{
    std::vector<int> positions;
    positions.reserve(size_t(before.size()));
    for (const QModelIndex &index : before)
        positions.push_back(index.row());
    const std::vector<int> moved = rows.sortFollowing(sortText, positions);
    QModelIndexList after;
    after.reserve(before.size());
    for (qsizetype i = 0; i < before.size(); ++i) {
        const int row = moved[size_t(i)];
        after << (row < 0 ? QModelIndex() : model.index(row, before[i].column()));
    }
    return after;
}

int ResultSetModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_resultSet.rowCount();
}

int ResultSetModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_resultSet.columnCount();
}

QVariant ResultSetModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return displayText(m_resultSet.value(index.row(), index.column()));
    case Qt::EditRole:
        return m_resultSet.value(index.row(), index.column());
    case Qt::TextAlignmentRole:
        if (m_resultSet.column(index.column()).isNumber())
            return QVariant::fromValue(Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter));
        return {};
    default:
        return {};
    }
}

QVariant ResultSetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= m_resultSet.columnCount())
        return QAbstractTableModel::headerData(section, orientation, role);
    if (role == Qt::DisplayRole || role == Qt::EditRole) {
        const auto title = m_titles.constFind(section);
        return title != m_titles.cend() ? *title : QVariant(m_resultSet.columnName(section));
    }
    return {};
}

bool ResultSetModel::setHeaderData(int section, Qt::Orientation orientation, const QVariant &value, int role)
{
    if (orientation != Qt::Horizontal || section < 0 || section >= m_resultSet.columnCount() ||
        (role != Qt::DisplayRole && role != Qt::EditRole))
        return false;
    m_titles.insert(section, value);
    emit headerDataChanged(orientation, section, section);
    return true;
}

void ResultSetModel::sort(int column, Qt::SortOrder order)
{
    if (column < 0 || column >= m_resultSet.columnCount())
        return;
    setSortText(sqlIdentifier(m_resultSet.columnName(column)) +
                (order == Qt::AscendingOrder ? QStringLiteral(" ASC") : QStringLiteral(" DESC")));
}

QString ResultSetModel::displayText(const QVariant &value)
{
    if (!value.isValid())
        return {};
    switch (value.typeId()) {
    case QMetaType::QDateTime:
        return app::FormatInterfaceDateTime(value.toDateTime());
    case QMetaType::QDate:
        return app::FormatInterfaceDate(value.toDate());
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::QByteArray:
        return QStringLiteral("0x") + QString::fromLatin1(value.toByteArray().left(1024).toHex().toUpper());
    default:
        return value.toString();
    }
}

} // namespace db
