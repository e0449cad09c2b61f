#include "view/TableSampleSql.h"

#include "app/Translation.h"
#include "db/SqlText.h"
#include "search/LinkedServerText.h"

namespace view {

using namespace Qt::StringLiterals;

QStringList Top100ValuesSql(const QString &column, const QString &schema, const QString &table)
{
    const QString name = db::sqlIdentifier(column);
    return {u"Select top 100 "_s + name + u", count(*) "_s +
            db::sqlIdentifier(app::Translate(u"Количество записей"_s)) + u" from "_s +
            db::sqlQualifiedName(schema, table) + u" group by "_s + name + u" order by 2 desc"_s};
}

QStringList FirstRowsSql(const QString &schema, const QString &table)
{
    return {u"select top 100 * from "_s + db::sqlQualifiedName(schema, table)};
}

QString MySqlTableName(const QString &schemaTable)
{
    const qsizetype point = schemaTable.indexOf(QLatin1Char('.'));
    if (point < 0)
        return search::MySqlName(schemaTable);
    return search::MySqlName(schemaTable.left(point)) + u"."_s +
           search::MySqlName(schemaTable.mid(point + 1));
}

QStringList LinkedMySqlTop100ValuesSql(const QString &server, const QString &column,
                                       const QString &schemaTable)
{
    const QString name = search::MySqlName(column);
    const QString remote = u"SELECT "_s + name + u", count(*) `K-BO` from "_s + MySqlTableName(schemaTable) +
                           u" group by "_s + name + u" order by 2 desc LIMIT 100;"_s;
    return {u"Select * FROM "_s + search::OpenQueryCall(server, remote)};
}

QStringList LinkedMySqlFirstRowsSql(const QString &server, const QString &schemaTable)
{
    return {
        u"select * from "_s +
        search::OpenQueryCall(server, u"SELECT * FROM "_s + MySqlTableName(schemaTable) + u" LIMIT 100;"_s)};
}

} // namespace view
