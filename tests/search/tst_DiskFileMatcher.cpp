#include "search/DiskFileMatcher.h"

#include <QRandomGenerator>
#include <QtTest>

using namespace search;

// The byte search must give the same answer as the plain rule (upper-case the decoded text, look
// for the needle) on every text where it answers at all.
class TestDiskFileMatcher : public QObject
{
    Q_OBJECT
private:
    static QString randomText(QRandomGenerator &random, const QList<QString> &alphabet, int length)
    {
        QString text;
        for (int i = 0; i < length; ++i)
            text += alphabet.at(random.bounded(int(alphabet.size())));
        return text;
    }

private Q_SLOTS:
    void agreesWithTheTextRule_data()
    {
        QTest::addColumn<QStringList>("alphabet");
        QTest::addColumn<bool>("mayNeedText");
        QTest::newRow("ascii") << QStringList{QStringLiteral("a"), QStringLiteral("B"), QStringLiteral("s"),
                                              QStringLiteral("_"), QStringLiteral(" "), QStringLiteral("\n")}
                               << false;
        QTest::newRow("cyrillic") << QStringList{QStringLiteral("ж"), QStringLiteral("Ж"),
                                                 QStringLiteral("ё"), QStringLiteral("Ё"),
                                                 QStringLiteral("п"), QStringLiteral("a")}
                                  << false;
        QTest::newRow("one-to-one look-alikes")
            << QStringList{QStringLiteral("s"), QStringLiteral("ſ"), QStringLiteral("i"),
                           QStringLiteral("ı"), QStringLiteral("k"), QStringLiteral("\u212A"),
                           QStringLiteral("µ"), QStringLiteral("μ"), QStringLiteral("σ"),
                           QStringLiteral("ς"), QStringLiteral("😀")}
            << false;
        QTest::newRow("full-rule expansions")
            << QStringList{QStringLiteral("s"), QStringLiteral("S"), QStringLiteral("ß"), QStringLiteral("ﬁ"),
                           QStringLiteral("f"), QStringLiteral("i"), QStringLiteral("ǰ"), QStringLiteral("j")}
            << true;
    }

    void agreesWithTheTextRule()
    {
        QFETCH(QStringList, alphabet);
        QFETCH(bool, mayNeedText);
        QRandomGenerator random(20240510);
        const QLocale locale(QLocale::English);
        int matches = 0;
        for (int round = 0; round < 3000; ++round) {
            const QString text = randomText(random, alphabet, random.bounded(1, 40));
            const qsizetype from = random.bounded(int(text.size()));
            QString needle = text.mid(from, random.bounded(1, 4));
            if (random.bounded(3) == 0)
                needle = randomText(random, alphabet, random.bounded(1, 4));
            needle = locale.toUpper(needle);
            const DiskFileMatcher matcher(needle, locale);
            QByteArray bytes = text.toUtf8();
            if (random.bounded(4) == 0)
                bytes.insert(random.bounded(int(bytes.size() + 1)), char(0x80 | random.bounded(64)));
            const bool expected = matcher.containsInText(QString::fromUtf8(bytes));
            const auto answer = matcher.findInUtf8(bytes.constData(), bytes.size());
            if (answer == DiskFileMatcher::Utf8Answer::NeedsText) {
                QVERIFY2(mayNeedText, qPrintable(text + QStringLiteral(" / ") + needle));
                continue;
            }
            QVERIFY2((answer == DiskFileMatcher::Utf8Answer::Match) == expected,
                     qPrintable(text + QStringLiteral(" / ") + needle));
            matches += expected;
        }
        QVERIFY(matches > 100);
    }

    void expansionsFollowTheFullRules()
    {
        const QLocale locale(QLocale::English);
        const DiskFileMatcher matcher(QStringLiteral("STRASSE"), locale);
        const QByteArray bytes = QStringLiteral("die straße").toUtf8();
        QCOMPARE(matcher.findInUtf8(bytes.constData(), bytes.size()), DiskFileMatcher::Utf8Answer::NeedsText);
        QVERIFY(matcher.containsInText(QString::fromUtf8(bytes)));
    }

    void turkishUsesTheTextRuleOnly()
    {
        const QLocale turkish(QLocale::Turkish, QLocale::Turkey);
        const DiskFileMatcher matcher(turkish.toUpper(QStringLiteral("istanbul")), turkish);
        QVERIFY(matcher.needsTextAlways());
        const QByteArray bytes = QStringLiteral("-- istanbul").toUtf8();
        QCOMPARE(matcher.findInUtf8(bytes.constData(), bytes.size()), DiskFileMatcher::Utf8Answer::Match);
    }

    void nothingMatchesAnEmptyNeedle()
    {
        const DiskFileMatcher matcher{QString()};
        QVERIFY(!matcher.canMatchContent());
        QVERIFY(!matcher.nameMatches(QStringLiteral("a.sql")));
        QCOMPARE(matcher.findInUtf8("abc", 3), DiskFileMatcher::Utf8Answer::NoMatch);
    }
};

QTEST_GUILESS_MAIN(TestDiskFileMatcher)
#include "tst_DiskFileMatcher.moc"
