#include "view/ObjectSource.h"

#include "db/ResultSet.h"

namespace view {

QStringList ObjectSourceQueryLines()
{
    return {QStringLiteral("select  sc.text from syscomments sc right join sysobjects so on sc.id = so.id "
                           "where  so.name = :nm and so.uid = coalesce(schema_id(:sch), so.uid) "
                           "order by so.id, sc.number, sc.colid")};
}

QString JoinSourceChunks(const db::ResultSet &chunks)
{
    const int column = chunks.fieldIndex(QStringLiteral("text"));
    QString text;
    if (column < 0)
        return text;
    for (int row = 0; row < chunks.rowCount(); ++row)
        text += chunks.value(row, column).toString();
    return text;
}

} // namespace view
