/*
 * Checks the T-SQL batch that searches SQL Server objects, in its single-database and
 * all-databases forms and with the jobs part searched or left out. Labels from SqlLabel are tested
 * against a language file written to a temporary folder. The full batch is compared with a
 * reference file line by line. The parameter declarations, role table lines and union counts are
 * also checked. Other tests cover how source texts are matched against multi-line patterns and
 * that leaving out the jobs removes every msdb reference. cleanup clears the dictionary after each
 * test.
 */
#include "app/Translation.h"
#include "search/BuildQFAO.h"
#include "search/ObjectSearchBatch.h"
#include "search/SqlLabel.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using search::ObjectBatchVariant;
using search::JobsPart;
namespace batch = search::ObjectSearchBatch;
using namespace Qt::StringLiterals;

namespace {

// A source text as the batches compare it with the pattern.
QString searched(const QString &source)
{
    // When the pattern @fstr holds a line feed, the source's CR LF pairs become LF before
    // comparing; otherwise the source is compared as stored.
    return u"case when charindex(char(10), @fstr) > 0 then replace("_s + source +
           u", char(13) + char(10), char(10)) else "_s + source + u" end"_s;
}

} // namespace

class TestObjectSearchBatch : public QObject
{
    Q_OBJECT

    static QString dataFile(const QString &name)
    {
        return qEnvironmentVariable("MORVEX_SOURCE_DIR") + QStringLiteral("/tests/search/data/") + name;
    }

