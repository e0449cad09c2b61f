/*
 * Checks the queries built for searching linked MySQL and PostgreSQL servers. Whole query texts
 * are compared with reference files under the source folder named by MORVEX_SOURCE_DIR. Single
 * filters are checked by pulling the remote text back out of each OPENQUERY call and comparing the
 * tail after its last "where". Further tests cover empty requests, translated labels, the remote
 * count query and the size limit on remote text. The cleanup slot empties the translation
 * dictionary after every test, so a language loaded by one test never reaches the next.
 */
#include "app/Translation.h"
#include "search/KindFlags.h"
#include "search/LinkedMySqlContent.h"
#include "search/LinkedMySqlSearch.h"
#include "search/LinkedPostgresSearch.h"
#include "search/LinkedServerText.h"
#include "support/LinkedServerScript.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;
using namespace search;
using namespace testsupport;

namespace {

QString dataFile(const QString &name)
{
    // The path depends on MORVEX_SOURCE_DIR being set in the test environment; unset, it starts at
    // "/tests".
    return qEnvironmentVariable("MORVEX_SOURCE_DIR") + u"/tests/search/data/"_s + name;
}

QStringList referenceLines(const QString &name)
{
    QFile file(dataFile(name));
    // An unreadable reference yields a one-line list naming the file, so the QCOMPARE fails with
    // that line shown instead of an empty comparison.
    if (!file.open(QIODevice::ReadOnly))
        return {u"cannot read "_s + name};
    QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    // A file ending in a newline splits into a last empty string; it is dropped so the list
    // matches a builder's lines one for one.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

void loadLanguage(const QByteArray &utf8Lines)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(u"lang_test.txt"_s);
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The written file starts with three fixed bytes ahead of the lines, then the lines as given,
    // one "source=translation" pair each.
    file.write("\xEF\xBB\xBF" + utf8Lines);
    file.close();
    // The dictionary is loaded while the temporary folder still exists; the folder and file are
    // removed when the function returns.
    app::LoadLanguageFile(path);
}

LinkedSearchRequest request(const QString &pattern, int scope, const QString &kind = {})
{
    LinkedSearchRequest r;
    r.pattern = pattern;
    r.mask = u"%"_s;
    r.scope = scope;
    // An empty kind means every kind is asked for; otherwise only the named kind is.
    r.allKinds = kind.isEmpty();
    for (const KindFlag &flag : KindFlags())
        r.kinds.insert(flag.parameter, flag.parameter == kind);
    return r;
}

// The remote texts of a query, OPENQUERY's quoting undone.
QStringList remoteTexts(const QStringList &sql)
{
    QStringList texts;
    // The lines are joined first so an OPENQUERY call spread over several lines is parsed as one
    // call.
    for (const SentOpenQuery &call : openQueryCalls(sql.join(QLatin1Char('\n'))))
        texts << call.remoteText;
    return texts;
}

} // namespace

class tst_LinkedSearchBuilders : public QObject
{
    Q_OBJECT

private slots:
    // Runs after each test function, so translations loaded in one test do not change the labels
    // checked by another.
    void cleanup() { app::translationDictionary().clear(); }

    // The whole texts against their references: any change to them is deliberate.
    void queriesMatchTheirReferences()
    {
        // Scope 0 with every kind asked for, so each reference file holds the largest query of its
        // builder.
        const LinkedSearchRequest all = request(u"%ord%"_s, 0);
        // The second server name holds a closing bracket, so the reference also fixes how a server
        // name is quoted.
        QCOMPARE(MySqlObjectQuery({u"MY1"_s, u"My]2"_s}, all), referenceLines(u"LinkedMySqlObjects.sql"_s));
        QCOMPARE(PostgresSearchQuery(u"PostgreSQL1"_s, all), referenceLines(u"LinkedPostgres.sql"_s));
        QCOMPARE(LinkedPostgresServersQuery(), referenceLines(u"LinkedPostgresServers.sql"_s));
        // A table row with a comment and no parent, then a column row with its table and no
        // comment; the two outputs are concatenated and compared as one reference.
        QCOMPARE(BuildQContent(u"Таблица"_s, u"MY1"_s, u"shop.orders"_s, QString(), u"Заказы"_s) +
                     BuildQContent(u"Поле таблицы"_s, u"MY1"_s, u"order_no"_s, u"shop.orders"_s, QString()),
                 referenceLines(u"LinkedMySqlContent.sql"_s));
    }

