#include "processes/WaitStatsSql.h"

#include "app/AppPaths.h"
#include "app/IniFile.h"
#include "app/Translation.h"
#include "db/SqlText.h"

namespace processes {

namespace {

QString alias(const char16_t *caption)
{
    return db::sqlIdentifier(app::Translate(QString::fromUtf16(caption)));
}

// The caption of a translated select-list line: its last [...]. The language file supplies the
// words only; the SQL around them is always this program's.
QString captionOf(const QString &translatedLine, const QString &sourceLine)
{
    for (const QString &line : {translatedLine, sourceLine}) {
        const qsizetype close = line.lastIndexOf(QLatin1Char(']'));
        // Inside the brackets a "]" of the caption is doubled: step over such pairs.
        qsizetype open = -1;
        for (qsizetype i = close - 1; i >= 0; --i) {
            if (line[i] == QLatin1Char(']') && i > 0 && line[i - 1] == QLatin1Char(']')) {
                --i;
                continue;
            }
            if (line[i] == QLatin1Char('[')) {
                open = i;
                break;
            }
        }
        if (open >= 0 && close > open + 1) {
            QString caption = line.mid(open + 1, close - open - 1);
            return caption.replace(QStringLiteral("]]"), QStringLiteral("]"));
        }
    }
    return {};
}

QString captionLine(const QString &sql, const QString &sourceLine)
{
    return sql + db::sqlIdentifier(captionOf(app::Translate(sourceLine), sourceLine));
}

} // namespace

QStringList IdleWaitTypes()
{
    return {
        QStringLiteral("BROKER_EVENTHANDLER"),
        QStringLiteral("BROKER_RECEIVE_WAITFOR"),
        QStringLiteral("BROKER_TASK_STOP"),
        QStringLiteral("BROKER_TO_FLUSH"),
        QStringLiteral("BROKER_TRANSMITTER"),
        QStringLiteral("CHECKPOINT_QUEUE"),
        QStringLiteral("CHKPT"),
        QStringLiteral("CLR_AUTO_EVENT"),
        QStringLiteral("CLR_MANUAL_EVENT"),
        QStringLiteral("CLR_SEMAPHORE"),
        QStringLiteral("DBMIRROR_DBM_EVENT"),
        QStringLiteral("DBMIRROR_EVENTS_QUEUE"),
        QStringLiteral("DBMIRROR_WORKER_QUEUE"),
        QStringLiteral("DBMIRRORING_CMD"),
        QStringLiteral("DIRTY_PAGE_POLL"),
        QStringLiteral("DISPATCHER_QUEUE_SEMAPHORE"),
        QStringLiteral("EXECSYNC"),
        QStringLiteral("FSAGENT"),
        QStringLiteral("FT_IFTS_SCHEDULER_IDLE_WAIT"),
        QStringLiteral("FT_IFTSHC_MUTEX"),
        QStringLiteral("HADR_CLUSAPI_CALL"),
        QStringLiteral("HADR_FILESTREAM_IOMGR_IOCOMPLETION"),
        QStringLiteral("HADR_LOGCAPTURE_WAIT"),
        QStringLiteral("HADR_NOTIFICATION_DEQUEUE"),
        QStringLiteral("HADR_TIMER_TASK"),
        QStringLiteral("HADR_WORK_QUEUE"),
        QStringLiteral("KSOURCE_WAKEUP"),
        QStringLiteral("LAZYWRITER_SLEEP"),
        QStringLiteral("LOGMGR_QUEUE"),
        QStringLiteral("MEMORY_ALLOCATION_EXT"),
        QStringLiteral("ONDEMAND_TASK_QUEUE"),
        QStringLiteral("PREEMPTIVE_XE_GETTARGETSTATE"),
        QStringLiteral("PWAIT_ALL_COMPONENTS_INITIALIZED"),
        QStringLiteral("PWAIT_DIRECTLOGCONSUMER_GETNEXT"),
        QStringLiteral("QDS_PERSIST_TASK_MAIN_LOOP_SLEEP"),
        QStringLiteral("QDS_ASYNC_QUEUE"),
        QStringLiteral("QDS_CLEANUP_STALE_QUERIES_TASK_MAIN_LOOP_SLEEP"),
        QStringLiteral("QDS_SHUTDOWN_QUEUE"),
        QStringLiteral("REDO_THREAD_PENDING_WORK"),
        QStringLiteral("REQUEST_FOR_DEADLOCK_SEARCH"),
        QStringLiteral("RESOURCE_QUEUE"),
        QStringLiteral("SERVER_IDLE_CHECK"),
        QStringLiteral("SLEEP_BPOOL_FLUSH"),
        QStringLiteral("SLEEP_DBSTARTUP"),
        QStringLiteral("SLEEP_DCOMSTARTUP"),
        QStringLiteral("SLEEP_MASTERDBREADY"),
        QStringLiteral("SLEEP_MASTERMDREADY"),
        QStringLiteral("SLEEP_MASTERUPGRADED"),
        QStringLiteral("SLEEP_MSDBSTARTUP"),
        QStringLiteral("SLEEP_SYSTEMTASK"),
        QStringLiteral("SLEEP_TASK"),
        QStringLiteral("SLEEP_TEMPDBSTARTUP"),
        QStringLiteral("SNI_HTTP_ACCEPT"),
        QStringLiteral("SP_SERVER_DIAGNOSTICS_SLEEP"),
        QStringLiteral("SQLTRACE_BUFFER_FLUSH"),
        QStringLiteral("SQLTRACE_INCREMENTAL_FLUSH_SLEEP"),
        QStringLiteral("SQLTRACE_WAIT_ENTRIES"),
        QStringLiteral("WAIT_FOR_RESULTS"),
        QStringLiteral("WAITFOR"),
        QStringLiteral("WAITFOR_TASKSHUTDOWN"),
        QStringLiteral("WAIT_XTP_RECOVERY"),
        QStringLiteral("WAIT_XTP_HOST_WAIT"),
        QStringLiteral("WAIT_XTP_OFFLINE_CKPT_NEW_LOG"),
        QStringLiteral("WAIT_XTP_CKPT_CLOSE"),
        QStringLiteral("XE_DISPATCHER_JOIN"),
        QStringLiteral("XE_DISPATCHER_WAIT"),
        QStringLiteral("XE_TIMER_EVENT"),
        // Idle waits of the background tasks that SQL Server 2016 to 2022 brought (parallel redo
        // of availability groups, the persistent version store, the worker dispatcher, live
        // extended-event targets, external scripts, backup through VDI).
        QStringLiteral("PARALLEL_REDO_DRAIN_WORKER"),
        QStringLiteral("PARALLEL_REDO_LOG_CACHE"),
        QStringLiteral("PARALLEL_REDO_TRAN_LIST"),
        QStringLiteral("PARALLEL_REDO_WORKER_SYNC"),
        QStringLiteral("PARALLEL_REDO_WORKER_WAIT_WORK"),
        QStringLiteral("PVS_PREALLOCATE"),
        QStringLiteral("PWAIT_EXTENSIBILITY_CLEANUP_TASK"),
        QStringLiteral("SOS_WORK_DISPATCHER"),
        QStringLiteral("VDI_CLIENT_OTHER"),
        QStringLiteral("XE_LIVE_TARGET_TVF"),
    };
}

QStringList WaitStatsQuery(const QString &helpBase)
{
    QStringList lines{
        QStringLiteral("WITH [Waits] AS"),
        QStringLiteral("    (SELECT"),
        QStringLiteral("        [wait_type],"),
        QStringLiteral("        [wait_time_ms] / 1000.0 AS [WaitS],"),
        QStringLiteral("        ([wait_time_ms] - [signal_wait_time_ms]) / 1000.0 AS [ResourceS],"),
        QStringLiteral("        [signal_wait_time_ms] / 1000.0 AS [SignalS],"),
        QStringLiteral("        [waiting_tasks_count] AS [WaitCount],"),
        // Right after a reset the remaining waits may total 0 ms: no share instead of a division
        // by zero (the HAVING below then keeps no row).
        QStringLiteral(
            "        100.0 * [wait_time_ms] / NULLIF(SUM ([wait_time_ms]) OVER(), 0) AS [Percentage],"),
        QStringLiteral("        ROW_NUMBER() OVER(ORDER BY [wait_time_ms] DESC) AS [RowNum]"),
        QStringLiteral("    FROM sys.dm_os_wait_stats"),
        QStringLiteral("    WHERE [wait_type] NOT IN ("),
    };
    const QStringList idle = IdleWaitTypes();
    for (qsizetype i = 0; i < idle.size(); ++i)
        lines << QStringLiteral("        ") + db::sqlLiteral(idle[i]) +
                     (i + 1 < idle.size() ? QStringLiteral(",") : QStringLiteral(")"));
    lines << QStringLiteral("    AND [waiting_tasks_count] > 0") << QStringLiteral("    )")
          << QStringLiteral("SELECT")
          << QStringLiteral("    [W1].[wait_type] AS ") + alias(u"Тип ожидания") + QLatin1Char(',')
          << QStringLiteral("    CAST ([W1].[WaitS] AS DECIMAL (16,2)) AS ") + alias(u"Время ож., мс") +
                 QLatin1Char(',')
          << QStringLiteral("    CAST ([W1].[ResourceS] AS DECIMAL (16,2)) AS ") + alias(u"время рес., мс.") +
                 QLatin1Char(',')
          << QStringLiteral("    CAST ([W1].[SignalS] AS DECIMAL (16,2)) AS ") + alias(u"Сигнал, мс.") +
                 QLatin1Char(',')
          << QStringLiteral("    [W1].[WaitCount] AS ") + alias(u"К-во ожид. задач") + QLatin1Char(',')
          << QStringLiteral("    CAST ([W1].[Percentage] AS DECIMAL (5,2)) AS ") + alias(u"% от общ. вр.") +
                 QLatin1Char(',')
          << QStringLiteral("    CAST (([W1].[WaitS] / [W1].[WaitCount]) AS DECIMAL (16,4)) AS ") +
                 alias(u"Сред. время ож., мс.") + QLatin1Char(',')
          << QStringLiteral("    CAST (([W1].[ResourceS] / [W1].[WaitCount]) AS DECIMAL (16,4)) AS ") +
                 alias(u"Сред. рес., мс.") + QLatin1Char(',')
          << QStringLiteral("    CAST (([W1].[SignalS] / [W1].[WaitCount]) AS DECIMAL (16,4)) AS ") +
                 alias(u"Сред. сигн., мс.") + QLatin1Char(',')
          << QStringLiteral("    CAST (") + db::sqlLiteral(helpBase, false) +
                 QStringLiteral(" + [W1].[wait_type] AS VARCHAR (100)) AS ") + alias(u"Помощь")
          << QStringLiteral("FROM [Waits] AS [W1]")
          << QStringLiteral("INNER JOIN [Waits] AS [W2] ON [W2].[RowNum] <= [W1].[RowNum]")
          // Every column of W1 that the select list uses is grouped: W1.RowNum alone is not
          // accepted by SQL Server.
          << QStringLiteral("GROUP BY [W1].[RowNum], [W1].[wait_type], [W1].[WaitS], [W1].[ResourceS], "
                            "[W1].[SignalS], [W1].[WaitCount], [W1].[Percentage]")
          << QStringLiteral("HAVING SUM ([W2].[Percentage]) - [W1].[Percentage] < 95")
          << QStringLiteral("ORDER BY [W1].[RowNum];");
    return lines;
}

QStringList ResetWaitStatsStatement()
{
    return {QStringLiteral("DBCC SQLPERF (N'sys.dm_os_wait_stats', CLEAR)")};
}

QStringList IoLatencyQuery()
{
    // Five lines are translated whole (their translation keys); only the caption in the last
    // [...] of a translation is used, written into this program's own SQL.
    return {
        QStringLiteral("USE master"),
        // db_name is a sysname: a varchar cast would cut it at 30 characters and lose the letters
        // outside the server's code page.
        captionLine(QStringLiteral("SELECT db_name(a.database_id) AS "),
                    QStringLiteral("SELECT cast(db_name(a.database_id) AS VARCHAR) AS [База данных]")),
        captionLine(QStringLiteral(", b.physical_name "),
                    QStringLiteral(", b.physical_name [Физическое имя]")),
        QStringLiteral(
            ", case when a.size_on_disk_bytes< 1024 then cast(a.size_on_disk_bytes as varchar(4))+' b'"),
        QStringLiteral(
            "when a.size_on_disk_bytes< 1024*1024 then cast(a.size_on_disk_bytes/1024 as varchar(4))+' Kb'"),
        QStringLiteral(
            "when a.size_on_disk_bytes< 1024*1024*1024 then cast(a.size_on_disk_bytes/(1024*1024) as "
            "varchar(4))+' Mb'"),
        // Whole gigabytes have no upper bound: 10,000 GB and more need more than four digits.
        QStringLiteral("else cast(a.size_on_disk_bytes/(1024*1024*1024) as varchar(10))+' Gb'"),
        captionLine(QStringLiteral("end  "), QStringLiteral("end  [Объём файла на диске]")),
        // The WHERE below keeps files without reads or writes out, but SQL Server may compute the
        // select list before it filters: the divisors are guarded themselves.
        captionLine(
            QStringLiteral(", a.io_stall_read_ms / NULLIF(a.num_of_reads, 0) "),
            QStringLiteral(", a.io_stall_read_ms / a.num_of_reads [Ср.задержка одной операции чтения, мс]")),
        captionLine(QStringLiteral(", a.io_stall_write_ms / NULLIF(a.num_of_writes, 0) "),
                    QStringLiteral(
                        ", a.io_stall_write_ms / a.num_of_writes [Ср.задержка одной операции записи, мс]")),
        QStringLiteral("FROM "),
        QStringLiteral("sys.dm_io_virtual_file_stats(NULL, NULL) a "),
        QStringLiteral("INNER JOIN sys.master_files b"),
        QStringLiteral("\tON a.database_id = b.database_id AND a.file_id = b.file_id "),
        QStringLiteral("where num_of_writes > 0 and num_of_reads > 0  "),
        QStringLiteral("ORDER BY"),
        QStringLiteral("1"),
        QStringLiteral(", a.io_stall DESC"),
    };
}

QString WaitHelpBaseAddress()
{
    const app::IniFile settings(app::AppPaths::settingsFilePath());
    const QString section = QStringLiteral("Settings");
    const QString key = QStringLiteral("WaitHelpBaseAddress");
    if (!settings.keyExists(section, key))
        return QStringLiteral("https://www.sqlskills.com/help/waits/");
    return settings.readString(section, key);
}

} // namespace processes
