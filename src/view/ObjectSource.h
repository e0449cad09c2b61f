#pragma once

#include <QStringList>

namespace db {
class ResultSet;
}

namespace view {

// The query that loads an object's source from syscomments, by name (parameter "nm") and schema
// (parameter "sch"; NULL when the row did not say, then every schema's object of that name), in
// the current database. Long sources come back in several chunks, in their stored order.
QStringList ObjectSourceQueryLines();

// The chunks of the source joined into one text. A chunk boundary may fall anywhere, even inside
// a word, so the chunks are joined without adding anything between them. NULL (an object without
// source, such as a table) counts as empty.
QString JoinSourceChunks(const db::ResultSet &chunks);

} // namespace view