    // Which remote columns each part compares in each scope, read back from the remote text.
    void filterOfEachScopeAndPart_data()
    {
        QTest::addColumn<bool>("postgres");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("scope");
        QTest::addColumn<QString>("filter");
        const QString my = u"\"%x%\""_s;
        const auto mysql = [&](const char *name, const char *kind, int scope, const QString &filter) {
            QTest::newRow(name) << false << QString::fromLatin1(kind) << scope << filter;
        };
        // Scope 0 compares names together with comments or definitions, scope 1 names only and
        // scope 2 only comments or definitions, as the rows below show part by part.
        mysql("my tables 0", "u", 0, u"(TABLE_NAME LIKE "_s + my + u")"_s);
        mysql("my tables 2", "u", 2, u"(TABLE_COMMENT LIKE "_s + my + u")"_s);
        mysql("my columns 0", "fld", 0,
              u"(COLUMN_NAME LIKE "_s + my + u" OR COLUMN_COMMENT LIKE "_s + my + u")"_s);
        mysql("my columns 1", "fld", 1, u"(COLUMN_NAME LIKE "_s + my + u")"_s);
        mysql("my columns 2", "fld", 2, u"(COLUMN_COMMENT LIKE "_s + my + u")"_s);
        mysql("my procedures 0", "p", 0,
              u"ROUTINE_TYPE = \"PROCEDURE\" AND (ROUTINE_NAME LIKE "_s + my +
                  u" OR ROUTINE_DEFINITION LIKE "_s + my + u" OR ROUTINE_COMMENT LIKE "_s + my + u")"_s);
        // The MySQL kinds "ifn" and "tf" both select routines other than procedures.
        mysql("my functions 1", "ifn", 1,
              u"ROUTINE_TYPE <> \"PROCEDURE\" AND (ROUTINE_NAME LIKE "_s + my + u")"_s);
        mysql("my functions 2", "tf", 2,
              u"ROUTINE_TYPE <> \"PROCEDURE\" AND (ROUTINE_DEFINITION LIKE "_s + my +
                  u" OR ROUTINE_COMMENT LIKE "_s + my + u")"_s);
        mysql("my triggers 1", "tr", 1, u"(TRIGGER_NAME LIKE "_s + my + u")"_s);
        mysql("my triggers 2", "tr", 2, u"(ACTION_STATEMENT LIKE "_s + my + u")"_s);
        mysql("my keys 1", "c", 1, u"(CONSTRAINT_NAME LIKE "_s + my + u")"_s);
        mysql("my keys 2", "c", 2, u"(COLUMN_NAME LIKE "_s + my + u")"_s);
        mysql("my users 2", "user", 2, u"(User LIKE "_s + my + u")"_s);

        const QString pg = u"E'%x%'"_s;
        const QString def = u"pg_catalog.pg_get_functiondef(pp.oid)"_s;
        const auto postgres = [&](const char *name, const char *kind, int scope, const QString &filter) {
            QTest::newRow(name) << true << QString::fromLatin1(kind) << scope << filter;
        };
        // On PostgreSQL every function kind, "p" included, shares this prefix that leaves out
        // prokind 'a'.
        const QString fn = u"pp.prokind <> 'a' and "_s;
        postgres("pg functions 0", "fn", 0,
                 fn + u"(pp.proname ilike "_s + pg + u" or "_s + def + u" ilike "_s + pg + u")"_s);
        postgres("pg functions 2", "p", 2, fn + u"("_s + def + u" ilike "_s + pg + u")"_s);
        // Scope 3 has no filter of its own on PostgreSQL and yields the scope 0 filter.
        postgres("pg functions 3 as 0", "tf", 3,
                 fn + u"(pp.proname ilike "_s + pg + u" or "_s + def + u" ilike "_s + pg + u")"_s);
        postgres("pg tables 2", "u", 2,
                 u"table_schema not in ('information_schema', 'pg_catalog') and (table_name ilike "_s + pg +
                     u")"_s);
        postgres("pg users 1", "user", 1, u"(usename ilike "_s + pg + u")"_s);
        postgres("pg columns 2", "fld", 2, u"(column_name ilike "_s + pg + u")"_s);
        postgres("pg indexes 1", "idx", 1, u"(pi.indexname ilike "_s + pg + u")"_s);
        postgres("pg indexes 3 as 0", "idx", 3,
                 u"(pi.indexname ilike "_s + pg + u" or pi.indexdef ilike "_s + pg + u")"_s);
        postgres("pg triggers 2", "tr", 2, u"(action_statement ilike "_s + pg + u")"_s);
    }

    void filterOfEachScopeAndPart()
    {
        QFETCH(bool, postgres);
        QFETCH(QString, kind);
        QFETCH(int, scope);
        QFETCH(QString, filter);
        const LinkedSearchRequest r = request(u"%x%"_s, scope, kind);
        const QStringList texts =
            remoteTexts(postgres ? PostgresSearchQuery(u"PG"_s, r) : AppendMySqlServerQuery(u"MY"_s, r));
        // With one kind asked for, exactly one OPENQUERY remote text is expected.
        QCOMPARE(texts.size(), 1); // the one part asked for
        const QString text = texts.first();
        // The + 7 skips " where " itself, so where holds only the filter after the last where of
        // the remote text.
        const QString where = text.mid(text.lastIndexOf(u" where "_s, -1, Qt::CaseInsensitive) + 7);
        // The MySQL remote text ends with ";" after its filter; the Postgres one is compared
        // without it.
        QCOMPARE(where, postgres ? filter : filter + u";"_s);
    }

