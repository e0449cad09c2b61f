#include "app/Translation.h"
#include "db/Connection.h"
#include "db/DatabaseError.h"
#include "db/Query.h"
#include "search/DiskScriptSearchFiles.h"
#include "search/DiskScriptSearchRun.h"
#include "search/DiskScriptSearchSql.h"
#include "search/ResultInserts.h"
#include "search/ResultStore.h"
#include "support/ScriptedTdsServer.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

using namespace search;
using namespace testsupport;

namespace {

// A search for the needle in files of any date.
DiskScriptSearchRequest requestFor(const QString &needle)
{
    DiskScriptSearchRequest request;
    request.needle = DiskSearchNeedle(needle);
    request.from = QDateTime(QDate(2000, 1, 1), QTime(0, 0));
    request.to = QDateTime::currentDateTime();
    return request;
}

QList<TdsRequest> requestsContaining(const ScriptedTdsServer &server, const QString &text)
{
    QList<TdsRequest> found;
    for (const TdsRequest &request : server.requests()) {
        if (request.sql.contains(text))
            found.append(request);
    }
    return found;
}

ResultTableRow fileRow(const QString &name, const QString &description)
{
    ResultTableRow row;
    row.db = QStringLiteral("Диск");
    row.type = QStringLiteral("Файл");
    row.crdate = QDate(2024, 5, 10);
    row.name = name;
    row.description = description;
    return row;
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

} // namespace

// The rows of the script search reach #db_search_res as multi-row inserts with the values as
// parameters; checked as the server receives them.
class TestDiskResultInserts : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void rowsTravelAsParametersInBlocksOfAThousand()
    {
        ScriptedTdsServer server;
        server.answer(QStringLiteral("insert #db_search_res"), TdsReply().rowCount(1000));
        server.answer(QStringLiteral("create table #db_search_res"), TdsReply().rowCount(0));
        db::Connection connection(server.oledbConnectionString());
        connection.open();

        QList<ResultTableRow> rows;
        for (int i = 0; i < 1500; ++i)
            rows.append(fileRow(QStringLiteral("папка/O'Neil %1.sql").arg(i),
                                i % 2 ? QStringLiteral(" it's") : QStringLiteral("")));
        db::Query query(connection);
        ResultStore::Recreate(query);
        ExecuteResultInserts(query, BuildResultInserts(rows));

        const QList<TdsRequest> inserts =
            requestsContaining(server, QStringLiteral("insert #db_search_res"));
        QCOMPARE(inserts.size(), 2);
        QVERIFY(inserts[0].rpc);
        QCOMPARE(inserts[0].sql.count(QStringLiteral("N'Диск'")), 1000);
        QCOMPARE(inserts[1].sql.count(QStringLiteral("N'Диск'")), 500);
        // Names always, descriptions only when not empty.
        QCOMPARE(inserts[0].parameters.size(), 1500);
        QCOMPARE(inserts[1].parameters.size(), 750);
        QCOMPARE(inserts[0].parameters[0].value.toString(), QStringLiteral("папка/O'Neil 0.sql"));
        QCOMPARE(inserts[0].parameters[1].value.toString(), QStringLiteral("папка/O'Neil 1.sql"));
        QCOMPARE(inserts[0].parameters[2].value.toString(), QStringLiteral(" it's"));
        QVERIFY2(
            inserts[0].parameters[0].declaredType.startsWith(QStringLiteral("nvarchar"), Qt::CaseInsensitive),
            qPrintable(inserts[0].parameters[0].declaredType));
        const QStringList lines = inserts[0].sql.split(QStringLiteral("\r\n"));
        QCOMPARE(lines[0],
                 QStringLiteral("insert #db_search_res (db, crdate, type, name, tablename, rows, content, "
                                "Description, sch) values"));
        const QRegularExpression row(QStringLiteral(
            R"(^\(N'Диск', convert\(datetime, '20240510', 112\), N'Файл', (@\w+), null, null, null, (N''|@\w+), null\),?$)"));
        QVERIFY2(row.match(lines[1]).hasMatch(), qPrintable(lines[1]));
        QVERIFY2(lines[1].endsWith(QStringLiteral("N'', null),")), qPrintable(lines[1]));
        QVERIFY2(lines.last().endsWith(QLatin1Char(')')), qPrintable(lines.last()));
    }

