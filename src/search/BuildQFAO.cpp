#include "search/BuildQFAO.h"

#include "search/ObjectSearchBatch.h"

namespace search {

using namespace Qt::StringLiterals;

QStringList BuildQFAO()
{
    QStringList lines{u"set dateformat dmy"_s};
    lines << ObjectSearchBatch::DeclarationLines(ObjectBatchVariant::AllDatabases);
    lines << u"insert ##db_search_res (db, crdate, type, name, tablename, rows, content, Description)"_s;
    lines << ObjectSearchBatch::BranchLines(ObjectBatchVariant::AllDatabases);
    return lines;
}

} // namespace search
