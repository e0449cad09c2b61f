#include "search/LinkedMySqlContent.h"

#include "app/Translation.h"
#include "db/SqlText.h"
#include "search/LinkedServerText.h"
#include "search/SqlLabel.h"

namespace search {

using namespace Qt::StringLiterals;

namespace {

// One line per column of the remote table, as items of FOR XML PATH (its carriage returns come
// back as "&#x0D;", which the grid turns into line breaks).
QString columnList(const QString &server, const QString &remoteCondition)
{
    const QString remote =
        u"SELECT COLUMN_NAME, DATA_TYPE, CHARACTER_MAXIMUM_LENGTH, NUMERIC_PRECISION, IS_NULLABLE, "
        u"CHARACTER_SET_NAME, COLLATION_NAME, COLUMN_KEY, EXTRA, COLUMN_COMMENT FROM "
        u"INFORMATION_SCHEMA.COLUMNS "
        u"WHERE "_s +
        remoteCondition + u";"_s;
    return u"isnull((SELECT COLUMN_NAME + ' ' + left(cast(DATA_TYPE as nvarchar(max)), 20) + ' ' + case "
           u"when DATA_TYPE = 'varchar' then '(' + cast(CHARACTER_MAXIMUM_LENGTH as varchar(20)) + ')' "
           u"when DATA_TYPE = 'int' then ' ' + "_s +
           SqlLabel(u"точность: "_s) + u" + cast(NUMERIC_PRECISION as varchar(20)) else '' end + ' ' + "_s +
           SqlLabel(u"Обязательное поле: "_s) + u" + case when isnull(IS_NULLABLE, 'YES') = 'YES' then "_s +
           SqlLabel(u"Нет"_s) + u" else "_s + SqlLabel(u"Да"_s) + u" end + ' ' + "_s +
           SqlLabel(u"Описание: "_s) +
           u" + isnull(cast(COLUMN_COMMENT as nvarchar(max)), '') + isnull(EXTRA, '') + char(13) as 'data()' FROM "_s +
           OpenQueryCall(server, remote) + u" FOR XML PATH('')), '')"_s;
}

QString schemaAndTableEqual(const QString &name)
{
    return u"CONCAT(TABLE_SCHEMA, \".\", TABLE_NAME) = "_s + MySqlStringLiteral(name, QLatin1Char('"'));
}

} // namespace

QStringList BuildQContent(const QString &type, const QString &server, const QString &name,
                          const QString &parent, const QString &description)
{
    if (type == app::Translate(u"Таблица"_s)) {
        return {u"SELECT "_s + SqlLabel(u"Описание таблицы: "_s) + u" + "_s + db::sqlLiteral(description) +
                u" + char(13) + char(13) + "_s + columnList(server, schemaAndTableEqual(name)) + u" a"_s};
    }
    if (type == app::Translate(u"Поле таблицы"_s)) {
        return {u"SELECT "_s +
                columnList(server, u"COLUMN_NAME = "_s + MySqlStringLiteral(name, QLatin1Char('"')) +
                                       u" AND "_s + schemaAndTableEqual(parent)) +
                u" a"_s};
    }
    return {};
}

} // namespace search