    void parameterLimitSetsTheRowsPerStatement()
    {
        QList<ResultTableRow> rows;
        for (int i = 0; i < 1001; ++i) {
            ResultTableRow row = fileRow(QStringLiteral("n"), QStringLiteral("d"));
            row.tablename = QStringLiteral("t");
            row.content = QString(5000, QLatin1Char('x'));
            rows.append(row);
        }
        const QList<ResultInsertStatement> statements = BuildResultInserts(rows);
        QCOMPARE(statements.size(), 3);
        QCOMPARE(statements[0].rowCount, 500);
        QCOMPARE(statements[0].parameters.size(), 2000);
        QCOMPARE(statements[2].rowCount, 1);
        QCOMPARE(statements[2].parameters[0].name, QStringLiteral("n0"));
        // Cut to the width of the column, so that the server takes the row.
        QCOMPARE(statements[0].parameters[2].value.toString().size(), 4000);
        QCOMPARE(statements[0].lines[1],
                 QStringLiteral("(N'Диск', convert(datetime, '20240510', 112), N'Файл', "
                                ":n0, :t0, null, :c0, :s0, null),"));
    }

    // A file stamped before the first day a datetime holds (a zeroed or foreign time stamp)
    // goes in without a date: a date the server cannot convert would fail the whole statement.
    void datesOutsideTheDateTimeRangeGoInWithoutADate()
    {
        ResultTableRow early = fileRow(QStringLiteral("early.sql"), QString());
        early.crdate = QDate(1601, 1, 1);
        ResultTableRow first = fileRow(QStringLiteral("first.sql"), QString());
        first.crdate = QDate(1753, 1, 1);
        const QList<ResultInsertStatement> statements = BuildResultInserts({early, first});
        QCOMPARE(statements.size(), 1);
        QVERIFY2(statements[0].lines[1].startsWith(QStringLiteral("(N'Диск', null, N'Файл', ")),
                 qPrintable(statements[0].lines[1]));
        QVERIFY2(statements[0].lines[2].startsWith(
                     QStringLiteral("(N'Диск', convert(datetime, '17530101', 112), N'Файл', ")),
                 qPrintable(statements[0].lines[2]));
    }

    void fileRowsThroughTheServer()
    {
        QTemporaryDir dir;
        QDir().mkpath(dir.filePath(QStringLiteral("sub")));
        writeFile(dir.filePath(QStringLiteral("sub/o'neil needle.sql")),
                  "-- Description: it's 'quoted'!\nx\n");
        writeFile(dir.filePath(QStringLiteral("other.sql")), "select needle\n");
        writeFile(dir.filePath(QStringLiteral("none.sql")), "select 1\n");

        ScriptedTdsServer server;
        server.answer(QStringLiteral("object_id('tempdb..#db_search_res') is null"), TdsReply().rowCount(0));
        server.answer(QStringLiteral("insert #db_search_res"), TdsReply().rowCount(2));
        db::Connection connection(server.oledbConnectionString());
        connection.open();

        const DiskScriptSearchRequest request = requestFor(QStringLiteral("%needle%"));
        QCOMPARE(RunDiskScriptSearch(connection, dir.path(), request), 2);

        const QList<TdsRequest> requests = server.requests();
        const QList<TdsRequest> table = requestsContaining(server, QStringLiteral("object_id('tempdb..#db_search_res') is null"));
        QCOMPARE(table.size(), 1);
        QCOMPARE(table[0].sql, DiskResultTableLines().join(QStringLiteral("\r\n")));
        QVERIFY(!table[0].rpc);
        const QList<TdsRequest> inserts =
            requestsContaining(server, QStringLiteral("insert #db_search_res"));
        QCOMPARE(inserts.size(), 1);
        QStringList values;
        for (const TdsParameter &parameter : inserts[0].parameters)
            values << parameter.value.toString();
        values.sort();
        QCOMPARE(values, (QStringList{QStringLiteral(" it's 'quoted'"), QStringLiteral("other.sql"),
                                      QStringLiteral("sub/o'neil needle.sql")}));
        const QString today = QFileInfo(dir.filePath(QStringLiteral("other.sql")))
                                  .lastModified()
                                  .date()
                                  .toString(QStringLiteral("yyyyMMdd"));
        QCOMPARE(inserts[0].sql.count(today), 2);
    }

