#pragma once

#include <QList>
#include <QString>

namespace search {

// The object kinds a search can be limited to: the check box of the search panel and the batch
// parameter (a bit) that carries its state. Listed in the order the object search batch
// declares them.
struct KindFlag
{
    QString parameter;
    QString checkBox;
};
const QList<KindFlag> &KindFlags();

} // namespace search
