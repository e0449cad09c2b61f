#include "support/TdsReply.h"

namespace testsupport {

TdsReply &TdsReply::resultSet(const QList<TdsColumn> &columns, const QList<QVariantList> &rows)
{
    Item item;
    item.kind = Item::Kind::ResultSet;
    item.columns = columns;
    item.rows = rows;
    item.count = rows.size();
    m_items.append(item);
    return *this;
}

TdsReply &TdsReply::generatedRows(const QList<TdsColumn> &columns, qint64 count, RowGenerator generator)
{
    Item item;
    item.kind = Item::Kind::GeneratedRows;
    item.columns = columns;
    item.count = count;
    item.generator = std::move(generator);
    m_items.append(item);
    return *this;
}

TdsReply &TdsReply::repeatedRows(const QList<TdsColumn> &columns, const QList<QVariantList> &rows,
                                 qint64 count)
{
    Item item;
    item.kind = Item::Kind::RepeatedRows;
    item.columns = columns;
    item.rows = rows;
    item.count = rows.isEmpty() ? 0 : count;
    m_items.append(item);
    return *this;
}

TdsReply &TdsReply::rowCount(qint64 n)
{
    Item item;
    item.kind = Item::Kind::RowCount;
    item.count = n;
    m_items.append(item);
    return *this;
}

TdsReply &TdsReply::error(int number, const QString &message, int severity, int state)
{
    Item item;
    item.kind = Item::Kind::Error;
    item.number = number;
    item.message = message;
    item.severity = severity;
    item.state = state;
    m_items.append(item);
    return *this;
}

TdsReply &TdsReply::info(int number, const QString &message)
{
    Item item;
    item.kind = Item::Kind::Info;
    item.number = number;
    item.message = message;
    item.severity = 0;
    m_items.append(item);
    return *this;
}

TdsReply &TdsReply::delay(int milliseconds)
{
    Item item;
    item.kind = Item::Kind::Delay;
    item.milliseconds = milliseconds;
    m_items.append(item);
    return *this;
}

TdsReply &TdsReply::dropConnection()
{
    Item item;
    item.kind = Item::Kind::Drop;
    m_items.append(item);
    return *this;
}

} // namespace testsupport
