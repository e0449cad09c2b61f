#include "search/ResultStore.h"

#include "db/Query.h"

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

void Recreate(db::Query &createQuery)
{
    createQuery.close();
    createQuery.setSql(CreateTableLines());
    createQuery.execute();
}

void Reopen(db::Query &readQuery)
{
    readQuery.close();
    readQuery.setSql(ReadRowsLines());
    readQuery.open();
}

} // namespace search::ResultStore
