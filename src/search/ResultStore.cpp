#include "search/ResultStore.h"

namespace search::ResultStore {

QStringList CreateTableLines()
{
    return {
        QStringLiteral("if object_id('tempdb..##db_search_res')is not null drop table tempdb..##db_search_res"),
        QStringLiteral("create table tempdb..##db_search_res (db nvarchar(40), crdate datetime, type nvarchar(40), "
                       "name nvarchar(4000), tablename nvarchar(100), rows int, content nvarchar(4000)"),
        QStringLiteral(",Description varchar(4000))"),
        QString(),
        QStringLiteral("delete from tempdb..##db_search_res"),
    };
}

QStringList ReadRowsLines()
{
    return {
        QStringLiteral("select db, convert(varchar,crdate,104) crdate, type xt, name xn, tablename parent_table, "
                       "rows,content main_text, Description from"),
        QStringLiteral("##db_search_res"),
    };
}

} // namespace search::ResultStore
