#include "search/LinkedPostgresSearch.h"

#include "connection/ConnectionString.h"
#include "search/LinkedServerText.h"
#include "search/SqlLabel.h"

namespace search {

using namespace Qt::StringLiterals;

namespace {

// A label of the remote text: translated, then quoted for PostgreSQL.
QString label(const QString &text)
{
    return PostgresStringLiteral(TranslatedLabel(text));
}

QString likeAny(const QStringList &expressions, const QString &pattern)
{
    // PostgreSQL's like is case-sensitive; SQL Server's and MySQL's usual collations are not.
    const QString literal = PostgresStringLiteral(LinkedLikePattern(pattern));
    QStringList tests;
    for (const QString &expression : expressions)
        tests << expression + u" ilike "_s + literal;
    return u"("_s + tests.join(u" or "_s) + u")"_s;
}

// The eight result columns, each cast to text so that every part of the union agrees; "as"
// before every alias, which "rows" needs before version 14.
QString columns(const QString &db, const QString &xt, const QString &xn, const QString &parent,
                const QString &mainText, const QString &description)
{
    return u"select "_s + db + u"::text as db, null::text as crdate, "_s + xt + u"::text as xt, "_s + xn +
           u"::text as xn, "_s + parent + u"::text as parent_table, null::text as rows, "_s + mainText +
           u"::text as main_text, "_s + description + u"::text as description"_s;
}

QString columnDetails()
{
    static const char16_t *const labels[][2] = {
        {u"Схема данных:", u"table_schema"},
        {u"Таблица:", u"table_name"},
        {u"Столбец:", u"column_name"},
        {u"Значение по умолчанию:", u"column_default"},
        {u"Допустимы ли значения NULL:", u"is_nullable"},
        {u"Тип данных:", u"data_type"},
        {u"Макс. длина строки:", u"character_maximum_length"},
        {u"Точность:", u"numeric_precision"},
        {u"Ключевое поле:", u"is_identity"},
        {u"Разрешено обновление:", u"is_updatable"},
    };
    const QString separator = u"'&#x14;'"_s;
    QStringList items{label(u"База данных: "_s), u"table_catalog"_s};
    for (const auto &pair : labels)
        items << separator << label(QString::fromUtf16(pair[0])) << QString::fromUtf16(pair[1]);
    items << separator;
    return u"concat("_s + items.join(u", "_s) + u")"_s;
}

bool asked(PostgresPart part, const LinkedSearchRequest &r)
{
    switch (part) {
    case PostgresPart::Functions:
        return r.any({u"p", u"fn", u"ifn", u"tf"});
    case PostgresPart::Tables:
        return r.any({u"u"});
    case PostgresPart::Users:
        return r.any({u"user"});
    case PostgresPart::Columns:
        return r.any({u"fld"});
    case PostgresPart::Indexes:
        return r.any({u"idx"});
    case PostgresPart::Triggers:
        return r.any({u"tr"});
    }
    return false;
}

QString partText(PostgresPart part, const LinkedSearchRequest &r)
{
    const QString where = u" where "_s;
    const QString filter = likeAny(PostgresFilterColumns(part, r.scope), r.pattern);
    switch (part) {
    case PostgresPart::Functions:
        // current_database(): a function belongs to the database it was read from, whoever owns it.
        return columns(u"current_database()"_s, label(u"Процедура"_s), u"pp.proname"_s, u"null"_s,
                       u"pg_catalog.pg_get_functiondef(pp.oid)"_s, u"null"_s) +
               u" from pg_catalog.pg_proc pp where pp.prokind <> 'a' and "_s + filter;
    case PostgresPart::Tables:
        return columns(u"table_catalog"_s, label(u"Таблица"_s), u"table_name"_s, u"null"_s, u"null"_s,
                       u"null"_s) +
               u" from information_schema.tables where table_schema not in ('information_schema', "
               u"'pg_catalog') "
               u"and "_s +
               filter;
    case PostgresPart::Users:
        return columns(u"datname"_s, label(u"Пользователь"_s), u"usename"_s, u"'pg_stat_activity'"_s,
                       u"null"_s, u"left(client_addr::text, 20)"_s) +
               u" from pg_stat_activity"_s + where + filter;
    case PostgresPart::Columns:
        return columns(u"table_catalog"_s, label(u"Поле таблицы"_s), u"column_name"_s, u"table_name"_s,
                       columnDetails(), u"left(data_type::text, 20)"_s) +
               u" from information_schema.columns"_s + where + filter;
    case PostgresPart::Indexes:
        return columns(u"t.table_catalog"_s, label(u"Индекс"_s), u"pi.indexname"_s, u"pi.tablename"_s,
                       u"pi.indexdef"_s, u"pi.schemaname"_s) +
               u" from pg_indexes pi join information_schema.tables t on t.table_name=pi.tablename"_s +
               where + filter;
    case PostgresPart::Triggers:
        return columns(u"trigger_catalog"_s, label(u"Триггер"_s), u"trigger_name"_s, u"event_object_table"_s,
                       u"action_statement"_s, u"concat(action_timing, ' ', event_manipulation)"_s) +
               u" from information_schema.triggers"_s + where + filter;
    }
    return {};
}

} // namespace

QStringList PostgresFilterColumns(PostgresPart part, int scope)
{
    const auto pick = [scope](const QStringList &all, const QStringList &names, const QStringList &texts) {
        return scope == 1 ? names : scope == 2 ? texts : all;
    };
    switch (part) {
    case PostgresPart::Functions:
        return pick({u"pp.proname"_s, u"pg_catalog.pg_get_functiondef(pp.oid)"_s}, {u"pp.proname"_s},
                    {u"pg_catalog.pg_get_functiondef(pp.oid)"_s});
    case PostgresPart::Tables:
        return {u"table_name"_s};
    case PostgresPart::Users:
        return {u"usename"_s};
    case PostgresPart::Columns:
        return {u"column_name"_s};
    case PostgresPart::Indexes:
        return pick({u"pi.indexname"_s, u"pi.indexdef"_s}, {u"pi.indexname"_s}, {u"pi.indexdef"_s});
    case PostgresPart::Triggers:
        return pick({u"trigger_name"_s, u"action_statement"_s}, {u"trigger_name"_s}, {u"action_statement"_s});
    }
    return {};
}

QStringList LinkedPostgresServersQuery()
{
    QStringList lines = connection::LinkedServerTableLines();
    lines << u"select distinct SRV_NAME from #ls"_s << u"where SRV_NAME like 'Postgre%'"_s << QString() << u"drop table #ls"_s;
    return lines;
}

QStringList PostgresSearchQuery(const QString &server, const LinkedSearchRequest &request)
{
    static const PostgresPart parts[] = {PostgresPart::Functions, PostgresPart::Tables,
                                         PostgresPart::Users,     PostgresPart::Columns,
                                         PostgresPart::Indexes,   PostgresPart::Triggers};
    QStringList texts;
    for (const PostgresPart part : parts) {
        if (asked(part, request))
            texts << partText(part, request);
    }
    if (texts.isEmpty())
        return {};
    return {u"select * from "_s + OpenQueryCall(server, u"   "_s + texts.join(u" union "_s)) + u" "_s};
}

} // namespace search
