#include "search/LinkedMySqlSearch.h"

#include "search/LinkedServerText.h"
#include "search/SqlLabel.h"

namespace search {

using namespace Qt::StringLiterals;

namespace {

// The privilege columns of mysql.user (the word + "_priv"), in the order the list shows them.
const char *const privileges[] = {
    "Select",      "Insert",    "Update",         "Delete",
    "Create",      "Drop",      "Reload",         "Shutdown",
    "Process",     "File",      "Grant",          "References",
    "Index",       "Show_db",   "Super",          "Create_tmp_table",
    "Lock_tables", "Execute",   "Repl_slave",     "Repl_client",
    "Create_view", "Show_view", "Create_routine", "Alter_routine",
    "Create_user", "Event",     "Trigger",        "Create_tablespace",
};

QString dq(const QString &value)
{
    return MySqlStringLiteral(value, QLatin1Char('"'));
}

// "(A LIKE "p" OR B LIKE "p")" for the filter columns of the part.
QString likeAny(const QStringList &columns, const QString &pattern)
{
    const QString literal = dq(LinkedLikePattern(pattern));
    QStringList tests;
    for (const QString &column : columns)
        tests << column + QStringLiteral(" LIKE ") + literal;
    return QLatin1Char('(') + tests.join(QStringLiteral(" OR ")) + QLatin1Char(')');
}

struct PartText
{
    QString outerColumns;    // the eight result columns over the remote ones
    QString remoteSelect;    // the remote select up to its WHERE
    QString remoteCondition; // a fixed condition ANDed before the filter, or empty
};

PartText partText(MySqlPart part)
{
    const QString date = QStringLiteral("convert(varchar(10), %1, 104)");
    switch (part) {
    case MySqlPart::Tables:
        return {
            date.arg(QStringLiteral("CREATE_TIME")) + QStringLiteral(" crdate, ") +
                SqlLabel(QStringLiteral("Таблица")) +
                QStringLiteral(" xt, TABLE_SCHEMA + '.' + TABLE_NAME xn, null parent_table, TABLE_ROWS rows, "
                               "null main_text, null Description"),
            QStringLiteral(
                "SELECT CREATE_TIME, TABLE_SCHEMA, TABLE_NAME, TABLE_ROWS FROM INFORMATION_SCHEMA.TABLES"),
            {}};
    case MySqlPart::Columns:
        return {QStringLiteral("null crdate, ") + SqlLabel(QStringLiteral("Поле таблицы")) +
                    QStringLiteral(
                        " xt, COLUMN_NAME xn, TABLE_SCHEMA + '.' + TABLE_NAME parent_table, null rows, "
                        "null main_text, cast(COLUMN_COMMENT as nvarchar(max)) Description"),
                QStringLiteral("SELECT TABLE_SCHEMA, TABLE_NAME, COLUMN_NAME, COLUMN_COMMENT FROM "
                               "INFORMATION_SCHEMA.COLUMNS"),
                {}};
    case MySqlPart::Procedures:
    case MySqlPart::Functions:
        return {date.arg(QStringLiteral("CREATED")) + QStringLiteral(" crdate, ") +
                    SqlLabel(part == MySqlPart::Procedures ? QStringLiteral("Процедура")
                                                           : QStringLiteral("Функция")) +
                    QStringLiteral(
                        " xt, ROUTINE_NAME xn, null parent_table, null rows, cast(ROUTINE_DEFINITION as "
                        "nvarchar(max)) main_text, left(cast(ROUTINE_COMMENT as nvarchar(max)), 255) "
                        "Description"),
                QStringLiteral("SELECT CREATED, ROUTINE_NAME, ROUTINE_DEFINITION, ROUTINE_COMMENT FROM "
                               "INFORMATION_SCHEMA.ROUTINES"),
                part == MySqlPart::Procedures ? QStringLiteral("ROUTINE_TYPE = \"PROCEDURE\"")
                                              : QStringLiteral("ROUTINE_TYPE <> \"PROCEDURE\"")};
    case MySqlPart::Triggers:
        return {date.arg(QStringLiteral("CREATED")) + QStringLiteral(" crdate, ") +
                    SqlLabel(QStringLiteral("Триггер")) +
                    QStringLiteral(" xt, TRIGGER_NAME xn, EVENT_OBJECT_TABLE parent_table, null rows, "
                                   "cast(ACTION_STATEMENT as nvarchar(max)) main_text, "
                                   "left(EVENT_MANIPULATION, 255) Description"),
                QStringLiteral(
                    "SELECT CREATED, TRIGGER_NAME, EVENT_OBJECT_TABLE, ACTION_STATEMENT, EVENT_MANIPULATION "
                    "FROM INFORMATION_SCHEMA.TRIGGERS"),
                {}};
    case MySqlPart::KeyColumns:
        return {QStringLiteral("null crdate, ") + SqlLabel(QStringLiteral("Индекс")) +
                    QStringLiteral(
                        " xt, CONSTRAINT_NAME xn, TABLE_SCHEMA + '.' + TABLE_NAME parent_table, null rows, "
                        "null main_text, COLUMN_NAME Description"),
                QStringLiteral("SELECT CONSTRAINT_NAME, TABLE_SCHEMA, TABLE_NAME, COLUMN_NAME FROM "
                               "INFORMATION_SCHEMA.KEY_COLUMN_USAGE"),
                {}};
    case MySqlPart::Users: {
        QStringList cases;
        for (const char *word : privileges) {
            const QString name = QString::fromLatin1(word);
            cases << QStringLiteral("case when %1_priv = \"Y\" then \"%1 \" else \"\" end").arg(name);
        }
        return {date.arg(QStringLiteral("password_last_changed")) + QStringLiteral(" crdate, ") +
                    SqlLabel(QStringLiteral("Пользователь")) +
                    QStringLiteral(" xt, u xn, null parent_table, null rows, priv main_text, ") +
                    SqlLabel(QStringLiteral("HOST: ")) + QStringLiteral(" + Host Description"),
                QStringLiteral("SELECT User AS u, Host, password_last_changed, CONCAT(") +
                    cases.join(QStringLiteral(", ")) + QStringLiteral(") AS priv FROM mysql.user"),
                {}};
    }
    }
    return {};
}

bool asked(MySqlPart part, const LinkedSearchRequest &r)
{
    switch (part) {
    case MySqlPart::Tables:
        return r.any({u"u"});
    case MySqlPart::Columns:
        return r.any({u"fld"});
    case MySqlPart::Procedures:
        return r.any({u"p"});
    case MySqlPart::Functions:
        return r.any({u"fn", u"ifn", u"tf"});
    case MySqlPart::Triggers:
        return r.any({u"tr"});
    case MySqlPart::KeyColumns:
        return r.any({u"c"});
    case MySqlPart::Users:
        return r.any({u"user"});
    }
    return false;
}

} // namespace

QStringList MySqlFilterColumns(MySqlPart part, int scope)
{
    const auto pick = [scope](const QStringList &all, const QStringList &names, const QStringList &texts) {
        return scope == 1 ? names : scope == 2 ? texts : all;
    };
    switch (part) {
    case MySqlPart::Tables:
        return pick({u"TABLE_NAME"_s}, {u"TABLE_NAME"_s}, {u"TABLE_COMMENT"_s});
    case MySqlPart::Columns:
        return pick({u"COLUMN_NAME"_s, u"COLUMN_COMMENT"_s}, {u"COLUMN_NAME"_s}, {u"COLUMN_COMMENT"_s});
    case MySqlPart::Procedures:
    case MySqlPart::Functions:
        return pick({u"ROUTINE_NAME"_s, u"ROUTINE_DEFINITION"_s, u"ROUTINE_COMMENT"_s}, {u"ROUTINE_NAME"_s},
                    {u"ROUTINE_DEFINITION"_s, u"ROUTINE_COMMENT"_s});
    case MySqlPart::Triggers:
        return pick({u"TRIGGER_NAME"_s, u"ACTION_STATEMENT"_s}, {u"TRIGGER_NAME"_s}, {u"ACTION_STATEMENT"_s});
    case MySqlPart::KeyColumns:
        return pick({u"CONSTRAINT_NAME"_s}, {u"CONSTRAINT_NAME"_s}, {u"COLUMN_NAME"_s});
    case MySqlPart::Users:
        return {u"User"_s};
    }
    return {};
}

QStringList AppendMySqlServerQuery(const QString &server, const LinkedSearchRequest &request)
{
    static const MySqlPart parts[] = {MySqlPart::Tables,    MySqlPart::Columns,  MySqlPart::Procedures,
                                      MySqlPart::Functions, MySqlPart::Triggers, MySqlPart::KeyColumns,
                                      MySqlPart::Users};
    QStringList lines;
    for (const MySqlPart part : parts) {
        if (!asked(part, request))
            continue;
        const PartText text = partText(part);
        QString where = likeAny(MySqlFilterColumns(part, request.scope), request.pattern);
        if (!text.remoteCondition.isEmpty())
            where = text.remoteCondition + QStringLiteral(" AND ") + where;
        if (!lines.isEmpty())
            lines << QStringLiteral("UNION");
        lines << QStringLiteral("SELECT ") + LinkedServerValue(server) + QStringLiteral(" db, ") +
                     text.outerColumns;
        lines << QStringLiteral("FROM ") +
                     OpenQueryCall(server,
                                   text.remoteSelect + QStringLiteral(" WHERE ") + where + QLatin1Char(';'));
    }
    return lines;
}

QStringList MySqlObjectQuery(const QStringList &servers, const LinkedSearchRequest &request)
{
    QStringList lines;
    for (const QString &server : servers) {
        const QStringList part = AppendMySqlServerQuery(server, request);
        if (part.isEmpty())
            continue;
        if (!lines.isEmpty())
            lines << QStringLiteral("UNION");
        lines << part;
    }
    return lines;
}

QStringList MySqlColumnListQuery(const QString &server, const LinkedSearchRequest &request)
{
    const QString remote =
        QStringLiteral("SELECT A.TABLE_SCHEMA, A.TABLE_NAME, A.COLUMN_NAME, A.COLUMN_COMMENT FROM "
                       "INFORMATION_SCHEMA.COLUMNS A WHERE A.TABLE_SCHEMA NOT IN (\"mysql\", \"innodb\", "
                       "\"performance_schema\", \"information_schema\") AND A.TABLE_NAME LIKE ") +
        dq(LinkedLikePattern(request.mask)) +
        QStringLiteral(" AND (A.DATA_TYPE LIKE \"%text%\" OR A.DATA_TYPE LIKE \"%char%\");");
    return {QStringLiteral("SELECT ") + LinkedServerValue(server) +
                QStringLiteral(" db, TABLE_SCHEMA, TABLE_NAME, COLUMN_NAME, COLUMN_COMMENT"),
            QStringLiteral("FROM ") + OpenQueryCall(server, remote)};
}

QStringList MySqlCountQuery(const QString &server, const QString &schema, const QString &table,
                            const QString &column, const QString &pattern)
{
    const QString remote = QStringLiteral("SELECT COUNT(*) AS qty FROM ") + MySqlName(schema) +
                           QLatin1Char('.') + MySqlName(table) + QStringLiteral(" WHERE ") +
                           MySqlName(column) + QStringLiteral(" LIKE ") +
                           MySqlStringLiteral(LinkedLikePattern(pattern)) + QLatin1Char(';');
    return {QStringLiteral("SELECT ") + LinkedServerValue(server) + QStringLiteral(" db, qty FROM ") +
            OpenQueryCall(server, remote)};
}

} // namespace search
