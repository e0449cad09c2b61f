#include "notes/ContextComparison.h"
#include "notes/MultiPatternMatcher.h"

#include <QRandomGenerator>
#include <QtTest>

using notes::ContextComparison;
using notes::ContextComparisonTexts;
using notes::MultiPatternMatcher;

namespace {

const ContextComparisonTexts texts{QStringLiteral("MISSING FROM SAVED:"),
                                   QStringLiteral("MISSING FROM CURRENT:"), QStringLiteral("IDENTICAL")};

// The comparison as first written: for every line a search through the whole other text.
QString naiveCompare(const QString &current, const QString &saved)
{
    auto remaining = [](const QString &text, const QString &other) {
        QStringList lines = ContextComparison::linesOf(text);
        for (qsizetype i = lines.size() - 1; i >= 0; --i) {
            if (!lines[i].isEmpty() && other.contains(lines[i], Qt::CaseSensitive))
                lines.removeAt(i);
        }
        return lines;
    };
    QString diff = texts.missingFromSaved + QStringLiteral(" \n\n");
    QStringList a = remaining(current, saved);
    if (a.join(u'\n').trimmed().isEmpty()) {
        diff.clear();
    } else {
        for (const QString &line : a)
            diff += line + u'\n';
    }
    a = remaining(saved, current);
    if (!a.join(u'\n').trimmed().isEmpty()) {
        diff += u'\n' + texts.missingFromCurrent + QStringLiteral(" \n\n");
        for (const QString &line : a)
            diff += line + u'\n';
    }
    return diff.isEmpty() ? texts.identical : diff;
}

QString randomText(QRandomGenerator &random, const QStringList &pool, int lines)
{
    QString text;
    for (int i = 0; i < lines; ++i) {
        QString line = pool.at(int(random.bounded(quint32(pool.size()))));
        if (random.bounded(6u) == 0)
            line = line.mid(int(random.bounded(quint32(line.size() + 1))));
        text += line;
        if (i + 1 < lines || random.bounded(2u) == 0)
            text += u'\n';
    }
    return text;
}

} // namespace

class TestContextComparison : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void reports_data()
    {
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("saved");
        QTest::addColumn<QString>("report");

        const QString proc = QStringLiteral("CREATE PROCEDURE p\nAS\nBEGIN\n  SELECT 1\nEND\n");
        QTest::newRow("same text") << proc << proc << QStringLiteral("IDENTICAL");
        QTest::newRow("both empty") << QString() << QString() << QStringLiteral("IDENTICAL");
        QTest::newRow("indentation differs")
            << QStringLiteral("a\n\tb") << QStringLiteral("a\n    b\n")
            << QStringLiteral("MISSING FROM SAVED: \n\n\tb\n\nMISSING FROM CURRENT: \n\n    b\n");
        QTest::newRow("deeper indentation holds the shallower")
            << QStringLiteral("  b") << QStringLiteral("    b")
            << QStringLiteral("\nMISSING FROM CURRENT: \n\n    b\n");
        QTest::newRow("lines added") << QStringLiteral("a\nnew one\nb\n") << QStringLiteral("a\nb\n")
                                     << QStringLiteral("MISSING FROM SAVED: \n\nnew one\n");
        QTest::newRow("lines removed") << QStringLiteral("a\n") << QStringLiteral("a\nold one\n")
                                       << QStringLiteral("\nMISSING FROM CURRENT: \n\nold one\n");
        QTest::newRow("line inside a longer line")
            << QStringLiteral("END") << QStringLiteral("  END -- proc\n")
            << QStringLiteral("\nMISSING FROM CURRENT: \n\n  END -- proc\n");
        QTest::newRow("letter case counts") << QStringLiteral("select 1") << QStringLiteral("SELECT 1")
                                            << QStringLiteral("MISSING FROM SAVED: \n\nselect 1\n\n"
                                                              "MISSING FROM CURRENT: \n\nSELECT 1\n");
        QTest::newRow("blank lines go with the others")
            << QStringLiteral("x\n\n \ny") << QStringLiteral("x\n \n")
            << QStringLiteral("MISSING FROM SAVED: \n\n\ny\n");
        QTest::newRow("only blank lines give no section")
            << QStringLiteral("x\n\n\t\n") << QStringLiteral("x\n") << QStringLiteral("IDENTICAL");
        QTest::newRow("Cyrillic") << QStringLiteral("-- Остатки\nSELECT 1")
                                  << QStringLiteral("-- остатки\nSELECT 1")
                                  << QStringLiteral("MISSING FROM SAVED: \n\n-- Остатки\n\n"
                                                    "MISSING FROM CURRENT: \n\n-- остатки\n");
    }

    void reports()
    {
        QFETCH(QString, current);
        QFETCH(QString, saved);
        QFETCH(QString, report);
        QCOMPARE(ContextComparison::compare(current, saved, texts), report);
        QCOMPARE(naiveCompare(current, saved), report);
    }

    // Texts drawn from a small pool of lines and line fragments, so that lines occur whole,
    // inside other lines, repeated, blank, or not at all: the report must be the one the
    // line-by-line search gives.
    void sameAsNaiveOnGeneratedTexts()
    {
        const QStringList pool = {QStringLiteral("BEGIN"),
                                  QStringLiteral("END"),
                                  QStringLiteral("  END"),
                                  QStringLiteral("SELECT a, b FROM t"),
                                  QStringLiteral("select a, b from t"),
                                  QStringLiteral(""),
                                  QStringLiteral(" "),
                                  QStringLiteral("\t"),
                                  QStringLiteral("-- комментарий"),
                                  QStringLiteral("WHERE x = 'y'"),
                                  QStringLiteral("aab"),
                                  QStringLiteral("ab"),
                                  QStringLiteral("abab")};
        QRandomGenerator random(7331);
        for (int round = 0; round < 400; ++round) {
            const QString current = randomText(random, pool, int(random.bounded(0, 25)));
            const QString saved = randomText(random, pool, int(random.bounded(0, 25)));
            const QString expected = naiveCompare(current, saved);
            const QString actual = ContextComparison::compare(current, saved, texts);
            if (actual != expected) {
                qDebug().noquote() << "current:" << current << "\nsaved:" << saved;
                QCOMPARE(actual, expected);
            }
        }
    }

    // The automaton against a plain search, on a two-letter alphabet where patterns overlap,
    // nest and share suffixes all the time.
    void matcherFindsWhatASearchFinds()
    {
        QRandomGenerator random(99);
        auto word = [&](int maxLength) {
            QString w;
            const int length = int(random.bounded(0, maxLength + 1));
            for (int i = 0; i < length; ++i)
                w += random.bounded(2u) ? u'a' : u'b';
            return w;
        };
        for (int round = 0; round < 300; ++round) {
            QStringList patterns;
            for (int i = int(random.bounded(1, 12)); i > 0; --i)
                patterns << word(7);
            const QString text = word(40);
            QList<QStringView> views(patterns.cbegin(), patterns.cend());
            const std::vector<bool> found = MultiPatternMatcher(views).occurrences(text);
            QCOMPARE(found.size(), size_t(patterns.size()));
            for (qsizetype i = 0; i < patterns.size(); ++i)
                QVERIFY2(found[size_t(i)] == text.contains(patterns[i]),
                         qPrintable(patterns[i] + QStringLiteral(" in ") + text));
        }
    }
};

QTEST_GUILESS_MAIN(TestContextComparison)
#include "tst_ContextComparison.moc"
