#include "search/TableContentSearch.h"

#include "app/Translation.h"
#include "db/Connection.h"
#include "db/DatabaseError.h"
#include "db/Query.h"
#include "db/ResultData.h"
#include "db/SqlText.h"
#include "search/ResultInserts.h"
#include "search/ResultRow.h"
#include "search/ResultStore.h"
#include "search/SqlLabel.h"
#include "search/TypeLabels.h"


#include <algorithm>
#include <memory>
#include <sqlext.h>

namespace search {

using namespace Qt::StringLiterals;

QStringList QCollectFields()
{
    // The mask and the name are data: a quote or a bracket in them reaches the server unchanged.
    // Names are sysname (128 characters); the bracketed database name may double its "]".
    return {
        u"declare @db nvarchar(258) = :db, @mask nvarchar(4000) = :mask"_s,
        u"insert #db_search_res (db, type, name, tablename, sch)"_s,
        u"select @db, "_s + SqlLabel(TypeLabel::Column) + u", c.name, o.name, schema_name(o.schema_id)"_s,
        u"from sys.objects o"_s,
        u"join sys.columns c on c.object_id = o.object_id"_s,
        // varchar, char, nvarchar, nchar; text, ntext and xml are not searched
        u"where o.type = 'U' and o.name like @mask and c.system_type_id in (167, 175, 231, 239)"_s,
        u"order by o.object_id, c.column_id"_s,
        u"select db, crdate, type xt, name xn, tablename parent_table,content main_text, sch from"_s,
        u"#db_search_res"_s,
    };
}

QStringList QFindInTable(const QString &schema, const QString &table, const QString &column)
{
    const QString c = db::sqlIdentifier(column);
    // Every item carries its ", " and "data()" adds a blank between items, so each item takes at
    // least two characters: 4001 items always reach the 4002 kept.
    return {u"select left((select top (4001) "_s + c + u" + ', ' as 'data()' from "_s +
            db::sqlQualifiedName(schema, table) + u" where "_s + c + u" like :pattern for xml path('')), 4002) d"_s};
}

QString ColumnValues(const QVariant &d)
{
    if (!d.isValid() || d.isNull())
        return {};
    const QString text = d.toString();
    if (text.trimmed().isEmpty())
        return {};
    // The server already cut the list; an answer longer than asked for is cut here the same way.
    return text.left(std::clamp<qsizetype>(text.size() - 2, 0, ContentValuesWidth));
}

QList<ContentColumn> ListContentColumns(db::Connection &connection, const TableContentRequest &request,
                                        int timeoutSeconds)
{
    connection.setCurrentDatabase(request.database);
    const QString bracketed = db::sqlIdentifier(request.database);
    db::Query collect(connection);
    collect.setTimeout(timeoutSeconds);
    ResultStore::Recreate(collect);
    collect.setSql(QCollectFields());
    collect.setParameter(u"db"_s, bracketed);
    collect.setParameter(u"mask"_s, request.mask);
    const db::ResultSet listed = collect.open();

    const int xn = listed.fieldIndex(ResultColumn::xn);
    const int parent = listed.fieldIndex(ResultColumn::parentTable);
    const int schema = listed.fieldIndex(ResultColumn::schema);
    if (xn < 0 || parent < 0 || schema < 0)
        throw db::DatabaseError(app::Translate(u"В списке полей нет столбца xn, parent_table или sch"_s));
    QList<ContentColumn> columns;
    columns.reserve(listed.rowCount());
    for (int row = 0; row < listed.rowCount(); ++row)
        columns.append({bracketed, listed.value(row, parent).toString(), listed.value(row, xn).toString(),
                        listed.value(row, schema).toString()});
    return columns;
}

void SearchContentColumns(
    db::Connection &connection, const QList<ContentColumn> &columns, const QString &pattern,
    const std::function<void(const ColumnOutcome &outcome, int done, int total)> &onColumn,
    int timeoutSeconds)
{
    const int total = int(columns.size());
    db::Query find(connection);
    find.setTimeout(timeoutSeconds);
    find.setParameter(u"pattern"_s, pattern);
    for (int i = 0; i < total; ++i) {
        ColumnOutcome outcome;
        outcome.column = columns.at(i);
        find.close();
        find.setSql(QFindInTable(outcome.column.schema, outcome.column.table, outcome.column.column));
        try {
            const db::ResultSet &found = find.open();
            const QString values = found.isEmpty() ? QString() : ColumnValues(found.value(0, 0));
            outcome.kind = values.isNull() ? ColumnOutcome::Kind::NotFound : ColumnOutcome::Kind::Found;
            outcome.text = values;
        } catch (const db::CancelledError &) {
            throw;
        } catch (const db::ConnectionError &) {
            throw;
        } catch (const db::DatabaseError &error) {
            // Values that cannot be written as XML, or a table dropped meanwhile: the column is
            // left out, and the user is told which and why, on one line.
            outcome.kind = ColumnOutcome::Kind::Failed;
            outcome.text = error.message().simplified();
        }
        onColumn(outcome, i + 1, total);
    }
}

QString ColumnOutcomeLine(const ColumnOutcome &outcome)
{
    const QString table = outcome.column.schema.isEmpty() ? outcome.column.table
                                                          : outcome.column.schema + u'.' + outcome.column.table;
    const QString place = outcome.column.column + u" FROM "_s + table;
    switch (outcome.kind) {
    case ColumnOutcome::Kind::Found:
        return place + app::Translate(u" - НАЙДЕН!"_s);
    case ColumnOutcome::Kind::NotFound:
        return place + app::Translate(u" - не найден."_s);
    case ColumnOutcome::Kind::Failed:
        break;
    }
    return place + u" - "_s + outcome.text;
}

db::ResultSet TableContentRows(const QList<ColumnOutcome> &hits)
{
    auto data = std::make_shared<db::ResultData>();
    const QString names[] = {ResultColumn::db,          ResultColumn::crdate,   ResultColumn::xt,
                             ResultColumn::xn,          ResultColumn::parentTable, ResultColumn::mainText,
                             ResultColumn::schema};
    for (const QString &name : names) {
        db::ResultColumn column;
        column.name = name;
        const bool date = name == ResultColumn::crdate;
        column.sqlType = date ? SQL_TYPE_TIMESTAMP : SQL_WVARCHAR;
        column.size = date                         ? 23
                      : name == ResultColumn::schema ? ResultStore::ColumnNamed(u"sch"_s).width
                      : ResultStore::ColumnNamed(name == ResultColumn::xt ? u"type"_s : u"name"_s).width;
        column.valueType = date ? QMetaType::QDateTime : QMetaType::QString;
        data->columns.append(column);
        data->stores.emplace_back(date ? db::ColumnStore::Kind::DateTime : db::ColumnStore::Kind::Text);
    }
    const QString label = app::Translate(TypeLabel::Column);
    for (const ColumnOutcome &hit : hits) {
        const QString values[] = {hit.column.db,    QString(),        label,          hit.column.column,
                                  hit.column.table, hit.text,         hit.column.schema};
        for (size_t c = 0; c < std::size(values); ++c) {
            db::ColumnStore &store = data->stores[c];
            if (c == 1)
                store.appendNull();
            else
                store.appendText(reinterpret_cast<const char16_t *>(values[c].utf16()), values[c].size());
        }
        ++data->rowCount;
    }
    return db::ResultSet(data);
}

void WriteTableContentHits(db::Query &query, const QList<ColumnOutcome> &hits)
{
    query.close();
    query.setSql({u"delete from #db_search_res"_s});
    query.execute();
    QList<ResultTableRow> rows;
    const QString label = app::Translate(TypeLabel::Column);
    for (const ColumnOutcome &hit : hits) {
        ResultTableRow row;
        row.db = hit.column.db;
        row.type = label;
        row.name = hit.column.column;
        row.tablename = hit.column.table;
        row.content = hit.text;
        row.schema = hit.column.schema;
        rows << row;
    }
    ExecuteResultInserts(query, BuildResultInserts(rows));
}

} // namespace search
