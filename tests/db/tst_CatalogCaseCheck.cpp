#include "admin/IndexMaintenanceSql.h"
#include "admin/NewUserScript.h"
#include "admin/ServerReportsSql.h"
#include "connection/ConnectionString.h"
#include "db/Connection.h"
#include "db/DatabaseError.h"
#include "db/Query.h"
#include "notes/DescriptionSql.h"
#include "notes/TableComparison.h"
#include "processes/ProcessListSql.h"
#include "processes/ReportDrillDown.h"
#include "processes/WaitStatsSql.h"
#include "search/BuildQFAO.h"
#include "search/ObjectSearchBatch.h"
#include "search/TableContentSearch.h"
#include "support/CatalogCaseCheck.h"
#include "support/ScriptedTdsServer.h"
#include "tools/DatabaseMail.h"
#include "tools/TableScripts.h"
#include "view/FieldListSql.h"
#include "view/IndexListSql.h"
#include "view/ObjectSource.h"

#include <QtTest>

using namespace Qt::StringLiterals;
using testsupport::CatalogCaseCheck;
using testsupport::CatalogFault;
using testsupport::ScriptedTdsServer;
using testsupport::TdsReply;
using testsupport::TdsType;

// In a database with a case-sensitive or binary collation "sys.Objects" is an invalid object and
// "c.Table_name" an invalid column; the scripted server refuses them as such a server does.
class tst_CatalogCaseCheck : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void requestsAreHeldToTheCatalogsCase_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("database"); // the current one
        QTest::addColumn<int>("number");       // 0: the request passes
        QTest::addColumn<QString>("message");

        const QString master = u"master"_s;
        auto fails = [&](const char *row, const QString &sql, int number, const QString &name,
                         const QString &database = u"master"_s) {
            const QString message = number == 208   ? u"Invalid object name '%1'."_s
                                    : number == 207 ? u"Invalid column name '%1'."_s
                                                    : u"Could not find stored procedure '%1'."_s;
            QTest::newRow(row) << sql << database << number << message.arg(name);
        };
        auto passes = [&](const char *row, const QString &sql, const QString &database = u"master"_s) {
            QTest::newRow(row) << sql << database << 0 << QString();
        };

        // Objects: the name and its schema count; a database name follows the server collation.
        fails("view", u"select name from sys.Objects"_s, 208, u"sys.Objects"_s);
        fails("schema", u"select name from SYS.objects"_s, 208, u"SYS.objects"_s);
        fails("information schema", u"select 1 from information_schema.columns"_s, 208,
              u"information_schema.columns"_s);
        fails("information schema's schema", u"select 1 from Information_Schema.COLUMNS"_s, 208,
              u"Information_Schema.COLUMNS"_s);
        fails("compatibility view", u"select name from SysObjects"_s, 208, u"SysObjects"_s);
        fails("compatibility view in a from list", u"select o.name from sysobjects o, SysIndexes i"_s, 208,
              u"SysIndexes"_s);
        fails("msdb table in brackets", u"select [j].[name] from [msdb].[dbo].[SysJobs] as [j]"_s, 208,
              u"msdb.dbo.SysJobs"_s);
        fails("msdb table's schema", u"select name from msdb.DBO.sysjobs"_s, 208, u"msdb.DBO.sysjobs"_s);
        fails("msdb table without its schema", u"select b.database_name from msdb..BackupSet b"_s, 208,
              u"msdb..BackupSet"_s);
        fails("msdb table from inside msdb", u"select name from SysJobs"_s, 208, u"SysJobs"_s, u"msdb"_s);
        fails("table-valued function",
              u"select t.text from sys.dm_exec_requests r cross apply sys.Dm_exec_sql_text(r.sql_handle) t"_s,
              208, u"sys.Dm_exec_sql_text"_s);
        fails("object before column", u"select o.Name from sys.Objects o"_s, 208, u"sys.Objects"_s);
        passes("database in any case",
               u"select d.name from MASTER.sys.databases d join [Msdb].[dbo].[sysjobs] j on 1 = 0"_s);
        passes("compatibility view through dbo",
               u"select su.name from dbo.sysusers su where su.issqlrole = 1"_s);
        passes("msdb's name is a user table elsewhere", u"select Name from SysJobs"_s);
        passes("a user schema's table", u"select * from sales.Objects"_s);

        // Procedures.
        fails("system procedure", u"EXEC SP_ADDROLEMEMBER 'reader', 'ann'"_s, 2812, u"SP_ADDROLEMEMBER"_s);
        fails("procedure in msdb", u"exec msdb.dbo.Sp_send_dbmail @profile_name = 'p'"_s, 2812,
              u"msdb.dbo.Sp_send_dbmail"_s);
        fails("procedure in dynamic SQL", u"insert into #f exec('exec sp_HelpRole')"_s, 2812,
              u"sp_HelpRole"_s);
        fails("view in sp_executesql", u"exec sp_executesql N'select name from sys.Tables'"_s, 208,
              u"sys.Tables"_s);
        passes("procedures", u"exec @rc = sp_helprole; insert into #ls exec sp_linkedservers"_s);
        passes("procedure as the batch", u"sp_who2"_s);

        // Columns of an alias or exposed name, checked against all catalog objects of the request.
        fails("alias column", u"select so.Name from sysobjects so"_s, 207, u"Name"_s);
        fails("bracketed alias column",
              u"select [sJOB].[Description] from [msdb].[dbo].[sysjobs] AS [sJOB]"_s, 207, u"Description"_s);
        fails("information schema column", u"select c.column_name from INFORMATION_SCHEMA.COLUMNS c"_s, 207,
              u"column_name"_s);
        fails("function's alias",
              u"select t.Text from sys.dm_exec_requests r cross apply sys.dm_exec_sql_text(r.sql_handle) t"_s,
              207, u"Text"_s);
        fails("exposed name", u"select syscomments.Text from syscomments"_s, 207, u"Text"_s);
        fails("unqualified information schema column",
              u"select COLUMN_NAME from INFORMATION_SCHEMA.COLUMNS where Table_Name = @t"_s, 207,
              u"Table_Name"_s);
        passes(
            "alias bound twice",
            u"select c.COLUMN_NAME from INFORMATION_SCHEMA.COLUMNS c union select c.name from sys.columns c"_s);
        passes("temporary table's alias",
               u"select f.RoleName from #f f join sys.database_principals p on p.name = f.RoleName"_s);
        passes("user table's alias", u"select u.Name from Users u join sys.objects o on o.name = u.Name"_s);
        passes("unqualified names of the program's own", u"select Description, Name from sysobjects"_s);
        passes("column alias", u"select TABLE_NAME as Table_Name, COLUMN_NAME Column_Name "
                               u"from INFORMATION_SCHEMA.COLUMNS order by Table_Name"_s);
        passes("own table's column", u"create table #t (Table_Name sysname) insert #t select TABLE_NAME from "
                                     u"INFORMATION_SCHEMA.TABLES "
                                     u"select Table_Name from #t"_s);
        passes(
            "method of an expression",
            u"select (select c.name from sys.columns c for xml path(''), type).value('.', 'nvarchar(max)')"_s);

        // Text that SQL Server does not resolve.
        passes("literals and comments", u"select 'sys.Objects', N'it''s SysObjects' -- from sys.Objects\n"
                                        u"/* from INFORMATION_SCHEMA.columns /* nested */ c.Table_Name */"_s);
        passes(
            "linked server's text",
            u"select x.TABLE_NAME from OPENQUERY([my], 'SELECT table_name FROM information_schema.tables') x"_s);
    }

    void requestsAreHeldToTheCatalogsCase()
    {
        QFETCH(QString, sql);
        QFETCH(QString, database);
        QFETCH(int, number);
        QFETCH(QString, message);
        const std::optional<CatalogFault> fault = CatalogCaseCheck::standard().check(sql, database);
        QCOMPARE(fault ? fault->number : 0, number);
        QCOMPARE(fault ? fault->message : QString(), message);
    }

    void procedureCalledByName()
    {
        const CatalogCaseCheck &check = CatalogCaseCheck::standard();
        QVERIFY(!check.checkProcedureCall(u"msdb.dbo.sp_send_dbmail"_s));
        const std::optional<CatalogFault> fault = check.checkProcedureCall(u"[sys].[SP_WHO2]"_s);
        QVERIFY(fault);
        QCOMPARE(fault->number, 2812);
        QCOMPARE(fault->message, u"Could not find stored procedure 'sys.SP_WHO2'."_s);
    }

    // The program's own batches outside the searches' reach a case-sensitive database unharmed.
    void programBatchesPass_data()
    {
        QTest::addColumn<QStringList>("batch");
        const QString db = u"Sales"_s;
        QTest::newRow("objects, one database") << search::BuildQFO(search::JobsPart::Searched);
        QTest::newRow("objects, all databases") << search::BuildQFAO(search::JobsPart::Searched);
        QTest::newRow("columns to search") << search::QCollectFields();
        QTest::newRow("field list") << view::QFieldsSql();
        QTest::newRow("index list") << view::QIdxSql();
        QTest::newRow("object source") << view::ObjectSourceQueryLines();
        QTest::newRow("tempdb summary") << admin::TempdbSummaryQuery();
        QTest::newRow("linked servers") << admin::LinkedServersQuery();
        QTest::newRow("last backups") << admin::LastBackupsQuery();
        QTest::newRow("all backups") << admin::AllBackupsQuery();
        QTest::newRow("cpu") << admin::CpuByDatabaseQuery();
        QTest::newRow("disk reads") << admin::DiskReadsByDatabaseQuery();
        QTest::newRow("database sizes") << admin::DatabaseSizesQuery();
        QTest::newRow("database files") << admin::DatabaseFilesQuery(db);
        QTest::newRow("table sizes") << admin::TableSizesQuery(db);
        QTest::newRow("table activity") << admin::TableActivityQuery();
        QTest::newRow("index analysis") << admin::IndexAnalysisQuery(db);
        QTest::newRow("index optimization") << admin::IndexOptimizationQuery(db);
        QTest::newRow("missing indexes") << admin::MissingIndexQuery(db);
        QTest::newRow("new user") << admin::NewUserScript(
            {u"ann"_s, u"Ann"_s, u"p"_s, u"p"_s, u"db_datareader"_s}, u"p"_s, true);
        QTest::newRow("database roles") << admin::DatabaseRolesQuery();
        QTest::newRow("wait statistics") << processes::WaitStatsQuery(u"https://example.org/"_s);
        QTest::newRow("i/o latency") << processes::IoLatencyQuery();
        QTest::newRow("process list") << processes::ProcessListQuery();
        QTest::newRow("statement of a session") << processes::StatementBySpidQuery();
        QTest::newRow("mail profiles") << tools::MailProfilesLines();
        QTest::newRow("mail recipients") << tools::MailRecipientsLines();
        QTest::newRow("send mail") << tools::SendMailLines(true);
        QTest::newRow("create table script") << tools::CreateTableScriptLines(u"dbo"_s, u"T"_s);
        QTest::newRow("insert script") << tools::InsertTableScriptLines(u"dbo"_s, u"T"_s);
        QTest::newRow("database list") << connection::DatabaseListQuery();
        QTest::newRow("linked MySQL servers") << connection::LinkedMySqlServersQuery(u"x"_s);
        QTest::newRow("description table") << notes::DescriptionTableCheckSql();
        QTest::newRow("column list") << QStringList{notes::ColumnListQuery(u"T"_s, u"dbo"_s, true)};
    }

    void programBatchesPass()
    {
        QFETCH(QStringList, batch);
        const std::optional<CatalogFault> fault =
            CatalogCaseCheck::standard().check(batch.join(u"\r\n"_s), u"Sales"_s);
        QVERIFY2(!fault, qPrintable(fault ? fault->message : QString()));
    }

    // Through the real driver: a batch and a parameterised request (an RPC) get the server's error
    // instead of their scripted answer, which a case-insensitive catalog plays.
    void wrongCaseFailsThroughTheDriver_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<int>("number");
        QTest::addColumn<QString>("message");
        QTest::newRow("batch") << u"select name from sys.Objects"_s << 208
                               << u"Invalid object name 'sys.Objects'."_s;
        QTest::newRow("parameterised")
            << u"select c.Column_Name name from INFORMATION_SCHEMA.COLUMNS c where c.TABLE_NAME = :t"_s << 207
            << u"Invalid column name 'Column_Name'."_s;
    }

    void wrongCaseFailsThroughTheDriver()
    {
        QFETCH(QString, sql);
        QFETCH(int, number);
        QFETCH(QString, message);
        ScriptedTdsServer server;
        server.answer(
            QRegularExpression(u"INFORMATION_SCHEMA|sys"_s, QRegularExpression::CaseInsensitiveOption),
            TdsReply().resultSet({{u"name"_s, TdsType::NVarChar}}, {{u"T"_s}}));
        db::Connection connection(server.oledbConnectionString());
        db::Query query(connection);
        query.setSql({sql});
        if (sql.contains(u":t"_s))
            query.setParameter(u"t"_s, u"T"_s);
        try {
            query.open();
            QFAIL("the request was answered");
        } catch (const db::DatabaseError &error) {
            QCOMPARE(error.nativeError(), number);
            QCOMPARE(error.message(), message);
        }
        QVERIFY(!server.requests().isEmpty()); // recorded all the same
        QVERIFY(server.requests().constLast().sql.contains(message.section(u'\'', 1, 1)));

        server.setCaseSensitiveCatalog(false);
        QCOMPARE(query.open().rowCount(), 1);
    }
};

QTEST_GUILESS_MAIN(tst_CatalogCaseCheck)
#include "tst_CatalogCaseCheck.moc"
