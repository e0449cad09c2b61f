#include "app/Translation.h"
#include "search/BuildQFAO.h"
#include "search/ObjectSearchBatch.h"

#include <QRegularExpression>
#include <QtTest>

using namespace search;

namespace {

qsizetype indexOfLineStarting(const QStringList &lines, const QString &start)
{
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (lines[i].startsWith(start))
            return i;
    }
    return -1;
}

QStringList section(const QStringList &lines, const QString &from, const QString &to)
{
    const qsizetype begin = indexOfLineStarting(lines, from);
    qsizetype end = begin;
    while (end < lines.size() && !(end > begin && lines[end].startsWith(to)))
        ++end;
    return lines.mid(begin, end - begin);
}

} // namespace

// The all-databases batch differs from the object search batch in exactly the listed points.
class TestAllDatabasesBatch : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void declarationsInTheirOwnOrderAndNoRoleTable()
    {
        const QStringList batch = BuildQFAO();
        QCOMPARE(batch.first(), QStringLiteral("set dateformat dmy"));
        QStringList declared;
        const QRegularExpression declaration(QStringLiteral(R"(^declare @(\w+) .* = :(\w+)$)"));
        for (const QString &line : batch) {
            const auto match = declaration.match(line);
            if (match.hasMatch()) {
                QCOMPARE(match.captured(1), match.captured(2));
                declared << match.captured(1);
            }
        }
        QCOMPARE(
            declared.join(QLatin1Char(' ')),
            QStringLiteral(
                "fstr db wf all p fn ifn tf v c d pk fk f uq it sq s tr u user login tt fld idx job df dt"));
        QCOMPARE(
            batch.at(declared.size() + 1),
            QStringLiteral(
                "insert ##db_search_res (db, crdate, type, name, tablename, rows, content, Description)"));
        QVERIFY(!batch.join(QLatin1Char('\n')).contains(QStringLiteral("#f")));
        QVERIFY(batch.at(declared.size() + 2).startsWith(QStringLiteral("select distinct @db db,")));
    }

    void objectsBranch()
    {
        const QStringList objects =
            section(BuildQFAO(), QStringLiteral("select distinct"), QStringLiteral("union"));
        const QString text = objects.join(QLatin1Char('\n'));
        QVERIFY(objects.contains(QStringLiteral("  so.crdate crdate,")));
        QVERIFY(!text.contains(QStringLiteral("convert(varchar, so.crdate, 104)")));
        QVERIFY(text.contains(QStringLiteral("convert(nvarchar(4000), case when so.xtype = 'U' then")));
        QVERIFY(text.contains(QStringLiteral("else sc.text end) main_text,")));
        QVERIFY(objects.contains(
            QStringLiteral("group by so.xtype, so.crdate, so.name, so.id, tr.name, sc.text")));
        QVERIFY(text.contains(
            QStringLiteral("isnull(' ' + N'Точность:' + convert(varchar(4), c.NUMERIC_PRECISION), '')")));
        QVERIFY(text.contains(QStringLiteral(
            "isnull(N'Значение по умолчанию:' + convert(nvarchar(4000), c.COLUMN_DEFAULT), '')")));
        QVERIFY(text.contains(QStringLiteral("OBJECT_DEFINITION(so.id) like @fstr")));
    }

    void loginsAndJobs()
    {
        const QStringList batch = BuildQFAO();
        const QString logins =
            section(batch, QStringLiteral("select @db, sp.create_date,"), QStringLiteral("union"))
                .join(QLatin1Char('\n'));
        QVERIFY(!logins.isEmpty());
        QVERIFY(logins.contains(QStringLiteral(
            "+ case when IS_ROLEMEMBER('db_owner', sp.name) = 1 then 'db_owner' + char(13) else '' end,")));
        QVERIFY(!logins.contains(QStringLiteral("Роли:")));
        QVERIFY(indexOfLineStarting(batch, QStringLiteral("select null, [sJOB].[date_created], ")) >= 0);
    }

    void everythingElseAsInTheObjectSearch()
    {
        const QStringList single = BuildQFO();
        const QStringList all = BuildQFAO();
        // Columns and indexes branches: unchanged.
        QCOMPARE(section(all, QStringLiteral("select TABLE_CATALOG"), QStringLiteral("union")),
                 section(single, QStringLiteral("select TABLE_CATALOG"), QStringLiteral("union")));
        QCOMPARE(section(all, QStringLiteral("select @db, null, "), QStringLiteral("union")),
                 section(single, QStringLiteral("select @db, null, "), QStringLiteral("union")));
        // The jobs branch but for its first line.
        QCOMPARE(section(all, QStringLiteral("select null, [sJOB]"), QStringLiteral("zz")).mid(1),
                 section(single, QStringLiteral("select @db, [sJOB]"), QStringLiteral("zz")).mid(1));
    }

    void labelsFollowTheLanguage()
    {
        app::translationDictionary().insert(QStringLiteral("Процедура"), QStringLiteral("Procedure"));
        QVERIFY(BuildQFAO().join(QLatin1Char('\n')).contains(QStringLiteral("when 'P' then N'Procedure'")));
        app::translationDictionary().clear();
    }
};

QTEST_GUILESS_MAIN(TestAllDatabasesBatch)
#include "tst_AllDatabasesBatch.moc"
