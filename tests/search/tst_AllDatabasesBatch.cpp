#include "app/Translation.h"
#include "search/BuildQFAO.h"
#include "search/ObjectSearchBatch.h"
#include "search/ResultStore.h"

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
        const QStringList batch = BuildQFAO(search::JobsPart::Searched);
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
                "insert #db_search_res (db, crdate, type, name, tablename, rows, content, Description, sch)"));
        QVERIFY(!batch.join(QLatin1Char('\n')).contains(QStringLiteral("#f")));
        QCOMPARE(batch.at(declared.size() + 3), QStringLiteral("from ("));
        QVERIFY(batch.at(declared.size() + 4).startsWith(QStringLiteral("select distinct @db db,")));
        QCOMPARE(batch.last(), QStringLiteral(") r"));
    }

    void objectsBranch()
    {
        const QStringList objects =
            section(BuildQFAO(search::JobsPart::Searched), QStringLiteral("select distinct"), QStringLiteral("union"));
        const QString text = objects.join(QLatin1Char('\n'));
        QVERIFY(objects.contains(QStringLiteral("  so.crdate crdate,")));
        QVERIFY(!text.contains(QStringLiteral("convert(varchar, so.crdate, 104)")));
        QVERIFY(text.contains(QStringLiteral("convert(nvarchar(4000), case when so.xtype = 'U' then")));
        QVERIFY(text.contains(QStringLiteral("else sc.text end) main_text,")));
        QVERIFY(objects.contains(
            QStringLiteral("group by so.xtype, so.crdate, so.name, so.id, so.uid, tr.name, sc.text")));
        QVERIFY(text.contains(
            QStringLiteral("isnull(' ' + N'Точность:' + convert(varchar(4), c.NUMERIC_PRECISION), '')")));
        QVERIFY(text.contains(QStringLiteral(
            "isnull(N'Значение по умолчанию:' + convert(nvarchar(4000), c.COLUMN_DEFAULT), '')")));
    }

    // Each joined chunk of an object's source is a row of its own here. A procedure of three
    // chunks whose text is found gives the chunks that hold the text; when only the whole
    // definition holds it (cut across two chunks), its first chunk alone.
    void oneRowPerObjectFoundByItsText()
    {
        const QStringList objects =
            section(BuildQFAO(search::JobsPart::Searched), QStringLiteral("select distinct"), QStringLiteral("union"));
        const QString filter =
            section(objects, QStringLiteral("where "), QStringLiteral("  and (@all")).join(u'\n');
        const QString chunk =
            QStringLiteral("case when charindex(char(10), @fstr) > 0 then replace(%1, char(13) + "
                           "char(10), char(10)) else %1 end like @fstr");
        const QString chunkHolds = chunk.arg(QStringLiteral("sc.text"));
        const QString definitionHolds = chunk.arg(QStringLiteral("OBJECT_DEFINITION(so.id)"));
        const QString noChunkHolds =
            QStringLiteral("not exists (select * from syscomments sc3 where sc3.id = so.id and ") +
            chunk.arg(QStringLiteral("sc3.text")) + QLatin1Char(')');
        const QString firstChunk = QStringLiteral(
            "not exists (select * from syscomments sc4 where sc4.id = so.id and (sc4.number < sc.number or "
            "(sc4.number = sc.number and sc4.colid < sc.colid)))");
        QCOMPARE(filter, QStringLiteral("where ((((%1)\n    or (%2\n      and %3\n      and %4))\n"
                                        "  and @wf <> 1) or (so.name like @fstr and @wf <> 2))")
                             .arg(chunkHolds, definitionHolds, noChunkHolds, firstChunk));
    }

    // The branches' values have no bound; the insert cuts each to its column of the result
    // table, which the login's ANSI_WARNINGS would otherwise refuse with the whole search. The
    // server is played here: a conversion to a shorter type cuts, a value longer than its column
    // fails the insert.
    void insertedValuesFitTheirColumns_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("stored");
        QTest::newRow("a job's command of 5,000 characters") << "content" << 5000 << 4000;
        QTest::newRow("a table name of 128 characters") << "tablename" << 128 << 128;
        QTest::newRow("a database name of 128 characters") << "db" << 128 << 128;
        QTest::newRow("a long translated type label") << "type" << 60 << 40;
        QTest::newRow("a name of 5,000 characters") << "name" << 5000 << 4000;
        QTest::newRow("a description of 5,000 characters") << "Description" << 5000 << 4000;
    }

    void insertedValuesFitTheirColumns()
    {
        QFETCH(QString, column);
        QFETCH(int, length);
        QFETCH(int, stored);
        // The table's columns as QCreateRes creates them.
        QHash<QString, int> widths;
        const QRegularExpression definition(QStringLiteral(R"((\w+) n?varchar\((\d+)\))"));
        for (auto it = definition.globalMatch(ResultStore::CreateTableLines().join(u'\n')); it.hasNext();) {
            const auto match = it.next();
            widths.insert(match.captured(1), match.captured(2).toInt());
        }
        QVERIFY(widths.contains(column));

        const QStringList batch = BuildQFAO(search::JobsPart::Searched);
        const qsizetype insert = indexOfLineStarting(batch, QStringLiteral("insert #db_search_res ("));
        const QStringList columns = batch.at(insert).section(u'(', 1).chopped(1).split(QStringLiteral(", "));
        QVERIFY(batch.at(insert + 1).startsWith(QStringLiteral("select ")));
        // The select list, split at the commas outside parentheses.
        QStringList values{QString()};
        int depth = 0;
        for (const QChar c : batch.at(insert + 1).mid(7)) {
            depth += c == u'(' ? 1 : c == u')' ? -1 : 0;
            if (c == u',' && depth == 0)
                values << QString();
            else
                values.last() += c;
        }
        QCOMPARE(values.size(), columns.size());
        const QString value = values.at(columns.indexOf(column)).trimmed();
        const QRegularExpression cut(QStringLiteral(R"(^convert\(n?varchar\((\d+)\), r\.\w+\)$)"));
        const auto match = cut.match(value);
        int arrives = length;
        if (match.hasMatch())
            arrives = qMin(length, match.captured(1).toInt());
        QVERIFY2(arrives <= widths.value(column), qPrintable(column + QStringLiteral(": ") + value));
        QCOMPARE(arrives, stored);
    }

    void loginsAndJobs()
    {
        const QStringList batch = BuildQFAO(search::JobsPart::Searched);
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
        const QStringList single = BuildQFO(search::JobsPart::Searched);
        const QStringList all = BuildQFAO(search::JobsPart::Searched);
        // Columns and indexes branches: unchanged.
        QCOMPARE(section(all, QStringLiteral("select TABLE_CATALOG"), QStringLiteral("union")),
                 section(single, QStringLiteral("select TABLE_CATALOG"), QStringLiteral("union")));
        QCOMPARE(section(all, QStringLiteral("select @db, null, "), QStringLiteral("union")),
                 section(single, QStringLiteral("select @db, null, "), QStringLiteral("union")));
        // The jobs branch but for its first line (and the end of the insert's select after it).
        QCOMPARE(section(all, QStringLiteral("select null, [sJOB]"), QStringLiteral(") r")).mid(1),
                 section(single, QStringLiteral("select @db, [sJOB]"), QStringLiteral("zz")).mid(1));
    }

    void labelsFollowTheLanguage()
    {
        app::translationDictionary().insert(QStringLiteral("Процедура"), QStringLiteral("Procedure"));
        QVERIFY(BuildQFAO(search::JobsPart::Searched).join(QLatin1Char('\n')).contains(QStringLiteral("when 'P' then N'Procedure'")));
        app::translationDictionary().clear();
    }
};

QTEST_GUILESS_MAIN(TestAllDatabasesBatch)
#include "tst_AllDatabasesBatch.moc"
