#include "admin/IndexMaintenanceSql.h"
#include "admin/IndexScriptKeywords.h"
#include "admin/NewUserScript.h"
#include "admin/ServerReportsSql.h"
#include "app/Translation.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace admin;
using namespace Qt::StringLiterals;

using Batch = std::function<QStringList()>;
Q_DECLARE_METATYPE(Batch)

namespace {

QString dataFile(const QString &name)
{
    return qEnvironmentVariable("MORVEX_SOURCE_DIR") + u"/tests/admin/data/"_s + name;
}

} // namespace

class TestAdminBuilders : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Captions and labels from a language file that holds "]" and "'": every one of them must
    // reach the batch quoted, whatever the translator wrote.
    void init()
    {
        QTemporaryDir folder;
        QFile file(folder.filePath(u"lang_test.txt"_s));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(u"Таблица=Tab]le'\n"
                   u"Куча=Heap'\n"
                   u"Тип=Ty]pe\n"
                   u"страниц (=pa'ges (\n"
                   u"Всего занято=Used\n"
                   u"Итого:=To'tal:\n"
                   u"Данные, %=Da]ta, %\n"_s.toUtf8());
        file.close();
        app::LoadLanguageFile(file.fileName());
    }
    void cleanup() { app::translationDictionary().clear(); }

    // Every batch against its reference file, for the database a]b. The boundaries of the
    // maintenance script (over 30 % rebuilt, over 5 % and over 128 pages considered) are part of
    // its reference.
    void batchesMatchTheirReferences_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<Batch>("batch");
        const QString database = u"a]b"_s;
        QTest::newRow("index analysis")
            << u"IndexAnalysis.sql"_s << Batch([=] { return IndexAnalysisQuery(database); });
        QTest::newRow("index script")
            << u"IndexOptimization.sql"_s << Batch([=] { return IndexOptimizationQuery(database); });
        QTest::newRow("missing indexes")
            << u"MissingIndexes.sql"_s << Batch([=] { return MissingIndexQuery(database); });
        QTest::newRow("tempdb") << u"TempdbSummary.sql"_s << Batch(TempdbSummaryQuery);
        QTest::newRow("linked servers") << u"LinkedServers.sql"_s << Batch(LinkedServersQuery);
        QTest::newRow("last backups") << u"LastBackups.sql"_s << Batch(LastBackupsQuery);
        QTest::newRow("all backups") << u"AllBackups.sql"_s << Batch(AllBackupsQuery);
        QTest::newRow("cpu") << u"CpuByDatabase.sql"_s << Batch(CpuByDatabaseQuery);
        QTest::newRow("disk") << u"DiskReadsByDatabase.sql"_s << Batch(DiskReadsByDatabaseQuery);
        QTest::newRow("database sizes") << u"DatabaseSizes.sql"_s << Batch(DatabaseSizesQuery);
        QTest::newRow("database files")
            << u"DatabaseFiles.sql"_s << Batch([=] { return DatabaseFilesQuery(database); });
        QTest::newRow("table sizes") << u"TableSizes.sql"_s
                                     << Batch([=] { return TableSizesQuery(database); });
        QTest::newRow("table activity") << u"TableActivity.sql"_s << Batch(TableActivityQuery);
        QTest::newRow("roles") << u"DatabaseRoles.sql"_s << Batch(DatabaseRolesQuery);
    }

    void batchesMatchTheirReferences()
    {
        QFETCH(QString, file);
        QFETCH(Batch, batch);
        const QStringList actual = batch();
        QFile reference(dataFile(file));
        if (qEnvironmentVariableIsSet("MORVEX_WRITE_REFERENCES")) {
            QVERIFY(reference.open(QIODevice::WriteOnly));
            reference.write((actual.join(u'\n') + u'\n').toUtf8());
            QSKIP("reference written");
        }
        QVERIFY2(reference.open(QIODevice::ReadOnly), qPrintable(file));
        QStringList expected = QString::fromUtf8(reference.readAll()).split(u'\n');
        if (expected.last().isEmpty())
            expected.removeLast();
        for (qsizetype i = 0; i < qMin(expected.size(), actual.size()); ++i)
            QCOMPARE(actual.at(i), expected.at(i));
        QCOMPARE(actual.size(), expected.size());
    }

    // The memory report: the databases first, by name, then the total and the free space. Each
    // branch of the union carries its kind, and the rows are ordered once, after the union.
    void sizeReportListsTheTotalsLast()
    {
        const QString text = DatabaseSizesQuery().join(u'\n');
        QVERIFY(!text.contains(QRegularExpression(u"\\bunion\\s*\\n\\s*select"_s)));
        static const QRegularExpression branch(u"select\\s+(\\d+)(?: kind)?,\\s*\\n\\s*(.+),\\n"_s);
        QStringList branches;
        for (auto it = branch.globalMatch(text); it.hasNext();) {
            const QRegularExpressionMatch match = it.next();
            branches << match.captured(1) + u' ' + match.captured(2);
        }
        QCOMPARE(branches, (QStringList{u"0 name"_s, u"1 N'To''tal:'"_s, u"2 N'Свободно:'"_s}));
        const qsizetype derived = text.lastIndexOf(u") r\n"_s);
        QVERIFY(derived > text.lastIndexOf(u"union all"_s));
        QCOMPARE(text.mid(derived), u") r\norder by r.kind, r.name;"_s);
    }

    void activityPeriods()
    {
        const QList<std::pair<QString, int>> periods{{u"N74"_s, 1},  {u"N75"_s, 2},   {u"N76"_s, 7},
                                                     {u"N77"_s, 30}, {u"N78"_s, 365}, {u"N73"_s, 0}};
        for (const auto &[item, days] : periods)
            QCOMPARE(ActivityPeriodDays(item), days);
    }

    void keywordRuns_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("coloured");
        QTest::newRow("rebuild") << u"\tALTER INDEX [IX_a] ON [dbo].[T] REBUILD WITH (SORT_IN_TEMPDB = ON);"_s
                                 << QStringList{u"ALTER INDEX"_s, u"ON"_s, u"REBUILD WITH"_s, u"ON"_s};
        QTest::newRow("names that hold the words")
            << u"ALTER INDEX [IX_ON_Date] ON [ONLINE].[a]]b] REORGANIZE;"_s
            << QStringList{u"ALTER INDEX"_s, u"ON"_s, u"REORGANIZE"_s};
        QTest::newRow("any case, at the ends")
            << u"on alter index x Reorganize on"_s
            << QStringList{u"on"_s, u"alter index"_s, u"Reorganize"_s, u"on"_s};
        QTest::newRow("digits are word characters") << u"ON1 2ON ON_ REBUILD WITHOUT"_s << QStringList{};
        QTest::newRow("letters beyond ASCII are word characters")
            << u"ONё ЯON ÀON ON·x ON"_s << QStringList{u"ON"_s, u"ON"_s};
        QTest::newRow("bracket and dot separate words") << u"[ON].ON"_s << QStringList{u"ON"_s, u"ON"_s};
        QTest::newRow("empty") << QString() << QStringList{};
    }

    void keywordRuns()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, coloured);
        QStringList found;
        int end = 0;
        for (const view::HighlightRun &run : IndexScriptKeywordRuns(text)) {
            QCOMPARE(run.colour, view::HighlightColour::Blue);
            QVERIFY(!run.bold);
            QVERIFY(run.start >= end); // in text order, no overlap
            end = run.start + run.length;
            found << text.mid(run.start, run.length);
        }
        QCOMPARE(found, coloured);
    }

    void inputProblems_data()
    {
        QTest::addColumn<QStringList>("fields"); // name, password, repeated, role
        QTest::addColumn<QString>("problem");
        const QString ten = u"0123456789"_s;
        QTest::newRow("fine") << QStringList{u"u"_s, ten, ten, u"r"_s} << QString();
        QTest::newRow("mismatch before a missing name")
            << QStringList{u" "_s, ten, ten + u'x', u"r"_s} << u"Пароли не совпадают!"_s;
        QTest::newRow("repetition compared as typed")
            << QStringList{u"u"_s, ten, ten + u' ', u"r"_s} << u"Пароли не совпадают!"_s;
        QTest::newRow("blank name") << QStringList{u"  "_s, ten, ten, u"r"_s}
                                    << u"Укажите имя пользователя!"_s;
        QTest::newRow("blank password")
            << QStringList{u"u"_s, u"   "_s, u"   "_s, u"r"_s} << u"Укажите пароль пользователя!"_s;
        QTest::newRow("nine characters") << QStringList{u"u"_s, u"012345678"_s, u"012345678"_s, u"r"_s}
                                         << u"Пароль пользователя должен содержать не менее 10 символов!"_s;
        QTest::newRow("nine characters in blanks")
            << QStringList{u"u"_s, u"  012345678  "_s, u"  012345678  "_s, u"r"_s}
            << u"Пароль пользователя должен содержать не менее 10 символов!"_s;
        QTest::newRow("ten characters in blanks")
            << QStringList{u"u"_s, u" "_s + ten + u' ', u" "_s + ten + u' ', u"r"_s} << QString();
        QTest::newRow("blank role") << QStringList{u"u"_s, ten, ten, u" "_s}
                                    << u"Укажите роль пользователя!"_s;
    }

    void inputProblems()
    {
        QFETCH(QStringList, fields);
        QFETCH(QString, problem);
        QCOMPARE(NewUserInputProblem({fields[0], QString(), fields[1], fields[2], fields[3]}), problem);
    }

    void hostApplication()
    {
        QVERIFY(IsHostApplicationDatabase(u"db_quorbel2"_s));
        QVERIFY(!IsHostApplicationDatabase(u"Quorbel"_s));
        QCOMPARE(HostApplicationPassword(u"abcdefghij"_s, u"!1234"_s), u"!a1b2c3d4efghij"_s);
        QCOMPARE(HostApplicationPassword(u" bc'ЖЖ xyz "_s, u"#$%&*"_s), u"# $b%c&'*ЖЖ xyz "_s);
    }

    // A name with a quote and a bracket, a password with a quote, Cyrillic letters and blanks
    // around it: each stands quoted where it stands, the password exactly as typed.
    void scripts()
    {
        const NewUserInput input{u"O'Brien]"_s, u"Отдел 'продаж'"_s, u" Пароль'123 "_s, u" Пароль'123 "_s,
                                 u"my role"_s};
        const QStringList common{
            u"if not exists(select * from master..syslogins where upper(name) = upper(N'O''Brien]')) "_s,
            u"create login [O'Brien]]] with password = N' Пароль''123 '"_s,
            u"GO"_s,
            u"if not exists(select * from sysusers where upper(name)=upper(N'O''Brien]') and islogin=1 and hasdbaccess=1)"_s,
            u"create user [O'Brien]]] for login [O'Brien]]];"_s,
            u"GO"_s,
            u"ALTER ROLE [my role] ADD MEMBER [O'Brien]]]"_s,
            u"GO"_s,
        };
        QCOMPARE(NewUserScript(input, input.password, false), common);

        const QString derived = HostApplicationPassword(input.password, u"!1234"_s);
        QCOMPARE(derived, u"! 1П2а3р4оль'123 "_s);
        QStringList host = common;
        host[1] = u"create login [O'Brien]]] with password = N'! 1П2а3р4оль''123 '"_s;
        host += {
            u"if not exists(select * from msuser where upper(uname) = upper(N'O''Brien]'))"_s,
            u"insert msuser(name, uname, pwr, tip, ExportData)"_s,
            u"Values( N'Отдел ''продаж''', N'O''Brien]', N'! 1П2а3р4оль''123 ', 1,1) "_s,
            u"else "_s,
            u"update msuser set name=N'O''Brien]', pwr=N'! 1П2а3р4оль''123 ', tip=1, ExportData=1 where upper(uname) = upper(N'O''Brien]') "_s,
            u"GO"_s,
            u"EXEC spu_GrantRoles 2,N'O''Brien]'"_s,
            u"GO"_s,
        };
        QCOMPARE(NewUserScript(input, derived, true), host);
    }
};

QTEST_GUILESS_MAIN(TestAdminBuilders)
#include "tst_AdminBuilders.moc"
