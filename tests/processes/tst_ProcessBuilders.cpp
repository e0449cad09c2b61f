#include "app/Translation.h"
#include "processes/LinkedProcessesSql.h"
#include "processes/ProcessListSql.h"
#include "processes/ReportDrillDown.h"
#include "processes/WaitAdvice.h"
#include "processes/WaitStatsSql.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace processes;
using namespace Qt::StringLiterals;

class TestProcessBuilders : public QObject
{
    Q_OBJECT

    // A language file as users write them: "source=translation" lines, UTF-8.
    static void loadLanguage(const QTemporaryDir &dir, const QString &text)
    {
        QFile file(dir.filePath(QStringLiteral("lang_test.txt")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(text.toUtf8());
        file.close();
        app::LoadLanguageFile(file.fileName());
    }

private Q_SLOTS:
    void cleanup() { app::translationDictionary().clear(); }

    void batches_data()
    {
        QTest::addColumn<QStringList>("actual");
        QTest::addColumn<QStringList>("expected");

        QTest::newRow("process list")
            << ProcessListQuery()
            << QStringList{
                   u"if object_id('tempdb..#sp_who2') is not null drop table #sp_who2"_s,
                   u" CREATE TABLE #sp_who2 (SPID INT, Status NVARCHAR(255),"_s,
                   u"     Login  NVARCHAR(255), HostName  NVARCHAR(255),  "_s,
                   u"    BlkBy  NVARCHAR(255), DBName  NVARCHAR(255),  "_s,
                   u"    Command NVARCHAR(255), CPUTime INT, "_s,
                   u"     DiskIO BIGINT, LastBatch NVARCHAR(255),"_s,
                   u"     ProgramName NVARCHAR(255), SPID1 INT, "_s,
                   u"     REQUESTID INT); "_s,
                   u"INSERT INTO #sp_who2 "_s,
                   u"EXEC sp_who2 "_s,
                   u"SELECT      *   "_s,
                   u"FROM        #sp_who2     "_s,
                   u"ORDER BY    Status desc;   "_s,
                   u"DROP TABLE #sp_who2;  "_s,
               };
        QTest::newRow("kill") << QStringList{KillStatement(53)} << QStringList{u"kill 53"_s};
        QTest::newRow("reset") << ResetWaitStatsStatement()
                               << QStringList{u"DBCC SQLPERF (N'sys.dm_os_wait_stats', CLEAR)"_s};

        const QString mysqlTail =
            u" db, ID, [USER], HOST, DB, COMMAND, TIME, STATE, cast(INFO as nvarchar(max)) INFO "
            u"from openquery("_s;
        const QString mysqlRemote = u", N'SELECT  *  FROM  `INFORMATION_SCHEMA`.`PROCESSLIST`') "_s;
        QTest::newRow("MySQL, one server")
            << MySqlProcessesQuery({u"my1"_s})
            << QStringList{u"SELECT  N'my1'"_s + mysqlTail + u"[my1]"_s + mysqlRemote};
        QTest::newRow("MySQL, three servers")
            << MySqlProcessesQuery({u"my1"_s, u"a'b]c"_s, u"my3"_s})
            << QStringList{u"SELECT  N'my1'"_s + mysqlTail + u"[my1]"_s + mysqlRemote, u"UNION ALL"_s,
                           u"SELECT  N'a''b]c'"_s + mysqlTail + u"[a'b]]c]"_s + mysqlRemote, u"UNION ALL"_s,
                           u"SELECT  N'my3'"_s + mysqlTail + u"[my3]"_s + mysqlRemote};
        QTest::newRow("MySQL, none") << MySqlProcessesQuery({}) << QStringList{};

        const QString pgTail = u" datname, pid PID, usename USENAME, client_addr, client_port, query QUERY, "
                               u"query_start, state STATE "
                               u"from openquery("_s;
        const QString pgRemote = u", N'SELECT  *  FROM  pg_stat_activity') "_s;
        QTest::newRow("PostgreSQL, one server")
            << PostgresProcessesQuery({u"Postgre1"_s})
            << QStringList{u"SELECT  N'Postgre1'"_s + pgTail + u"[Postgre1]"_s + pgRemote};
        QTest::newRow("PostgreSQL, three servers")
            << PostgresProcessesQuery({u"Postgre1"_s, u"a'b]c"_s, u"Postgre3"_s})
            << QStringList{u"SELECT  N'Postgre1'"_s + pgTail + u"[Postgre1]"_s + pgRemote, u"UNION ALL"_s,
                           u"SELECT  N'a''b]c'"_s + pgTail + u"[a'b]]c]"_s + pgRemote, u"UNION ALL"_s,
                           u"SELECT  N'Postgre3'"_s + pgTail + u"[Postgre3]"_s + pgRemote};

        QTest::newRow("statement of a session")
            << StatementBySpidQuery()
            << QStringList{
                   u"declare @SPID varchar(10) =  :spid"_s,
                   QString(),
                   u"select top (1) t.[text] text"_s,
                   u"from (select r.sql_handle, 0 from sys.dm_exec_requests r"_s,
                   u"      where r.session_id = cast(ltrim(rtrim(@SPID)) as int)"_s,
                   u"      union all"_s,
                   u"      select c.most_recent_sql_handle, 1 from sys.dm_exec_connections c"_s,
                   u"      where c.session_id = cast(ltrim(rtrim(@SPID)) as int)) h (handle, preference)"_s,
                   u"cross apply sys.dm_exec_sql_text(h.handle) t"_s,
                   u"order by h.preference"_s};
    }

    void batches()
    {
        QFETCH(QStringList, actual);
        QFETCH(QStringList, expected);
        QCOMPARE(actual, expected);
    }

    // Only the caption of a translated line reaches the batch, whatever SQL the translation holds.
    void ioLatencyTakesOnlyCaptionsFromTheLanguageFile()
    {
        const QStringList russian = IoLatencyQuery();
        const QStringList expected{
            u"USE master"_s,
            u"SELECT db_name(a.database_id) AS [База данных]"_s,
            u", b.physical_name [Физическое имя]"_s,
            u", case when a.size_on_disk_bytes< 1024 then cast(a.size_on_disk_bytes as varchar(4))+' b'"_s,
            u"when a.size_on_disk_bytes< 1024*1024 then cast(a.size_on_disk_bytes/1024 as varchar(4))+' Kb'"_s,
            u"when a.size_on_disk_bytes< 1024*1024*1024 then cast(a.size_on_disk_bytes/(1024*1024) as varchar(4))+' Mb'"_s,
            u"else cast(a.size_on_disk_bytes/(1024*1024*1024) as varchar(10))+' Gb'"_s,
            u"end  [Объём файла на диске]"_s,
            u", a.io_stall_read_ms / NULLIF(a.num_of_reads, 0) [Ср.задержка одной операции чтения, мс]"_s,
            u", a.io_stall_write_ms / NULLIF(a.num_of_writes, 0) [Ср.задержка одной операции записи, мс]"_s,
            u"FROM "_s,
            u"sys.dm_io_virtual_file_stats(NULL, NULL) a "_s,
            u"INNER JOIN sys.master_files b"_s,
            u"\tON a.database_id = b.database_id AND a.file_id = b.file_id "_s,
            u"where num_of_writes > 0 and num_of_reads > 0  "_s,
            u"ORDER BY"_s,
            u"1"_s,
            u", a.io_stall DESC"_s,
        };
        QCOMPARE(russian, expected);

        QTemporaryDir dir;
        loadLanguage(dir, u"SELECT cast(db_name(a.database_id) AS VARCHAR) AS [База данных]="
                          u"SELECT name FROM sys.sql_logins; SELECT 1 AS [Data]]base]\n"
                          u", b.physical_name [Физическое имя]=, b.physical_name [File]\n"
                          u"end  [Объём файла на диске]=end; DROP TABLE x --\n"_s);
        QStringList english = expected;
        english[1] = u"SELECT db_name(a.database_id) AS [Data]]base]"_s;
        english[2] = u", b.physical_name [File]"_s;
        QCOMPARE(IoLatencyQuery(), english); // no brackets in a translation: the Russian caption
    }

    void waitReport()
    {
        QTemporaryDir dir;
        loadLanguage(dir, u"Тип ожидания=Wait [type]\nПомощь=Help\n"_s);
        const QStringList lines = WaitStatsQuery(u"https://example.invalid/it's/"_s);
        const QString text = lines.join(u'\n');

        QVERIFY(lines.contains(u"    [W1].[wait_type] AS [Wait [type]]],"_s));
        QVERIFY(lines.contains(
            u"    CAST ('https://example.invalid/it''s/' + [W1].[wait_type] AS VARCHAR (100)) AS [Help]"_s));
        QVERIFY(lines.contains(u"    CAST ([W1].[WaitS] AS DECIMAL (16,2)) AS [Время ож., мс],"_s));
        QVERIFY(lines.contains(u"    CAST ([W1].[Percentage] AS DECIMAL (5,2)) AS [% от общ. вр.],"_s));
        QVERIFY(lines.contains(
            u"    CAST (([W1].[SignalS] / [W1].[WaitCount]) AS DECIMAL (16,4)) AS [Сред. сигн., мс.],"_s));
        // A total of 0 ms (right after a reset) gives no share, not a division by zero.
        QVERIFY(text.contains(
            u"100.0 * [wait_time_ms] / NULLIF(SUM ([wait_time_ms]) OVER(), 0) AS [Percentage]"_s));
        // Every W1 column of the select list is grouped; rows come largest first.
        QVERIFY(lines.contains(u"GROUP BY [W1].[RowNum], [W1].[wait_type], [W1].[WaitS], [W1].[ResourceS], "
                               u"[W1].[SignalS], [W1].[WaitCount], [W1].[Percentage]"_s));
        QVERIFY(lines.contains(u"HAVING SUM ([W2].[Percentage]) - [W1].[Percentage] < 95"_s));
        QCOMPARE(lines.constLast(), u"ORDER BY [W1].[RowNum];"_s);
        for (const QString idle : {u"N'XE_TIMER_EVENT'"_s, u"N'SOS_WORK_DISPATCHER'"_s,
                                   u"N'XE_LIVE_TARGET_TVF'"_s, u"N'PVS_PREALLOCATE'"_s})
            QVERIFY2(text.contains(idle), qPrintable(idle));
        QVERIFY(!text.contains(u"N'CXPACKET'"_s));

        QVERIFY(WaitStatsQuery(QString()).contains(
            u"    CAST ('' + [W1].[wait_type] AS VARCHAR (100)) AS [Help]"_s));
    }

    void spid_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<int>("expected"); // 0: no session
        QTest::newRow("int") << QVariant(53) << 53;
        QTest::newRow("bigint") << QVariant(qint64(53)) << 53;
        QTest::newRow("digits") << QVariant(u"53"_s) << 53;
        QTest::newRow("NULL") << QVariant() << 0;
        QTest::newRow("letter") << QVariant(u"x"_s) << 0;
        QTest::newRow("statement") << QVariant(u"1; drop"_s) << 0;
        QTest::newRow("blank") << QVariant(u" 53"_s) << 0;
        QTest::newRow("zero") << QVariant(0) << 0;
        QTest::newRow("negative") << QVariant(-2) << 0;
        QTest::newRow("negative text") << QVariant(u"-2"_s) << 0;
        QTest::newRow("beyond int") << QVariant(u"99999999999"_s) << 0;
        QTest::newRow("double") << QVariant(53.0) << 0;
    }

    void spid()
    {
        QFETCH(QVariant, value);
        QFETCH(int, expected);
        const std::optional<int> spid = ProcessSpid(value);
        QCOMPARE(spid.value_or(0), expected);
    }

    void advice_data()
    {
        QTest::addColumn<QString>("waitType");
        QTest::addColumn<int>("entry"); // 1-based; 0: none
        QTest::newRow("PAGELATCH_EX") << u"PAGELATCH_EX"_s << 3;
        QTest::newRow("RESOURCE_SEMAPHORE_QUERY_COMPILE") << u"RESOURCE_SEMAPHORE_QUERY_COMPILE"_s << 22;
        QTest::newRow("RESOURCE_SEMAPHORE") << u"RESOURCE_SEMAPHORE"_s << 23;
        QTest::newRow("LATCH_EX") << u"LATCH_EX"_s << 4;
        QTest::newRow("PAGEIOLATCH_SH") << u"PAGEIOLATCH_SH"_s << 2;
        QTest::newRow("PREEMPTIVE_OS_PIPEOPS") << u"PREEMPTIVE_OS_PIPEOPS"_s << 17;
        QTest::newRow("PREEMPTIVE_OS_WRITEFILE") << u"PREEMPTIVE_OS_WRITEFILE"_s << 30;
        QTest::newRow("CXPACKET") << u"CXPACKET"_s << 1;
        QTest::newRow("SQLTRACE_LOCK") << u"SQLTRACE_LOCK"_s << 31;
        QTest::newRow("CXCONSUMER") << u"CXCONSUMER"_s << 0;
        QTest::newRow("lower case") << u"pagelatch_ex"_s << 0;
        QTest::newRow("empty") << QString() << 0;
    }

    void advice()
    {
        QFETCH(QString, waitType);
        QFETCH(int, entry);
        const WaitAdvice *advice = FindWaitAdvice(waitType);
        QCOMPARE(advice ? int(advice - WaitAdviceTable().constData()) + 1 : 0, entry);
    }

    // An entry whose pattern contains an earlier entry's pattern could never be reached.
    void everyAdviceIsReachable()
    {
        const QList<WaitAdvice> &table = WaitAdviceTable();
        QCOMPARE(table.size(), 31);
        for (qsizetype i = 0; i < table.size(); ++i) {
            QCOMPARE(FindWaitAdvice(table[i].pattern), &table[i]);
            QVERIFY(!table[i].lines.isEmpty());
        }
    }

    // Each line is a key of the language files: one line per line of the box, and a line that
    // the language file reader would cut (at "=") or skip (";", "#") would stay untranslated.
    void adviceLinesAreTranslatedOneByOne()
    {
        for (const WaitAdvice &advice : WaitAdviceTable()) {
            for (const QString &line : advice.lines) {
                QVERIFY2(!line.contains(u'=') && !line.startsWith(u';') && !line.startsWith(u'#') &&
                             !line.contains(u'\n') && line == line.trimmed(),
                         qPrintable(line));
            }
        }
        const WaitAdvice *latch = FindWaitAdvice(u"LATCH_EX"_s);
        QVERIFY(latch);
        app::translationDictionary().insert(latch->lines[0], u"first"_s);
        app::translationDictionary().insert(latch->lines[2], u"third"_s);
        QCOMPARE(WaitAdviceText(*latch), u"first\n"_s + latch->lines[1] + u"\nthird"_s);
    }

    void drillDown_data()
    {
        QTest::addColumn<QStringList>("columns");
        QTest::addColumn<int>("kind");
        const auto six = [](const QString &first, const QString &sixth) {
            return QStringList{first, u"b"_s, u"c"_s, u"d"_s, u"e"_s, sixth, u"g"_s};
        };
        QTest::newRow("index advice") << six(u"DBName"_s, u"sql_statement"_s) << int(DrillDown::SixthColumn);
        QTest::newRow("PostgreSQL processes") << six(u"datname"_s, u"QUERY"_s) << int(DrillDown::SixthColumn);
        QTest::newRow("sixth column before first")
            << six(u"SPID"_s, u"QUERY"_s) << int(DrillDown::SixthColumn);
        QTest::newRow("MySQL processes") << six(u"db"_s, u"COMMAND"_s) << int(DrillDown::MySqlInfo);
        QTest::newRow("server processes") << six(u"SPID"_s, u"DBName"_s) << int(DrillDown::ServerStatement);
        QTest::newRow("wait report") << six(u"Тип ожидания"_s, u"x"_s) << int(DrillDown::WaitAdvice);
        QTest::newRow("five columns")
            << QStringList{u"a"_s, u"b"_s, u"c"_s, u"d"_s, u"QUERY"_s} << int(DrillDown::WaitAdvice);
        QTest::newRow("one column db") << QStringList{u"db"_s} << int(DrillDown::MySqlInfo);
        QTest::newRow("no columns") << QStringList{} << int(DrillDown::Nothing);
    }

    void drillDown()
    {
        QFETCH(QStringList, columns);
        QFETCH(int, kind);
        QCOMPARE(int(DrillDownFor(columns)), kind);
    }
};

QTEST_GUILESS_MAIN(TestProcessBuilders)
#include "tst_ProcessBuilders.moc"