    static void loadLanguage(const QByteArray &utf8Lines)
    {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("lang_test.txt"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("\xEF\xBB\xBF" + utf8Lines);
        file.close();
        app::LoadLanguageFile(path);
    }

private Q_SLOTS:
    void cleanup() { app::translationDictionary().clear(); }

    void sqlLabel_data()
    {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("literal");
        // The rows show that blanks around a label are trimmed for lookup and put back around the
        // translation, that quotes are doubled, and that labels with no translation keep their
        // source text.
        QTest::newRow("translated") << "Процедура"
                                    << "N'Procedure'";
        QTest::newRow("blanks kept around the translation") << " дней "
                                                            << "N' days '";
        QTest::newRow("trailing blank kept") << "Шаг: "
                                             << "N'Step: '";
        QTest::newRow("quote in translation doubled") << "Таблица"
                                                      << "N'Tab''le'";
        QTest::newRow("untranslated keeps the source") << "Индекс"
                                                       << "N'Индекс'";
        QTest::newRow("quote in source doubled") << "it's"
                                                 << "N'it''s'";
        QTest::newRow("blanks only") << "  "
                                     << "N'  '";
    }

    void sqlLabel()
    {
        QFETCH(QString, label);
        QFETCH(QString, literal);
        // Loaded again for every data row, since cleanup empties the dictionary after each row.
        loadLanguage("Процедура=Procedure\nдней=days\nШаг:=Step:\nТаблица=Tab'le\n");
        QCOMPARE(search::SqlLabel(label), literal);
    }

    // The whole batch against its reference text: any change to it is deliberate.
    void batchMatchesTheReference()
    {
        QFile reference(dataFile(QStringLiteral("BuildQFO.sql")));
        QVERIFY(reference.open(QIODevice::ReadOnly));
        QStringList expected = QString::fromUtf8(reference.readAll()).split(QLatin1Char('\n'));
        if (expected.last().isEmpty())
            expected.removeLast();
        const QStringList actual = search::BuildQFO(search::JobsPart::Searched);
        // Lines are compared one by one first, so a failure names the first differing line; the
        // counts are compared after.
        for (qsizetype i = 0; i < qMin(expected.size(), actual.size()); ++i)
            QCOMPARE(actual.at(i), expected.at(i));
        QCOMPARE(actual.size(), expected.size());
    }

    void batchDeclaresEveryParameterOnce()
    {
        const QString text = search::BuildQFO(search::JobsPart::Searched).join(QLatin1Char('\n'));
        // The 28 parameters in the order of their declarations, which follow the date format line.
        const QStringList parameters = {
            QStringLiteral("fstr"), QStringLiteral("db"),    QStringLiteral("wf"),  QStringLiteral("all"),
            QStringLiteral("p"),    QStringLiteral("fn"),    QStringLiteral("ifn"), QStringLiteral("tf"),
            QStringLiteral("v"),    QStringLiteral("c"),     QStringLiteral("d"),   QStringLiteral("pk"),
            QStringLiteral("fk"),   QStringLiteral("f"),     QStringLiteral("uq"),  QStringLiteral("it"),
            QStringLiteral("sq"),   QStringLiteral("s"),     QStringLiteral("tr"),  QStringLiteral("u"),
            QStringLiteral("user"), QStringLiteral("login"), QStringLiteral("idx"), QStringLiteral("tt"),
            QStringLiteral("fld"),  QStringLiteral("job"),   QStringLiteral("df"),  QStringLiteral("dt")};
        const QStringList lines = search::BuildQFO(search::JobsPart::Searched);
        QCOMPARE(lines.first(), QStringLiteral("set dateformat dmy"));
        for (qsizetype i = 0; i < parameters.size(); ++i) {
            const QString line = lines.at(i + 1);
            QVERIFY2(line.startsWith(QStringLiteral("declare @") + parameters.at(i) + QLatin1Char(' ')),
                     qPrintable(line));
            QVERIFY2(line.endsWith(QStringLiteral(" = :") + parameters.at(i)), qPrintable(line));
            // The trailing newline anchors the match, so ":f" is not counted inside ":fld"; each
            // parameter must be bound exactly once in the whole batch.
            QCOMPARE(text.count(QStringLiteral(":") + parameters.at(i) + QLatin1Char('\n')), 1);
        }
        // The three lines right after the declarations must be the role table lines.
        QCOMPARE(lines.mid(parameters.size() + 1, 3), batch::RoleTableLines());
    }

    // A text split over two syscomments chunks is found through the whole definition, in the
    // same scope condition as the chunk test.
    void textTestCoversTheWholeDefinition()
    {
        const QString objects =
            batch::ObjectsBranch(ObjectBatchVariant::SingleDatabase).join(QLatin1Char('\n'));
        // Both the syscomments chunk and the whole definition are tested under the same "@wf <> 1"
        // condition, so a text split across two chunks is still found.
        QVERIFY(objects.contains(u"(("_s + searched(u"sc.text"_s) + u" like @fstr or "_s +
                                 searched(u"OBJECT_DEFINITION(so.id)"_s) + u" like @fstr) and @wf <> 1)"_s));
    }

    // The search box gives LF line breaks, sources saved from Windows clients hold CR LF: every
    // source text is compared with its CR LF made LF when the pattern spans lines, and as stored
    // otherwise.
    void multiLinePatternsFindCrLfSources_data()
    {
        QTest::addColumn<QString>("source");
        // The four source texts: object chunks, whole definitions, job step commands and job
        // descriptions.
        for (const char *source :
             {"sc.text", "OBJECT_DEFINITION(so.id)", "[sJSTP].[command]", "[sJOB].[description]"})
            QTest::newRow(source) << QString::fromLatin1(source);
    }

    void multiLinePatternsFindCrLfSources()
    {
        QFETCH(QString, source);
        // Both batch builders are checked, each with the jobs part searched.
        for (const QStringList &lines : {search::BuildQFO(search::JobsPart::Searched), search::BuildQFAO(search::JobsPart::Searched)}) {
            const QString text = lines.join(QLatin1Char('\n'));
            QVERIFY2(text.contains(searched(source) + u" like @fstr"_s), qPrintable(source));
            // No source may appear compared directly with @fstr, with "(" or a blank in front,
            // outside the CR LF handling.
            QVERIFY2(!text.contains(u"("_s + source + u" like @fstr"_s) &&
                         !text.contains(u" "_s + source + u" like @fstr"_s),
                     qPrintable(source));
        }
    }

    // Names (of databases, roles) are sysname: a database name of 60 characters kept whole.
    void namesAreDeclaredAsSysname()
    {
        for (const ObjectBatchVariant variant :
             {ObjectBatchVariant::SingleDatabase, ObjectBatchVariant::AllDatabases})
            QVERIFY(batch::DeclarationLines(variant).contains(u"declare @db sysname = :db"_s));
        // The role table's name column is sysname as well.
        QCOMPARE(batch::RoleTableLines().at(1),
                 u"create table #f (Rolename sysname, Roleid int, isAppRole bit)"_s);
    }

    void labelsFollowTheLanguageFile()
    {
        loadLanguage("Процедура=Procedure\nдней=days\nТаблица=Ta'ble\nЗадача=Job\nПоле таблицы=Column\n"
                     "Ничего=Nothing\n");
        const QString text = search::BuildQFO(search::JobsPart::Searched).join(QLatin1Char('\n'));
        QVERIFY(text.contains(QStringLiteral("when 'P' then N'Procedure'")));
        // The quote in the translation is doubled inside the N'' literal.
        QVERIFY(text.contains(QStringLiteral("when 'U' then N'Ta''ble'")));
        QVERIFY(text.contains(QStringLiteral("N' days '")));
        QVERIFY(text.contains(QStringLiteral("N'Job'")));
        QVERIFY(text.contains(QStringLiteral("N'Column'")));
        QVERIFY(!text.contains(QStringLiteral("Процедура")));
        // The next batch after a change of language carries the new labels.
        app::translationDictionary().clear();
        // The batch is built again after the dictionary is cleared and must carry the source
        // label, so labels are read at build time and not kept from an earlier build.
        QVERIFY(search::BuildQFO(search::JobsPart::Searched).join(QLatin1Char('\n')).contains(QStringLiteral("N'Процедура'")));
    }

    void allDatabasesVariantDiffers()
    {
        const QStringList declarations = batch::DeclarationLines(ObjectBatchVariant::AllDatabases);
        const auto position = [&](const char *name) {
            // A missing declaration gives -1 from indexOf, which the order checks below would
            // expose.
            return declarations.indexOf(QStringLiteral("declare @%1 bit = :%1").arg(QLatin1String(name)));
        };
        // In the all-databases form idx and job follow fld directly, while the count of
        // declarations stays that of the single-database form.
        QVERIFY(position("tt") < position("fld"));
        QCOMPARE(position("idx"), position("fld") + 1);
        QCOMPARE(position("job"), position("idx") + 1);
        QCOMPARE(declarations.size(), batch::DeclarationLines(ObjectBatchVariant::SingleDatabase).size());

        const QString objects =
            batch::ObjectsBranch(ObjectBatchVariant::AllDatabases).join(QLatin1Char('\n'));
        QVERIFY(objects.contains(QStringLiteral("so.crdate crdate,")));
        QVERIFY(objects.contains(QStringLiteral("else sc.text end) main_text")));
        QVERIFY(objects.contains(QStringLiteral("tr.name, sc.text")));
        // No language is loaded here, so the labels appear in their source form.
        QVERIFY(objects.contains(QStringLiteral("isnull(' ' + N'Точность:' + ")));
        QVERIFY(objects.contains(QStringLiteral("isnull(N'Значение по умолчанию:' + ")));
        const QString logins = batch::LoginsBranch(ObjectBatchVariant::AllDatabases).join(QLatin1Char('\n'));
        QVERIFY(logins.contains(QStringLiteral("'db_owner' + char(13)")));
        QVERIFY(!logins.contains(QStringLiteral("#f")));
        QVERIFY(batch::JobsBranch(ObjectBatchVariant::AllDatabases)
                    .first()
                    .startsWith(QStringLiteral("select null, ")));
        // Four unions join five branches when the jobs are searched.
        QCOMPARE(batch::BranchLines(ObjectBatchVariant::AllDatabases, JobsPart::Searched).count(QStringLiteral("union")), 4);
    }

    // Without the jobs the statement names no msdb table at all: the server checks the rights on
    // every table of a statement, also on a branch whose flags are off.
    void jobsLeftOutLeaveMsdbAlone()
    {
        for (const ObjectBatchVariant variant : {ObjectBatchVariant::SingleDatabase, ObjectBatchVariant::AllDatabases}) {
            const QString text = batch::BranchLines(variant, JobsPart::LeftOut).join(QLatin1Char('\n'));
            QVERIFY(!text.contains(QStringLiteral("msdb"), Qt::CaseInsensitive));
            // Leaving out the jobs removes one branch, so three unions remain, and no line may
            // name msdb in any letter case.
            QCOMPARE(batch::BranchLines(variant, JobsPart::LeftOut).count(QStringLiteral("union")), 3);
        }
    }
};

QTEST_GUILESS_MAIN(TestObjectSearchBatch)
#include "tst_ObjectSearchBatch.moc"
