#include "search/ResultStore.h"

#include "db/Query.h"
#include "search/ResultRow.h"

namespace search::ResultStore {

using namespace Qt::StringLiterals;

const QList<Column> &Columns()
{
    static const QList<Column> columns = {
        {u"db"_s, u"nvarchar(258)"_s, ResultColumn::db, 258},
        {u"crdate"_s, u"datetime"_s, ResultColumn::crdate, 0},
        {u"type"_s, u"nvarchar(40)"_s, ResultColumn::xt, 40},
        {u"name"_s, u"nvarchar(4000)"_s, ResultColumn::xn, 4000},
        {u"tablename"_s, u"nvarchar(128)"_s, ResultColumn::parentTable, 128},
        {u"rows"_s, u"bigint"_s, ResultColumn::rows, 0},
        {u"content"_s, u"nvarchar(4000)"_s, ResultColumn::mainText, 4000},
        {u"Description"_s, u"varchar(4000)"_s, ResultColumn::description, 4000},
        {u"sch"_s, u"nvarchar(128)"_s, ResultColumn::schema, 128},
    };
    return columns;
}

Column ColumnNamed(const QString &name)
{
    for (const Column &column : Columns()) {
        if (column.name == name)
            return column;
    }
    return {};
}

QStringList CreateTableLines()
{
    QStringList definitions;
    for (const Column &column : Columns())
        definitions << column.name + u' ' + column.type;
    // The statement is broken before its last column.
    const QString last = definitions.takeLast();
    return {
        u"if object_id('tempdb..#db_search_res') is not null drop table #db_search_res"_s,
        u"create table #db_search_res ("_s + definitions.join(u", "_s),
        u","_s + last + u")"_s,
    };
}

QStringList ReadRowsLines()
{
    return {
        u"select db, convert(varchar,crdate,104) crdate, type xt, name xn, tablename parent_table, "
        "rows,content main_text, Description, sch from"_s,
        u"#db_search_res"_s,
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
