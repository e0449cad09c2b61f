#pragma once

#include <QList>
#include <QString>

namespace db {

struct SortKey
{
    QString field;
    bool descending = false;

    bool operator==(const SortKey &other) const = default;
};

// The sort text of a client-side record set: a comma-separated list of fields, each a plain name
// or a [bracketed name] ("]]" for "]"), optionally followed by ASC or DESC. An unbracketed name may
// hold blanks ("Index type DESC"). An empty text means the original order. Throws
// DatabaseError for a malformed text.
QList<SortKey> parseSortText(const QString &text);

} // namespace db
