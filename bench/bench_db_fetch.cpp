// Fetch speed and memory of the data-access layer: a 1,000,000-row result in the shape of the
// search result row, read from the scripted TDS server through the FreeTDS driver into a ResultSet,
// then sorted on the client by a text column.
//
// The floor is a plain ODBC loop over the same result from the same server: every column bound to
// a buffer of its natural C type, row arrays of the same total size, and the values left where the
// driver put them. Its rate changes with the machine's load as Morvex's does, so the ratio of the
// two is the figure that holds on a shared machine.
//
// The cost of the encrypted channel: the same result from a server with TLS, read by the same
// plain loop through the program's channel (its own TLS to the server, the driver on loopback)
// and through the driver's own TLS (what the program did before the channel), taking turns.

#include "db/Connection.h"
#include "db/GrowableBuffer.h"
#include "db/OdbcHandle.h"
#include "db/Query.h"
#include "db/ResultData.h"
#include "support/ResultTableColumns.h"
#include "support/ScriptedTdsServer.h"
#include "support/TestCertificates.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <sql.h>
#include <sqlext.h>
#include <vector>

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
    const QStringList kinds = {u"Процедура"_s, u"Функция"_s, u"Представление"_s, u"Таблица"_s,
                               u"Поле таблицы"_s};
    for (int i = 0; i < distinctRows; ++i) {
        const int key = (i * 7919) % distinctRows;
        const QString name = u"usp_Object_%1_%2"_s.arg(key, 4, 10, QChar(u'0')).arg(i % 13);
        QString text =
            u"CREATE PROCEDURE dbo.%1 @id int AS&#x14;BEGIN&#x14;  SELECT * FROM dbo.Orders WHERE id = @id"_s
                .arg(name);
        text += QString(100 + i % 200, QChar(u'x'));
        rows.append({u"SalesDb%1"_s.arg(i % 5), QDate(2020, 1, 1).addDays(i).toString(u"dd.MM.yyyy"_s),
                     kinds[i % kinds.size()], name, i % 3 == 0 ? QVariant() : QVariant(u"dbo.Orders"_s),
                     i * 11, text, i % 4 == 0 ? QVariant() : QVariant(u"Описание объекта %1"_s.arg(i))});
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

const QStringList fetchSql = {
    u"select db, crdate, type xt, name xn, tablename parent_table, rows, content main_text, Description from"_s,
    u"search_results"_s};

[[noreturn]] void failFloor(SQLHSTMT statement, const char *step)
{
    SQLCHAR state[6] = {};
    SQLCHAR message[512] = {};
    SQLINTEGER native = 0;
    SQLSMALLINT length = 0;
    SQLGetDiagRec(SQL_HANDLE_STMT, statement, 1, state, &native, message, sizeof message, &length);
    std::fprintf(stderr, "floor: %s failed: %s %s\n", step, state, message);
    std::exit(1);
}

// Wall time, and the CPU time of the fetching thread alone: the scripted server runs in a thread of
// this process, and the CPU time of the client's thread changes far less with the machine's load.
struct Timing
{
    double wall = 1e9;
    double cpu = 1e9;
};

double threadCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

class Stopwatch
{
public:
    Stopwatch() : m_cpuStart(threadCpuSeconds()) { m_wall.start(); }
    // Keeps the better of this measurement and the earlier ones in best.
    void keepBest(Timing &best) const
    {
        best.wall = std::min(best.wall, double(m_wall.nsecsElapsed()) / 1e9);
        best.cpu = std::min(best.cpu, threadCpuSeconds() - m_cpuStart);
    }

private:
    QElapsedTimer m_wall;
    double m_cpuStart;
};

// Rows read by the plain ODBC loop; its times go into best.
qint64 fetchFloor(SQLHDBC connection, Timing &best)
{
    SQLHSTMT statement = SQL_NULL_HSTMT;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, connection, &statement)))
        failFloor(statement, "SQLAllocHandle");
    const QByteArray sql = fetchSql.join(u'\n').toUtf8();

    const Stopwatch watch;
    if (!SQL_SUCCEEDED(SQLExecDirect(statement, (SQLCHAR *)sql.constData(), SQLINTEGER(sql.size()))))
        failFloor(statement, "SQLExecDirect");
    SQLSMALLINT columnCount = 0;
    SQLNumResultCols(statement, &columnCount);

    struct Bound
    {
        SQLSMALLINT cType;
        SQLLEN width;
        std::vector<char> buffer;
        std::vector<SQLLEN> indicators;
    };
    std::vector<Bound> columns(static_cast<size_t>(columnCount));
    size_t rowBytes = 0;
    for (SQLUSMALLINT number = 1; number <= SQLUSMALLINT(columnCount); ++number) {
        SQLCHAR name[256];
        SQLSMALLINT nameLength = 0, sqlType = 0, digits = 0, nullable = 0;
        SQLULEN size = 0;
        SQLDescribeCol(statement, number, name, sizeof name, &nameLength, &sqlType, &size, &digits,
                       &nullable);
        Bound &column = columns[number - 1];
        switch (sqlType) {
        case SQL_INTEGER:
        case SQL_SMALLINT:
        case SQL_TINYINT:
            column.cType = SQL_C_SLONG;
            column.width = sizeof(SQLINTEGER);
            break;
        case SQL_WCHAR:
        case SQL_WVARCHAR: // as the server sends it: UTF-16LE bytes
            column.cType = SQL_C_BINARY;
            column.width = SQLLEN(size * 2);
            break;
        default:
            column.cType = SQL_C_CHAR;
            column.width = SQLLEN(std::max<SQLULEN>(size, 64) * 3 + 1);
            break;
        }
        rowBytes += size_t(column.width) + sizeof(SQLLEN);
    }
    const SQLULEN rowsPerFetch = std::clamp<SQLULEN>(1024 * 1024 / rowBytes, 1, 1024);
    for (SQLUSMALLINT number = 1; number <= SQLUSMALLINT(columnCount); ++number) {
        Bound &column = columns[number - 1];
        column.buffer.resize(size_t(column.width) * rowsPerFetch);
        column.indicators.resize(rowsPerFetch);
        if (!SQL_SUCCEEDED(SQLBindCol(statement, number, column.cType, column.buffer.data(), column.width,
                                      column.indicators.data())))
            failFloor(statement, "SQLBindCol");
    }
    SQLULEN fetched = 0;
    SQLSetStmtAttr(statement, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(rowsPerFetch), 0);
    SQLSetStmtAttr(statement, SQL_ATTR_ROWS_FETCHED_PTR, &fetched, 0);
    qint64 rows = 0;
    for (;;) {
        const SQLRETURN rc = SQLFetch(statement);
        if (rc == SQL_NO_DATA)
            break;
        if (!SQL_SUCCEEDED(rc))
            failFloor(statement, "SQLFetch");
        rows += qint64(fetched);
    }
    watch.keepBest(best);
    SQLCloseCursor(statement);
    SQLFreeHandle(SQL_HANDLE_STMT, statement);
    return rows;
}