    void unreadableFileKeepsTheRowsBeforeIt()
    {
        QTemporaryDir dir;
        for (int i = 0; i < 20; ++i)
            writeFile(dir.filePath(QStringLiteral("f%1.sql").arg(i)), "needle\n");
        QVERIFY(
            QFile::link(dir.filePath(QStringLiteral("gone")), dir.filePath(QStringLiteral("broken.sql"))));
        QList<QByteArray> files;
        CollectSqlFiles(dir.path(), files);
        const qsizetype broken = files.indexOf(QFile::encodeName(dir.filePath(QStringLiteral("broken.sql"))));

        ScriptedTdsServer server;
        server.answer(QStringLiteral("object_id('tempdb..#db_search_res') is null"), TdsReply().rowCount(0));
        server.answer(QStringLiteral("insert #db_search_res"), TdsReply().rowCount(1));
        db::Connection connection(server.oledbConnectionString());
        connection.open();
        const DiskScriptSearchRequest request = requestFor(QStringLiteral("needle"));
        try {
            RunDiskScriptSearch(connection, dir.path(), request);
            QFAIL("the unreadable file did not end the search");
        } catch (const DiskFileError &error) {
            QCOMPARE(error.path(), dir.filePath(QStringLiteral("broken.sql")));
        }
        const QList<TdsRequest> inserts =
            requestsContaining(server, QStringLiteral("insert #db_search_res"));
        QCOMPARE(inserts.size(), broken > 0 ? 1 : 0);
        if (broken > 0)
            QCOMPARE(inserts[0].parameters.size(), broken);
    }

    // The cancel of the command reaches the scan: it ends with db::CancelledError and no row
    // reaches the result table.
    void cancelDuringTheScanInsertsNothing()
    {
        QTemporaryDir dir;
        for (int i = 0; i < 200; ++i)
            writeFile(dir.filePath(QStringLiteral("f%1.sql").arg(i)), "needle\n");
        ScriptedTdsServer server;
        server.answer(QStringLiteral("object_id('tempdb..#db_search_res') is null"), TdsReply().rowCount(0));
        server.answer(QStringLiteral("insert #db_search_res"), TdsReply().rowCount(1));
        db::Connection connection(server.oledbConnectionString());
        connection.open();
        const DiskScriptSearchRequest request = requestFor(QStringLiteral("needle"));
        QString thrown;
        try {
            RunDiskScriptSearch(connection, dir.path(), request,
                                [&](qsizetype, qsizetype) { connection.cancel(); });
        } catch (const db::DatabaseError &error) {
            thrown = error.className();
        }
        QCOMPARE(thrown, QStringLiteral("CancelledError"));
        QVERIFY(requestsContaining(server, QStringLiteral("insert #db_search_res")).isEmpty());
    }

    void labelsComeFromTheTranslatedFragments()
    {
        app::translationDictionary().insert(QStringLiteral("select 'Диск','"),
                                            QStringLiteral("select 'Disk''s','"));
        app::translationDictionary().insert(QStringLiteral("' ,'Файл' ,'"), QStringLiteral("' ,'File' ,'"));
        QCOMPARE(DiskRowDatabaseLabel(), QStringLiteral("Disk's"));
        QCOMPARE(DiskRowTypeLabel(), QStringLiteral("File"));
        app::translationDictionary().clear();
        QCOMPARE(DiskRowDatabaseLabel(), QStringLiteral("Диск"));
        QCOMPARE(DiskRowTypeLabel(), QStringLiteral("Файл"));
    }
};

QTEST_GUILESS_MAIN(TestDiskResultInserts)
#include "tst_DiskResultInserts.moc"
