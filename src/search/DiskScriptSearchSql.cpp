#include "search/DiskScriptSearchSql.h"

#include "app/Translation.h"
#include "search/ResultStore.h"

namespace search {

using namespace Qt::StringLiterals;

namespace {

// The label between the fixed SQL punctuation around it in a translated fragment; a translator
// who changed the punctuation still gets the words, with doubled quotes made single again.
QString labelOf(const QString &fragment, const QString &prefix, const QString &suffix)
{
    QString label = fragment;
    if (label.startsWith(prefix))
        label.remove(0, prefix.size());
    if (label.endsWith(suffix))
        label.chop(suffix.size());
    return label.replace(u"''"_s, u"'"_s);
}

} // namespace

QStringList DiskResultTableLines()
{
    // The file rows join those of an all-databases search when one ran before; alone, the table
    // is made here. The rows' dates are written as yyyymmdd (style 112), so no date format is
    // set: a SET DATEFORMAT in a batch of its own would stay on the user's connection.
    QStringList definitions;
    for (const ResultStore::Column &column : ResultStore::Columns())
        definitions << column.name + u' ' + column.type;
    return {
        u"if object_id('tempdb..#db_search_res') is null"_s,
        u"create table #db_search_res ("_s + definitions.join(u", "_s) + u")"_s,
    };
}

QString DiskRowDatabaseLabel()
{
    return labelOf(app::Translate(u"select 'Диск','"_s), u"select '"_s, u"','"_s);
}

QString DiskRowTypeLabel()
{
    return labelOf(app::Translate(u"' ,'Файл' ,'"_s), u"' ,'"_s, u"' ,'"_s);
}

} // namespace search
