#include "search/BuildQFAO.h"

#include "search/ObjectSearchBatch.h"
#include "search/ResultStore.h"

namespace search {

using namespace Qt::StringLiterals;

QStringList BuildQFAO(JobsPart jobs)
{
    QStringList lines{u"set dateformat dmy"_s};
    lines << ObjectSearchBatch::DeclarationLines(ObjectBatchVariant::AllDatabases);
    QStringList names;
    for (const ResultStore::Column &column : ResultStore::Columns())
        names << column.name;
    lines << u"insert #db_search_res ("_s + names.join(u", "_s) + u")"_s;
    // The branches' values have no bound (a job's command, a long table name); under ANSI_WARNINGS
    // one value longer than its column fails the insert and with it the whole search, so each is
    // cut to its column's width (an explicit conversion cuts without an error). Cut as Unicode:
    // the varchar Description takes the code page of tempdb on the insert, as before.
    QStringList values;
    for (const ResultStore::Column &column : ResultStore::Columns()) {
        const QString value = u"r."_s + column.resultColumn;
        values << (column.width > 0 ? u"convert(nvarchar(%1), %2)"_s.arg(column.width).arg(value) : value);
    }
    lines << u"select "_s + values.join(u", "_s);
    lines << u"from ("_s;
    lines << ObjectSearchBatch::BranchLines(ObjectBatchVariant::AllDatabases, jobs);
    lines << u") r"_s;
    return lines;
}

} // namespace search