// Seconds to write `bytes` of text, a row's share at a time, into new memory through the buffer
// the result's texts grow in: what keeping the result costs before any reading or converting.
// Where first writes to fresh pages are dear (a virtual machine whose host maps guest memory on
// first touch), this alone can outweigh the whole floor.
double fillNewMemorySeconds(qint64 bytes, qint64 rows)
{
    const size_t perRow = size_t(bytes / std::max<qint64>(rows, 1) / qint64(sizeof(char16_t)));
    const std::vector<char16_t> source(perRow, u'x');
    double best = 1e9;
    for (int round = 0; round < 3; ++round) {
        QElapsedTimer timer;
        timer.start();
        db::GrowableBuffer<char16_t> buffer;
        for (qint64 row = 0; row < rows; ++row)
            buffer.append(source.data(), perRow);
        best = std::min(best, timer.nsecsElapsed() / 1e9);
    }
    return best;
}

// The fetch over TLS through the channel against the driver's own TLS, each read by the plain
// loop, the best of three turns each. False when either cannot be measured.
bool compareTls(const QList<QVariantList> &rows, double &channelSeconds, double &driverSeconds)
{
    const testsupport::TestCertificates certificates;
    testsupport::ScriptedTdsServer server;
    server.setEncryption(testsupport::TdsEncryption::Offered, {certificates.valid()});
    server.answer(u"search_results"_s,
                  TdsReply().repeatedRows(testsupport::resultTableColumns(), rows, rowCount));

    db::Connection channel(server.oledbConnectionString());
    db::TlsOptions verified;
    verified.caFile = certificates.authorityFile();
    channel.setTlsOptions(verified);
    channel.open();

    // As the program connected before: the driver does TLS itself, straight to the server.
    db::OdbcHandle environment(SQL_HANDLE_ENV, SQL_NULL_HANDLE);
    SQLSetEnvAttr(environment.get(), SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    db::OdbcHandle direct(SQL_HANDLE_DBC, environment.get());
    QString odbc = server.odbcConnectionString() + u";Encryption=require"_s;
    odbc.replace(u"DRIVER={FreeTDS}"_s, u"DRIVER="_s + db::Connection::odbcDriver());
    if (!SQL_SUCCEEDED(SQLDriverConnectW(direct.get(), nullptr, const_cast<SQLWCHAR *>(db::sqlText(odbc)),
                                         SQLSMALLINT(odbc.size()), nullptr, 0, nullptr,
                                         SQL_DRIVER_NOPROMPT))) {
        std::fprintf(stderr, "the driver's own TLS connection failed\n");
        return false;
    }
    Timing throughChannel;
    Timing throughDriver;
    for (int round = 0; round < 3; ++round) {
        if (fetchFloor(SQLHDBC(channel.odbcHandle()), throughChannel) != rowCount ||
            fetchFloor(direct.get(), throughDriver) != rowCount) {
            std::fprintf(stderr, "a TLS fetch read too few rows\n");
            return false;
        }
    }
    SQLDisconnect(direct.get());
    channelSeconds = throughChannel.wall;
    driverSeconds = throughDriver.wall;
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    testsupport::ScriptedTdsServer server;
    server.answer(u"search_results"_s,
                  TdsReply().repeatedRows(testsupport::resultTableColumns(), sampleRows(), rowCount));

    db::Connection connection(server.oledbConnectionString());
    connection.open();
    db::Query query(connection);
    query.setSql(fetchSql);
    query.setTimeout(0);

    // Morvex and the floor take turns, so that both see the same load; the best of each counts.
    constexpr int rounds = 3;
    Timing floor;
    Timing fetch;
    for (int round = 0; round < rounds; ++round) {
        const qint64 floorRows = fetchFloor(SQLHDBC(connection.odbcHandle()), floor);
        if (floorRows != rowCount) {
            std::fprintf(stderr, "floor: read %lld rows instead of %lld\n", static_cast<long long>(floorRows),
                         static_cast<long long>(rowCount));
            return 1;
        }
        if (round + 1 < rounds) {
            const Stopwatch watch;
            query.open();
            watch.keepBest(fetch);
            query.close();
        }
    }
    // The last round keeps its result for the sort figures and the memory.
    const qint64 residentBefore = residentBytes();
    const Stopwatch watch;
    db::ResultSet &result = query.open();
    watch.keepBest(fetch);
    const qint64 residentAfter = residentBytes();
    if (result.rowCount() != rowCount) {
        std::fprintf(stderr, "fetched %d rows instead of %lld\n", result.rowCount(),
                     static_cast<long long>(rowCount));
        return 1;
    }

    QElapsedTimer timer;
    timer.start();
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
    const double rowsPerSecond = rows / fetch.wall;
    const double floorRowsPerSecond = rows / floor.wall;
    const double ratioToFloor = floor.wall / fetch.wall;
    const double cpuRatioToFloor = floor.cpu / fetch.cpu;
    const double overheadPerRow = double(result.overheadBytes()) / rows;
    const double textPerRow = double(result.textBytes()) / rows;
    const double residentPerRow = double(residentAfter - residentBefore) / rows;
    const double fillSeconds = fillNewMemorySeconds(result.textBytes(), result.rowCount());

    std::printf("rows fetched:                 %.0f\n", rows);
    std::printf("fetch (best of %d):            %.2f s, %.0f rows/s, client thread CPU %.2f s\n", rounds,
                fetch.wall, rowsPerSecond, fetch.cpu);
    std::printf("plain ODBC loop (floor):      %.2f s, %.0f rows/s, client thread CPU %.2f s\n", floor.wall,
                floorRowsPerSecond, floor.cpu);
    std::printf("speed against the floor:      %.2f wall, %.2f CPU (goal >= 0.8: %s)\n", ratioToFloor,
                cpuRatioToFloor, ratioToFloor >= 0.8 ? "met" : "NOT met");
    std::printf(
        "text alone into new memory:   %.2f s; so the best any stored fetch can reach: %.2f of the floor\n",
        fillSeconds, floor.wall / (floor.wall + fillSeconds));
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

    double channelSeconds = 0;
    double driverSeconds = 0;
    if (!compareTls(sampleRows(), channelSeconds, driverSeconds))
        return 1;
    const double tlsRatio = channelSeconds / driverSeconds;
    std::printf("over TLS, the channel:        %.2f s, %.0f rows/s (plain loop, best of 3)\n", channelSeconds,
                rows / channelSeconds);
    std::printf("over TLS, the driver's own:   %.2f s, %.0f rows/s (plain loop, best of 3)\n", driverSeconds,
                rows / driverSeconds);
    std::printf("channel against driver's TLS: %.2f of its time (goal <= 1.1: %s)\n", tlsRatio,
                tlsRatio <= 1.1 ? "met" : "NOT met");
    return 0;
}