    // Nothing asked: nothing to send (no lone UNION, no empty OPENQUERY).
    void noPartMeansNoQuery()
    {
        // Kind "v" has no linked-server part, so both builders must return an empty list rather
        // than a union or OPENQUERY around nothing.
        const LinkedSearchRequest none = request(u"%x%"_s, 0, u"v"_s); // views: no linked part
        QVERIFY(MySqlObjectQuery({u"MY1"_s, u"MY2"_s}, none).isEmpty());
        QVERIFY(PostgresSearchQuery(u"PG"_s, none).isEmpty());
    }

    // Labels are translated and quoted for the dialect that carries them.
    void labelsInTheInterfaceLanguage()
    {
        // The "Tab'le" translation carries a quote, so each dialect's quoting of labels is visible
        // in the output.
        loadLanguage("Таблица=Tab'le\nПоле таблицы=Column\nБаза данных:=Database:\n");
        const LinkedSearchRequest tables = request(u"%x%"_s, 0, u"u"_s);
        // On MySQL the label is a T-SQL N'' literal in the local query with its quote doubled; on
        // PostgreSQL it sits inside the remote text as an E'' string.
        QVERIFY(AppendMySqlServerQuery(u"MY"_s, tables).first().contains(u"N'Tab''le' xt"_s));
        const QString remote = remoteTexts(PostgresSearchQuery(u"PG"_s, tables)).first();
        QVERIFY2(remote.contains(u"E'Tab''le'::text as xt"_s), qPrintable(remote));
        const QString columns =
            remoteTexts(PostgresSearchQuery(u"PG"_s, request(u"%x%"_s, 0, u"fld"_s))).first();
        QVERIFY(columns.contains(u"concat(E'Database: ', table_catalog"_s));
        QVERIFY(columns.contains(u"E'Column'::text as xt"_s));
        // BuildQContent goes by the label as shown: once "Таблица" is translated to "Tab'le", the
        // source label gives no lines and the translated one gives one.
        QCOMPARE(BuildQContent(u"Таблица"_s, u"MY"_s, u"a.b"_s, {}, {}), QStringList());
        QCOMPARE(BuildQContent(u"Tab'le"_s, u"MY"_s, u"a.b"_s, {}, {}).size(), 1);
        QCOMPARE(BuildQContent(u"Column"_s, u"MY"_s, u"c"_s, u"a.b"_s, {}).size(), 1);
    }

    // The count of one column is made remotely, from the listed names.
    void countQueryFromListedNames()
    {
        const QStringList sql = MySqlCountQuery(u"My'1"_s, u"sh`op"_s, u"or.ders"_s, u"no"_s, u"%a\\b%"_s);
        QCOMPARE(sql.size(), 1);
        // The server appears as an N'' label with its quote doubled and unchanged inside brackets
        // as the OPENQUERY target.
        QVERIFY(sql.first().startsWith(u"SELECT N'My''1' db, qty FROM openquery([My'1], N'"_s));
        QCOMPARE(
            remoteTexts(sql),
            QStringList{u"SELECT COUNT(*) AS qty FROM `sh``op`.`or.ders` WHERE `no` LIKE '%a\\\\\\\\b%';"_s});
    }

    // The longest union still leaves room for a search text; a text that would not fit OPENQUERY
    // is refused before anything is sent.
    void remoteTextWithinOpenQueryLimit()
    {
        // A pattern of 100 Cyrillic letters still fits beside the longest union; 1000 of them on
        // PostgreSQL, or 4000 ASCII letters on MySQL, make the builder throw
        // RemoteTextTooLongError.
        const QString longText = u"%"_s + QString(100, u'я') + u"%"_s;
        QCOMPARE(remoteTexts(PostgresSearchQuery(u"PG"_s, request(longText, 0))).size(), 1);
        QVERIFY_THROWS_EXCEPTION(
            RemoteTextTooLongError,
            PostgresSearchQuery(u"PG"_s, request(u"%"_s + QString(1000, u'я') + u"%"_s, 0)));
        QVERIFY_THROWS_EXCEPTION(
            RemoteTextTooLongError,
            AppendMySqlServerQuery(u"MY"_s, request(u"%"_s + QString(4000, u'x') + u"%"_s, 0)));
    }
};

QTEST_GUILESS_MAIN(tst_LinkedSearchBuilders)
#include "tst_LinkedSearchBuilders.moc"
