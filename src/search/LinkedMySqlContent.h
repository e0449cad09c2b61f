#pragma once

#include <QString>
#include <QStringList>

namespace search {

// BuildQContent: the query whose column "a" describes a table or a column found on a linked
// MySQL server (the column list, one line each); empty for rows of other types. `type` is the
// row's label as the grid shows it (translated).
QStringList BuildQContent(const QString &type, const QString &server, const QString &name,
                          const QString &parent, const QString &description);

} // namespace search
