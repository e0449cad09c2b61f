/*
 * Puts awkward texts through every quoting level of linked-server queries: T-SQL OPENQUERY, MySQL
 * names and literals, PostgreSQL literals and LIKE patterns. Each data row is checked by decoding
 * what each level's reader would see and comparing it with the original text. For MySQL this is
 * done with both quote characters, and again in a mode where backslash is not an escape. A second
 * test fixes the size limit at which OpenQueryCall refuses a remote text.
 */
#include "search/LinkedServerText.h"
#include "support/LinkedServerScript.h"

#include <QtTest>

using namespace Qt::StringLiterals;
using namespace search;
using namespace testsupport;

namespace {

// What MySQL's and PostgreSQL's LIKE make of an escaped pattern: "\x" stands for x.
QString likeUnescaped(const QString &pattern)
{
    QString out;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        // A backslash followed by another character is dropped and that character kept; a lone
        // trailing backslash stays as it is.
        if (pattern.at(i) == QLatin1Char('\\') && i + 1 < pattern.size())
            ++i;
        out += pattern.at(i);
    }
    return out;
}

} // namespace

class tst_LinkedServerText : public QObject
{
    Q_OBJECT

private slots:
    void hostileTextKeepsItsValueAtEveryLevel_data()
    {
        QTest::addColumn<QString>("text");
        // The rows cover quotes, backslashes next to quotes, LIKE wildcards, brackets, comment and
        // statement separators, a line break, a backtick and non-Latin text.
        QTest::newRow("single quote") << u"O'Brien"_s;
        QTest::newRow("double quote") << u"say \"hi\""_s;
        QTest::newRow("backslash") << u"C:\\temp\\x"_s;
        QTest::newRow("trailing backslash") << u"end\\"_s;
        QTest::newRow("backslash quote") << u"a\\'; drop table t; --"_s;
        QTest::newRow("backslash double quote") << u"a\\\" or 1=1 #"_s;
        QTest::newRow("wildcards") << u"100%_done"_s;
        QTest::newRow("bracket") << u"srv]x[y"_s;
        QTest::newRow("comment") << u"x -- y"_s;
        QTest::newRow("semicolon") << u"a;b"_s;
        QTest::newRow("line break") << u"line1\nline2"_s;
        QTest::newRow("backtick") << u"a`b"_s;
        QTest::newRow("cyrillic") << u"Поле таблицы"_s;
    }

    // The text goes in as search pattern, mask, server, remote name and label; each level's
    // reader gives back exactly what was meant, and the literals end where they should in every
    // mode of the remote server.
    void hostileTextKeepsItsValueAtEveryLevel()
    {
        QFETCH(QString, text);
        const QString tail = u" AND `z` = 1;"_s;

        // Each row is checked once with a single-quoted and once with a double-quoted MySQL
        // literal.
        for (const QChar quote : {QLatin1Char('\''), QLatin1Char('"')}) {
            const QString head = u"SELECT 1 FROM "_s + MySqlName(text) + u" WHERE `c` LIKE "_s;
            const QString remote = head + MySqlStringLiteral(LinkedLikePattern(text), quote) + tail;
            const QList<SentOpenQuery> calls =
                openQueryCalls(u"select * from "_s + OpenQueryCall(text, remote));
            QCOMPARE(calls.size(), 1);
            QCOMPARE(calls[0].server, text);
            QCOMPARE(calls[0].remoteText, remote);

            // 14 is the length of "SELECT 1 FROM ", where the quoted name begins.
            const DecodedLiteral name = decodeMySqlName(remote, 14);
            QVERIFY(name.ok);
            QCOMPARE(name.value, text);

            const DecodedLiteral pattern = decodeMySqlLiteral(remote, head.size());
            QVERIFY(pattern.ok);
            // The literal decodes to the LIKE-escaped pattern, and undoing the LIKE escapes must
            // give back the exact text, wildcards included.
            QCOMPARE(likeUnescaped(pattern.value), text);
            // The rest after the literal must be exactly the tail, proving the literal closes
            // where it was meant to.
            QCOMPARE(remote.mid(pattern.end), tail);

            // Under NO_BACKSLASH_ESCAPES the backslashes stay doubled, but the string ends at the
            // same place: nothing of the value runs as SQL.
            const DecodedLiteral plain = decodeMySqlLiteral(remote, head.size(), true);
            QVERIFY(plain.ok);
            // Only the end position is compared here, since without backslash escapes the decoded
            // value keeps its doubled backslashes.
            QCOMPARE(plain.end, pattern.end);
        }

        const QString head = u"select "_s;
        const QString remote = head + PostgresStringLiteral(text) + u" as xt where x ilike "_s +
                               PostgresStringLiteral(LinkedLikePattern(text)) + u";"_s;
        const DecodedLiteral label = decodePostgresLiteral(remote, head.size());
        QVERIFY(label.ok);
        QCOMPARE(label.value, text);
        // The + 6 skips "ilike ", placing the start on the pattern literal that follows the label.
        const qsizetype patternAt = remote.indexOf(u"ilike "_s, label.end) + 6;
        const DecodedLiteral pattern = decodePostgresLiteral(remote, patternAt);
        QVERIFY(pattern.ok);
        QCOMPARE(likeUnescaped(pattern.value), text);
        QCOMPARE(remote.mid(pattern.end), u";"_s);

        // The T-SQL value must decode from position 0 and stop before " db".
        const DecodedLiteral db = decodeTsqlLiteral(LinkedServerValue(text) + u" db"_s, 0);
        QVERIFY(db.ok);
        QCOMPARE(db.value, text);
    }

    void remoteTextOverEightKilobytesIsRefused()
    {
        // MaxRemoteTextBytes / 2 ASCII characters is exactly the limit: that many pass through
        // OpenQueryCall unchanged, one more throws.
        const QString fits(MaxRemoteTextBytes / 2, QLatin1Char('x'));
        QCOMPARE(openQueryCalls(OpenQueryCall(u"MY1"_s, fits)).value(0).remoteText, fits);
        QVERIFY_THROWS_EXCEPTION(RemoteTextTooLongError, OpenQueryCall(u"MY1"_s, fits + u"x"_s));
    }
};

QTEST_GUILESS_MAIN(tst_LinkedServerText)
#include "tst_LinkedServerText.moc"
