#include "search/ResultInserts.h"

#include "db/SqlText.h"
#include "search/ResultStore.h"

namespace search {

using namespace Qt::StringLiterals;

namespace {

constexpr int maxRowsPerStatement = 1000;
constexpr int maxParametersPerStatement = 2000;

const QString insertLine =
    u"insert #db_search_res (db, crdate, type, name, tablename, rows, content, Description, sch) values"_s;

qsizetype widthOf(const QString &column)
{
    return ResultStore::ColumnNamed(column).width;
}

// The days a datetime column holds. A file stamped earlier (a zeroed or foreign time stamp) gets
// no date rather than failing the insert of its statement's thousand rows.
bool inDateTimeRange(const QDate &date)
{
    return date.isValid() && date >= QDate(1753, 1, 1) && date <= QDate(9999, 12, 31);
}

QString literalOrNull(const QString &value, qsizetype width)
{
    return value.isNull() ? u"null"_s : db::sqlLiteral(value.left(width));
}

} // namespace

QList<ResultInsertStatement> BuildResultInserts(const QList<ResultTableRow> &rows)
{
    QList<ResultInsertStatement> statements;
    ResultInsertStatement current;
    auto flush = [&] {
        if (current.rowCount == 0)
            return;
        current.lines.last().chop(1); // the comma after the last row
        statements.append(std::move(current));
        current = ResultInsertStatement();
    };

    for (const ResultTableRow &row : rows) {
        QList<ResultInsertParameter> parameters;
        auto text = [&](const QString &value, const QString &prefix, qsizetype width) {
            if (value.isNull())
                return u"null"_s;
            if (value.isEmpty())
                return u"N''"_s;
            const QString name = prefix + QString::number(current.rowCount);
            parameters.append({name, value.left(width), db::ParamType::Unicode});
            return u":"_s + name;
        };
        // The parameters are named after the row's place in its statement; a row that does not
        // fit any more starts the next statement, so count before naming.
        const int needed = int(!row.name.isEmpty()) + int(!row.tablename.isEmpty()) +
                           int(!row.content.isEmpty()) + int(!row.description.isEmpty());
        if (current.rowCount == maxRowsPerStatement ||
            current.parameters.size() + needed > maxParametersPerStatement)
            flush();
        if (current.rowCount == 0)
            current.lines << insertLine;

        const QString crdate = inDateTimeRange(row.crdate) ? u"convert(datetime, '"_s +
                                                                 row.crdate.toString(u"yyyyMMdd"_s) + u"', 112)"_s
                                                           : u"null"_s;
        const QString rowsValue =
            row.rows.isValid() && !row.rows.isNull() ? QString::number(row.rows.toLongLong()) : u"null"_s;
        // One after the other: the parameters must be listed in the order they appear.
        const QString name = text(row.name, u"n"_s, widthOf(u"name"_s));
        const QString tablename = text(row.tablename, u"t"_s, widthOf(u"tablename"_s));
        const QString content = text(row.content, u"c"_s, widthOf(u"content"_s));
        const QString description = text(row.description, u"s"_s, widthOf(u"Description"_s));
        const QString line = u"("_s + literalOrNull(row.db, widthOf(u"db"_s)) + u", "_s + crdate + u", "_s +
                             literalOrNull(row.type, widthOf(u"type"_s)) + u", "_s + name + u", "_s +
                             tablename + u", "_s + rowsValue + u", "_s + content + u", "_s + description +
                             u", "_s + literalOrNull(row.schema, widthOf(u"sch"_s)) + u"),"_s;
        current.lines << line;
        current.parameters << parameters;
        ++current.rowCount;
    }
    flush();
    return statements;
}

void ExecuteResultInserts(db::Query &query, const QList<ResultInsertStatement> &statements)
{
    for (const ResultInsertStatement &statement : statements) {
        query.close();
        query.clearParameters();
        query.setSql(statement.lines);
        for (const ResultInsertParameter &parameter : statement.parameters)
            query.setParameter(parameter.name, parameter.value, parameter.type);
        query.execute();
    }
}

} // namespace search
