#include "view/gui/ResultGridModel.h"

#include "app/InterfaceLanguage.h"
#include "app/Translation.h"
#include "db/ResultSetModel.h"

#include <QDate>
#include <QFont>

namespace view {

const QList<ResultGridModel::Column> &ResultGridModel::columns()
{
    static const QList<Column> list = {
        {QStringLiteral("db"), QStringLiteral("База данных"), 99},
        {QStringLiteral("crdate"), QStringLiteral("Дата созд."), 69},
        {QStringLiteral("xt"), QStringLiteral("Тип объекта"), 145},
        {QStringLiteral("xn"), QStringLiteral("Имя объекта"), 160},
        {QStringLiteral("parent_table"),
         QStringLiteral("Имя таблицы (для триггеров, индексов, ограничений, дефолтов и пр.)"), 127},
        {QStringLiteral("rows"), QStringLiteral("К-во записей"), 68},
        {QStringLiteral("Description"), QStringLiteral("Описание"), 163},
    };
    return list;
}

ResultGridModel::ResultGridModel(QObject *parent) : QAbstractTableModel(parent)
{
    bindFields();
    // The titles are translated when they are drawn; a view redraws them when told they changed.
    connect(&app::languageChanges(), &app::LanguageChanges::changed, this,
            [this] { Q_EMIT headerDataChanged(Qt::Horizontal, 0, columnCount() - 1); });
}

void ResultGridModel::setDataSet(const db::ResultSet &dataSet)
{
    beginResetModel();
    m_dataSet = dataSet;
    m_attached = true;
    bindFields();
    endResetModel();
}

void ResultGridModel::clear()
{
    beginResetModel();
    m_dataSet = db::ResultSet();
    m_attached = false;
    bindFields();
    endResetModel();
}

void ResultGridModel::bindFields()
{
    m_fieldIndex.clear();
    for (const Column &column : columns())
        m_fieldIndex << (m_attached ? m_dataSet.fieldIndex(column.field) : -1);
}

void ResultGridModel::setSortText(const QString &sortText)
{
    Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    try {
        const QModelIndexList before = persistentIndexList();
        changePersistentIndexList(before,
                                  db::ResultSetModel::sortFollowing(*this, before, m_dataSet, sortText));
    } catch (...) {
        Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
        throw;
    }
    Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void ResultGridModel::setBoldColumn(int column)
{
    m_boldColumn = column;
    Q_EMIT headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
}

int ResultGridModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() || !m_attached ? 0 : m_dataSet.rowCount();
}

int ResultGridModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(columns().size());
}

QVariant ResultGridModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::TextAlignmentRole))
        return {};
    const int field = m_fieldIndex.value(index.column(), -1);
    if (field < 0)
        return {};
    const QVariant value = m_dataSet.value(index.row(), field);
    if (role == Qt::TextAlignmentRole) {
        const bool number = value.typeId() == QMetaType::Int || value.typeId() == QMetaType::LongLong;
        return number ? QVariant(int(Qt::AlignRight | Qt::AlignVCenter)) : QVariant();
    }
    // The search batches send the creation date as text in style 104 (dd.mm.yyyy); it is shown
    // like every other date of the interface.
    if (columns().at(index.column()).field == QLatin1String("crdate") &&
        value.typeId() == QMetaType::QString) {
        const QDate date = QDate::fromString(value.toString().trimmed(), QStringLiteral("dd.MM.yyyy"));
        if (date.isValid())
            return app::FormatInterfaceDate(date);
    }
    return db::ResultSetModel::displayText(value);
}

QVariant ResultGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return QAbstractTableModel::headerData(section, orientation, role);
    if (role == Qt::DisplayRole && section >= 0 && section < columns().size())
        return app::Translate(columns().at(section).title);
    if (role == Qt::FontRole && section == m_boldColumn) {
        QFont font;
        font.setBold(true);
        return font;
    }
    return {};
}

} // namespace view
