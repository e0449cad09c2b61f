// Fetch speed and memory of the data-access layer: a 1,000,000-row result in the shape of the
// search result row, read from the scripted TDS server through the FreeTDS driver into a ResultSet,
// then sorted on the client by a text column.

#include "db/Connection.h"
#include "db/Query.h"
#include "db/ResultData.h"
#include "support/ResultTableColumns.h"
#include "support/ScriptedTdsServer.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>

#include <cstdio>

using namespace Qt::StringLiterals;
using testsupport::TdsColumn;
using testsupport::TdsReply;
using testsupport::TdsType;

namespace {

constexpr qint64 rowCount = 1000000;
constexpr int distinctRows = 997; // prime, so the sort keys of neighbouring rows differ

qint64 residentBytes()
{
    QFile status(u"/proc/self/statm"_s);
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = status.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toLongLong() * 4096 : 0;
}

QList<QVariantList> sampleRows()
{
    QList<QVariantList> rows;
    const QStringList kinds = {u"Процедура"_s, u"Функция"_s, u"Представление"_s, u"Таблица"_s, u"Поле таблицы"_s};
    for (int i = 0; i < distinctRows; ++i) {
        const int key = (i * 7919) % distinctRows;
        const QString name = u"usp_Object_%1_%2"_s.arg(key, 4, 10, QChar(u'0')).arg(i % 13);
        QString text = u"CREATE PROCEDURE dbo.%1 @id int AS&#x14;BEGIN&#x14;  SELECT * FROM dbo.Orders WHERE id = @id"_s
                           .arg(name);
        text += QString(100 + i % 200, QChar(u'x'));
        rows.append({u"SalesDb%1"_s.arg(i % 5), QDate(2020, 1, 1).addDays(i).toString(u"dd.MM.yyyy"_s),
                     kinds[i % kinds.size()], name, i % 3 == 0 ? QVariant() : QVariant(u"dbo.Orders"_s), i * 11,
                     text, i % 4 == 0 ? QVariant() : QVariant(u"Описание объекта %1"_s.arg(i))});
    }
    return rows;
}

// A million different names with long shared prefixes, in shuffled order: the case where no two
// rows tie and every comparison reads past "usp_Object_".
db::ResultSet distinctNames()
{
    auto data = std::make_shared<db::ResultData>();
    db::ResultColumn column;
    column.name = u"xn"_s;
    data->columns.append(column);
    db::ColumnStore &store = data->stores.emplace_back(db::ColumnStore::Kind::Text);
    for (qint64 i = 0; i < rowCount; ++i) {
        const QString name = u"usp_Object_%1"_s.arg((i * 7919) % rowCount, 7, 10, QChar(u'0'));
        store.appendText(reinterpret_cast<const char16_t *>(name.utf16()), name.size());
    }
    data->rowCount = int(rowCount);
    return db::ResultSet(data);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    testsupport::ScriptedTdsServer server;
    server.answer(u"##db_search_res"_s,
                  TdsReply().repeatedRows(testsupport::resultTableColumns(), sampleRows(), rowCount));

    db::Connection connection(server.oledbConnectionString());
    connection.open();
    db::Query query(connection);
    query.setSql({u"select db, crdate, type xt, name xn, tablename parent_table, rows, content main_text, "
                  "Description from"_s,
                  u"##db_search_res"_s});
    query.setTimeout(0);

    const qint64 residentBefore = residentBytes();
    QElapsedTimer timer;
    timer.start();
    db::ResultSet &result = query.open();
    const double fetchSeconds = timer.nsecsElapsed() / 1e9;
    const qint64 residentAfter = residentBytes();

    timer.restart();
    result.sort(u"xn ASC"_s);
    const double sortSeconds = timer.nsecsElapsed() / 1e9;
    timer.restart();
    result.sort(u"[main_text] DESC, rows"_s);
    const double sortTwoSeconds = timer.nsecsElapsed() / 1e9;
    db::ResultSet names = distinctNames();
    timer.restart();
    names.sort(u"xn DESC"_s);
    const double sortDistinctSeconds = timer.nsecsElapsed() / 1e9;

    const double rows = result.rowCount();
    const double rowsPerSecond = rows / fetchSeconds;
    const double overheadPerRow = double(result.overheadBytes()) / rows;
    const double textPerRow = double(result.textBytes()) / rows;
    const double residentPerRow = double(residentAfter - residentBefore) / rows;

    std::printf("rows fetched:                 %.0f\n", rows);
    std::printf("fetch:                        %.2f s, %.0f rows/s (goal >= 500000: %s)\n", fetchSeconds,
                rowsPerSecond, rowsPerSecond >= 500000 ? "met" : "NOT met");
    std::printf("sort by xn:                   %.3f s (goal <= 1 s: %s)\n", sortSeconds,
                sortSeconds <= 1.0 ? "met" : "NOT met");
    std::printf("sort by main_text DESC, rows: %.3f s\n", sortTwoSeconds);
    std::printf("sort of 1000000 distinct names: %.3f s (goal <= 1 s: %s)\n", sortDistinctSeconds,
                sortDistinctSeconds <= 1.0 ? "met" : "NOT met");
    std::printf("bytes per row besides text:   %.1f (goal < 300: %s)\n", overheadPerRow,
                overheadPerRow < 300 ? "met" : "NOT met");
    std::printf("text bytes per row (UTF-16):  %.1f\n", textPerRow);
    std::printf("resident growth per row:      %.1f (text and overhead together)\n", residentPerRow);
    std::printf("first row after sort:         %s\n", qPrintable(result.value(0, u"xn"_s).toString()));
    return 0;
}
