#include "view/gui/TableViewModel.h"

#include <QBrush>
#include <QColor>
#include <QFont>

namespace view {

bool TableViewModel::IsSuspendedText(const QString &text)
{
    return text.trimmed() == QLatin1String("SUSPENDED");
}

void TableViewModel::setBoldColumn(int column)
{
    m_boldColumn = column;
    if (columnCount() > 0)
        Q_EMIT headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
}

QVariant TableViewModel::data(const QModelIndex &index, int role) const
{
    if (role == Qt::BackgroundRole || role == Qt::ForegroundRole) {
        if (!IsSuspendedText(db::ResultSetModel::data(index, Qt::DisplayRole).toString()))
            return {};
        return role == Qt::BackgroundRole ? QBrush(QColor(255, 0, 0)) : QBrush(Qt::white);
    }
    const QVariant value = db::ResultSetModel::data(index, role);
    // char(n) columns come padded with blanks (sp_who2's status, command, login…): they only
    // push the text out of its column.
    if (role == Qt::DisplayRole && value.typeId() == QMetaType::QString)
        return value.toString().trimmed();
    return value;
}

QVariant TableViewModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role == Qt::FontRole && orientation == Qt::Horizontal && section == m_boldColumn) {
        QFont font;
        font.setBold(true);
        return font;
    }
    return db::ResultSetModel::headerData(section, orientation, role);
}

} // namespace view
