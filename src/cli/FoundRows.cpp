#include "cli/FoundRows.h"

#include "db/ResultSet.h"
#include "search/DiskScriptSearch.h"
#include "search/DiskScriptSearchRun.h"
#include "search/ResultInserts.h"
#include "search/ResultRow.h"
#include "view/RowClick.h"

#include <QDateTime>

namespace cli {

using namespace Qt::StringLiterals;

namespace {

QString dateText(const QVariant &value)
{
    if (value.isNull() || !value.isValid())
        return {};
    if (value.typeId() == QMetaType::QDateTime)
        return value.toDateTime().date().toString(Qt::ISODate);
    if (value.typeId() == QMetaType::QDate)
        return value.toDate().toString(Qt::ISODate);
    const QString text = value.toString();
    const QDate day = QDate::fromString(text.trimmed(), u"dd.MM.yyyy"_s);
    return day.isValid() ? day.toString(Qt::ISODate) : text;
}

QString text(const QVariant &value)
{
    if (value.isNull() || !value.isValid())
        return {};
    const QString shown = value.toString();
    return shown.isNull() ? u""_s : shown;
}

QString fieldText(const db::ResultSet &result, int row, int column)
{
    return column < 0 ? QString() : text(result.value(row, column));
}

// Source texts come with the server's CR LF, and the line separator of a stored hit reads as a
// lone CR: a command-line tool writes line feeds.
QString unixLineBreaks(QString text)
{
    text.replace(u"\r\n"_s, u"\n"_s);
    text.replace(u'\r', u'\n');
    return text;
}

} // namespace

QStringList FoundRowColumns()
{
    return {u"database"_s, u"created"_s,      u"type"_s, u"name"_s,
            u"text"_s,     u"parent_table"_s, u"rows"_s, u"description"_s};
}

QList<FoundRow> FoundRowsOf(const db::ResultSet &result)
{
    using namespace search;
    const int db = result.fieldIndex(ResultColumn::db);
    const int crdate = result.fieldIndex(ResultColumn::crdate);
    const int xt = result.fieldIndex(ResultColumn::xt);
    const int xn = result.fieldIndex(ResultColumn::xn);
    const int mainText = result.fieldIndex(ResultColumn::mainText);
    const int parent = result.fieldIndex(ResultColumn::parentTable);
    const int rows = result.fieldIndex(ResultColumn::rows);
    const int description = result.fieldIndex(ResultColumn::description);

    QList<FoundRow> found;
    found.reserve(result.rowCount());
    for (int row = 0; row < result.rowCount(); ++row) {
        FoundRow hit;
        hit.database = fieldText(result, row, db);
        hit.created = crdate < 0 ? QString() : dateText(result.value(row, crdate));
        hit.type = fieldText(result, row, xt);
        hit.name = fieldText(result, row, xn);
        const QString content = fieldText(result, row, mainText);
        hit.text = content.isNull() ? content : unixLineBreaks(view::MainTextForPane(content));
        hit.parentTable = fieldText(result, row, parent);
        hit.rows = fieldText(result, row, rows);
        hit.description = fieldText(result, row, description);
        found << hit;
    }
    return found;
}

QList<FoundRow> FoundRowsOf(const QList<search::DiskScriptHit> &hits)
{
    QList<FoundRow> found;
    found.reserve(hits.size());
    for (const search::ResultTableRow &file : search::DiskHitRows(hits)) {
        FoundRow hit;
        hit.database = file.db;
        hit.created = file.crdate.isValid() ? file.crdate.toString(Qt::ISODate) : QString();
        hit.type = file.type;
        hit.name = file.name;
        hit.description = file.description;
        found << hit;
    }
    return found;
}

} // namespace cli
