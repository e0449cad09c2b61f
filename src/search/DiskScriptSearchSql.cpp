#include "search/DiskScriptSearchSql.h"

#include "app/Translation.h"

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
    return {
        u"set dateformat dmy;"_s,
        u"IF OBJECT_ID('tempdb.dbo.##db_search_res', 'U') IS  NULL"_s,
        u"CREATE TABLE ##db_search_res(   "_s,
        u"[db] [nvarchar](258) NULL,"_s,
        u"[crdate] [datetime] NULL, "_s,
        u"[type] [nvarchar](40) NULL, "_s,
        u"[name] [nvarchar](4000) NULL,  "_s,
        u"[tablename] [nvarchar](128) NULL,"_s,
        u"[rows] int null, "_s,
        u"[content] [nvarchar](4000) NULL, "_s,
        u"[Description] [nvarchar](4000) NULL, "_s,
        u") ON [PRIMARY]; "_s,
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
