#include "support/TdsReply.h"

namespace testsupport {

TdsReply &TdsReply::procedure(qint64 innerRowCount, int returnStatus)
{
    Item item;
    item.kind = Item::Kind::Procedure;
    item.count = innerRowCount;
    item.number = returnStatus;
    m_items.append(item);
    return *this;
}

} // namespace testsupport
