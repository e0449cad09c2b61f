// How fast the scripted TDS server feeds a large result to the FreeTDS ODBC driver, so that fetch
// benchmarks of the data layer measure the client and not the server. Prints rows per second for
// making row values with QVariant (what a generatedRows script costs), for the server's encoding of
// ready values, and for a driver fetch (bound wide-text columns, 1000-row arrays) of a 1,000,000-row,
// eight-column result made of repeated pre-encoded rows, where the server's share is a memory copy.
#include "support/ScriptedTdsServer.h"
#include "support/TdsTokenWriter.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <sql.h>
#include <sqlext.h>

using namespace testsupport;

namespace {

const QList<TdsColumn> kColumns = {
    {QStringLiteral("id"), TdsType::Int},
    {QStringLiteral("Имя"), TdsType::NVarChar, 128},
    {QStringLiteral("Схема"), TdsType::NVarChar, 128},
    {QStringLiteral("Тип"), TdsType::NVarChar, 60},
    {QStringLiteral("Создан"), TdsType::DateTime},
    {QStringLiteral("Изменён"), TdsType::DateTime},
    {QStringLiteral("База"), TdsType::NVarChar, 128},
    {QStringLiteral("Размер"), TdsType::BigInt},
};
constexpr qint64 kRows = 1000000;

QVariantList makeRow(qint64 i)
{
    const QDateTime created(QDate(2020, 1, 1).addDays(i % 1000), QTime(12, 0).addSecs(int(i % 3600)));
    return {int(i),
            QStringLiteral("Объект_%1").arg(i),
            QStringLiteral("dbo"),
            QStringLiteral("Процедура"),
            created,
            created.addDays(3),
            QStringLiteral("Склад"),
            i * 17};
}

// Fetches every row with bound columns and a row array, the fastest way through the driver.
qint64 fetchAll(const QString &connectionString, const QString &sql)
{
    SQLHENV env = nullptr;
    SQLHDBC dbc = nullptr;
    SQLHSTMT stmt = nullptr;
    SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env);
    SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc);
    const QByteArray text = connectionString.toUtf8();
    if (!SQL_SUCCEEDED(SQLDriverConnect(dbc, nullptr, (SQLCHAR *)text.constData(), SQL_NTS, nullptr, 0,
                                        nullptr, SQL_DRIVER_NOPROMPT))) {
        std::fprintf(stderr, "cannot connect\n");
        return -1;
    }
    SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt);
    constexpr SQLULEN batch = 1000;
    constexpr int width = 260;
    SQLSetStmtAttr(stmt, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(batch), 0);
    SQLULEN fetched = 0;
    SQLSetStmtAttr(stmt, SQL_ATTR_ROWS_FETCHED_PTR, &fetched, 0);
    std::vector<std::vector<char>> buffers(8, std::vector<char>(batch * width));
    std::vector<std::vector<SQLLEN>> indicators(8, std::vector<SQLLEN>(batch));
    const QByteArray query = sql.toUtf8();
    if (!SQL_SUCCEEDED(SQLExecDirect(stmt, (SQLCHAR *)query.constData(), SQL_NTS)))
        return -1;
    for (SQLUSMALLINT c = 0; c < 8; ++c)
        SQLBindCol(stmt, c + 1, SQL_C_WCHAR, buffers[c].data(), width, indicators[c].data());
    qint64 rows = 0;
    while (SQL_SUCCEEDED(SQLFetch(stmt)))
        rows += qint64(fetched);
    SQLFreeHandle(SQL_HANDLE_STMT, stmt);
    SQLDisconnect(dbc);
    SQLFreeHandle(SQL_HANDLE_DBC, dbc);
    SQLFreeHandle(SQL_HANDLE_ENV, env);
    return rows;
}

void report(const char *what, qint64 rows, qint64 ms)
{
    std::printf("%-44s %8lld rows in %6lld ms = %9.0f rows/s\n", what, static_cast<long long>(rows),
                static_cast<long long>(ms), ms > 0 ? rows * 1000.0 / double(ms) : 0.0);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    ScriptedTdsServer server;
    QList<QVariantList> distinct;
    for (int i = 0; i < 1000; ++i)
        distinct.append(makeRow(i));
    server.answer(QStringLiteral("repeated"), TdsReply().repeatedRows(kColumns, distinct, kRows));

    QElapsedTimer timer;
    timer.start();
    qint64 made = 0;
    for (qint64 i = 0; i < kRows; ++i)
        made += makeRow(i).size();
    report("making the rows' values (the generator)", made / kColumns.size(), timer.elapsed());

    timer.restart();
    QByteArray sink;
    tds::TdsTokenWriter writer(sink, tds::cyrillicCollation());
    for (qint64 i = 0; i < kRows; ++i) {
        writer.row(kColumns, distinct[i % distinct.size()]);
        if (sink.size() > (1 << 20))
            sink.clear();
    }
    const qint64 encodingMs = std::max<qint64>(timer.elapsed(), 1);
    report("server encoding of ready values", kRows, encodingMs);

    timer.restart();
    qint64 rows = fetchAll(server.odbcConnectionString(), QStringLiteral("SELECT repeated"));
    const qint64 fetchMs = std::max<qint64>(timer.elapsed(), 1);
    if (rows != kRows) {
        std::fprintf(stderr, "the driver fetch read %lld rows instead of %lld\n",
                     static_cast<long long>(rows), static_cast<long long>(kRows));
        return 1;
    }
    report("driver fetch, pre-encoded rows", rows, fetchMs);
    // The server's part of a fetch is a memory copy of pre-encoded rows; encoding every row afresh
    // would cost this fraction of the driver's reading time.
    std::printf("server encoding / driver fetch time: %.2f\n", double(encodingMs) / double(fetchMs));

    return 0;
}
