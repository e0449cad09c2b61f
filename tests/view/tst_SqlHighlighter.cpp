#include "view/InformationLabels.h"
#include "view/ReservedWords.h"
#include "view/SqlHighlighter.h"

#include <QRandomGenerator>
#include <QtTest>

#include <vector>

using view::HighlightColour;
using view::HighlightOptions;
using view::HighlightRuns;
using view::ReservedWords;
using view::SqlHighlighter;

namespace {

// One character per text character: '.' default, b blue, y grey, f fuchsia, r red, g green,
// R red bold.
QString lookCode(HighlightColour colour, bool bold)
{
    if (bold)
        return colour == HighlightColour::Red ? QStringLiteral("R") : QStringLiteral("?");
    switch (colour) {
    case HighlightColour::Black:
        return QStringLiteral(".");
    case HighlightColour::Blue:
        return QStringLiteral("b");
    case HighlightColour::Grey:
        return QStringLiteral("y");
    case HighlightColour::Fuchsia:
        return QStringLiteral("f");
    case HighlightColour::Red:
        return QStringLiteral("r");
    case HighlightColour::Green:
        return QStringLiteral("g");
    }
    return QStringLiteral("?");
}

// The runs spelled out per character; also checks that they are ordered, inside the text, not
// empty and not needlessly split.
QString looksOfRuns(const HighlightRuns &runs, qsizetype textLength)
{
    QString looks(textLength, u'.');
    int end = 0;
    for (qsizetype i = 0; i < runs.size(); ++i) {
        const auto &run = runs[i];
        if (run.length <= 0 || run.start < end || run.start + run.length > textLength)
            return QStringLiteral("malformed run at %1").arg(run.start);
        if (i > 0 && runs[i - 1].start + runs[i - 1].length == run.start &&
            runs[i - 1].colour == run.colour && runs[i - 1].bold == run.bold)
            return QStringLiteral("split run at %1").arg(run.start);
        if (run.colour == HighlightColour::Black && !run.bold)
            return QStringLiteral("default-look run at %1").arg(run.start);
        for (int p = run.start; p < run.start + run.length; ++p)
            looks[p] = lookCode(run.colour, run.bold).at(0);
        end = run.start + run.length;
    }
    return looks;
}

// The highlighting rules as the edit control performed them: for every rule a loop of finds
// from a start position, each found range selected and coloured, rule after rule. Slow by
// design (one search through the text per reserved word); the fast highlighter must give the
// same picture.
class ReferenceHighlighter
{
public:
    explicit ReferenceHighlighter(const QString &text) : m_text(text), m_looks(text.size(), u'.') {}

    QString colorize(const HighlightOptions &options)
    {
        if (m_text.isEmpty())
            return m_looks;
        // A line break is one character in positions but two in the length of the text.
        const qsizetype length = m_text.size() + m_text.count(u'\n');
        if (options.reservedWords) {
            for (int i = 0; i < ReservedWords::count; ++i) {
                if (length > 2000 && !ReservedWords::table()[i].inLongTextSet)
                    continue;
                const QString word = QString::fromLatin1(ReservedWords::table()[i].word);
                qsizetype start = 0;
                while (length >= start) {
                    const qsizetype found = find(word, start, true);
                    if (found < 0)
                        break;
                    select(found, word.size(), lookCode(ReservedWords::colourOf(i), false));
                    start = found + word.size();
                }
            }
        }
        if (options.strings) {
            qsizetype start = 0;
            while (length > start) {
                const qsizetype a = find(QStringLiteral("'"), start);
                if (a < 0)
                    break;
                const qsizetype b = find(QStringLiteral("'"), a + 1);
                if (b < 0)
                    break;
                select(a, b - a + 1, QStringLiteral("r"));
                start = b + 1;
            }
        }
        if (options.comments) {
            qsizetype start = 0;
            while (length > start) {
                const qsizetype a = find(QStringLiteral("/*"), start);
                if (a < 0)
                    break;
                const qsizetype b = find(QStringLiteral("*/"), a + 2);
                if (b < 0)
                    break;
                select(a, b + 1 - a + 1, QStringLiteral("g"));
                start = b + 1;
            }
            start = 0;
            while (length > start) {
                const qsizetype a = find(QStringLiteral("--"), start);
                if (a < 0)
                    break;
                const qsizetype b = find(QStringLiteral("\n"), a + 1);
                if (b < 0)
                    break;
                select(a, b - a + 1, QStringLiteral("g"));
                start = b + 1;
            }
        }
        if (options.searchTerm) {
            qsizetype start = 0;
            while (length > start && !options.highlightText.isEmpty()) {
                const qsizetype found = find(options.highlightText, start);
                if (found < 0)
                    break;
                select(found, options.highlightText.size(), QStringLiteral("R"));
                if (found + options.highlightText.size() <= start)
                    break;
                start = found + options.highlightText.size();
            }
        }
        return m_looks;
    }

private:
    qsizetype find(const QString &what, qsizetype from, bool wholeWord = false) const
    {
        for (;;) {
            const qsizetype found = m_text.indexOf(what, from, Qt::CaseInsensitive);
            if (found < 0 || !wholeWord)
                return found;
            const qsizetype after = found + what.size();
            const bool startsWord = found == 0 || !SqlHighlighter::isWordCharacter(m_text[found - 1]);
            const bool endsWord = after == m_text.size() || !SqlHighlighter::isWordCharacter(m_text[after]);
            if (startsWord && endsWord)
                return found;
            from = found + 1;
        }
    }

    void select(qsizetype from, qsizetype length, const QString &look)
    {
        for (qsizetype p = from; p < from + length; ++p)
            m_looks[p] = look.at(0);
    }

    QString m_text;
    QString m_looks;
};

HighlightOptions options(const QString &switches, const QString &term = {})
{
    HighlightOptions o;
    o.reservedWords = switches.contains(u'w');
    o.comments = switches.contains(u'c');
    o.strings = switches.contains(u's');
    o.searchTerm = switches.contains(u't');
    o.highlightText = term;
    return o;
}

// A text of the given measured length: the words, then line breaks (two each) and a blank.
QString paddedTo(const QString &words, int measuredLength)
{
    QString text = words;
    while (SqlHighlighter::measuredLength(text) + 2 <= measuredLength)
        text += u'\n';
    if (SqlHighlighter::measuredLength(text) < measuredLength)
        text += u' ';
    return text;
}

} // namespace

class TestSqlHighlighter : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void reservedWordTable()
    {
        const auto &table = ReservedWords::table();
        int longSet = 0;
        for (const auto &entry : table)
            longSet += entry.inLongTextSet ? 1 : 0;
        QCOMPARE(longSet, 122);
        QCOMPARE(QString::fromLatin1(table[0].word), QStringLiteral("ABSOLUTE"));
        QCOMPARE(QString::fromLatin1(table[119].word), QStringLiteral("USER"));
        QCOMPARE(QString::fromLatin1(table[136].word), QStringLiteral("USER"));
        QCOMPARE(QString::fromLatin1(table[150].word), QStringLiteral("ANY"));
        QCOMPARE(QString::fromLatin1(table[187].word), QStringLiteral("END"));
        QCOMPARE(QString::fromLatin1(table[207].word), QStringLiteral("SYSNAME"));
        for (int i = 150; i <= 196; ++i)
            QVERIFY2(table[i].inLongTextSet, table[i].word);
        for (int i = 197; i <= 207; ++i)
            QVERIFY2(!table[i].inLongTextSet, table[i].word);
    }

    void examples_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("switches");
        QTest::addColumn<QString>("term");
        QTest::addColumn<QString>("expected");

        auto row = [](const char *name, const QString &text, const char *switches, const QString &term,
                      const char *expected) {
            QTest::newRow(name) << text << QString::fromLatin1(switches) << term
                                << QString::fromLatin1(expected);
        };
        const QString none;
        row("empty", QString(), "wcst", none, "");
        row("words any case", QStringLiteral("select * from t"), "wcst", none, "bbbbbb...bbbb..");
        row("whole words only", QStringLiteral("SELECT Select selected _from from_ from1"), "wcst", none,
            "bbbbbb.bbbbbb...........................");
        row("grey", QStringLiteral("a is not null"), "wcst", none, "..yy.yyy.yyyy");
        row("fuchsia and black", QStringLiteral("count(*) max(x) go"), "wcst", none, "fffff.............");
        row("underscore words", QStringLiteral("ROW_NUMBER() current_date"), "wcst", none,
            "ffffffffff...bbbbbbbbbbbb");
        row("Cyrillic letters bind", QStringLiteral("selectЯ Яfrom end"), "wcst", none, "..............bbb");
        row("string", QStringLiteral("x = 'select' + y"), "wcst", none, "....rrrrrrrr....");
        row("doubled quote", QStringLiteral("'it''s'"), "wcst", none, "rrrrrrr");
        row("unpaired quote", QStringLiteral("select 'a' 'from"), "wcst", none, "bbbbbb.rrr..bbbb");
        row("line comment", QStringLiteral("x -- from\ny"), "wcst", none, "..gggggggg.");
        row("line comment on last line", QStringLiteral("x -- from"), "wcst", none, ".....bbbb");
        row("dash in string reaches line end", QStringLiteral("'a--b' c\nd"), "wcst", none, "rrggggggg.");
        row("quote in comment pairs on", QStringLiteral("-- don't\nselect 'x'"), "wcst", none,
            "gggggggggrrrrrrrr..");
        row("block comment", QStringLiteral("a /* from\n */ b"), "wcst", none, "..ggggggggggg..");
        row("slash star slash", QStringLiteral("/*/ x */"), "wcst", none, "gggggggg");
        row("unclosed block", QStringLiteral("/* from\nselect"), "wcst", none, "...bbbb.bbbbbb");
        row("closing slash reopens", QStringLiteral("/* a */* b */ c"), "wcst", none, "ggggggggggggg..");
        row("line comment inside block", QStringLiteral("/* -- */ from\nx"), "wcst", none, "gggggggggggggg.");
        row("term three times", QStringLiteral("abc xabcx ABC"), "wcst", QStringLiteral("abc"),
            "RRR..RRR..RRR");
        row("term absent", QStringLiteral("select x"), "wcst", QStringLiteral("abc"), "bbbbbb..");
        row("term over comment", QStringLiteral("-- abc\n"), "wcst", QStringLiteral("ABC"), "gggRRRg");
        row("term does not overlap", QStringLiteral("aaaaa"), "wcst", QStringLiteral("aa"), "RRRR.");
        row("term Cyrillic any case", QStringLiteral("Поиск ПОИСК"), "wcst", QStringLiteral("поиск"),
            "RRRRR.RRRRR");
        row("words off", QStringLiteral("select 'a' -- b\n"), "cst", none, ".......rrr.ggggg");
        row("comments off", QStringLiteral("/* a */ -- b\n"), "wst", none, ".............");
        row("strings off", QStringLiteral("'from'"), "wct", none, ".bbbb.");
        row("term off", QStringLiteral("abc"), "wcs", QStringLiteral("abc"), "...");
    }

    void examples()
    {
        QFETCH(QString, text);
        QFETCH(QString, switches);
        QFETCH(QString, term);
        QFETCH(QString, expected);
        const HighlightOptions o = options(switches, term);
        QCOMPARE(looksOfRuns(SqlHighlighter(o).runs(text), text.size()), expected);
        QCOMPARE(ReferenceHighlighter(text).colorize(o), expected);
    }

    // The information text of an index or a job in English: its labels are words of the interface,
    // not T-SQL, while the SQL inside the same text (a filter, a step's command) keeps its colours.
    void labelsOfInformationTextsAreNotSql_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("index") << QStringLiteral("Data pages used: 12\nMinimum row size: 9")
                               << QString(39, u'.');
        QTest::newRow("schedule") << QStringLiteral("Runs on day 5 of every 1 months") << QString(31, u'.');
        QTest::newRow("sql beside a label") << QStringLiteral("Command: select 1 from t\nData pages used: 2")
                                            << QStringLiteral(".........bbbbbb...bbbb.....................");
        QTest::newRow("inside a longer word")
            << QStringLiteral("xData pages used: 1") << QStringLiteral("...................");
        QTest::newRow("only as whole words")
            << QStringLiteral("of everything") << QStringLiteral("bb...........");
    }
    void labelsOfInformationTextsAreNotSql()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        const app::TranslationDictionary dictionary{
            {QStringLiteral("Количество используемых страниц данных:"), QStringLiteral("Data pages used:")},
            {QStringLiteral("Минимальный размер строки:"), QStringLiteral("Minimum row size:")},
            {QStringLiteral("из каждых"), QStringLiteral("of every")},
            {QStringLiteral("Выполняется в день"), QStringLiteral("Runs on day")},
            {QStringLiteral("Шаг:"), QStringLiteral("Command:")},
            // One word may as well be SQL: not a label.
            {QStringLiteral("Таблица"), QStringLiteral("table")},
        };
        HighlightOptions o;
        o.labels = view::InformationLabels(dictionary);
        QVERIFY(!o.labels.contains(QStringLiteral("table")));
        QCOMPARE(looksOfRuns(SqlHighlighter(o).runs(text), text.size()), expected);
    }

    void longTextLimitCountsLineBreaksTwice_data()
    {
        QTest::addColumn<int>("measuredLength");
        QTest::addColumn<bool>("absoluteColoured");
        QTest::newRow("2000") << 2000 << true;
        QTest::newRow("2001") << 2001 << false;
    }

    void longTextLimitCountsLineBreaksTwice()
    {
        QFETCH(int, measuredLength);
        QFETCH(bool, absoluteColoured);
        const QString text = paddedTo(QStringLiteral("ABSOLUTE ALTER GO"), measuredLength);
        QCOMPARE(SqlHighlighter::measuredLength(text), qsizetype(measuredLength));
        QVERIFY(text.size() < 1100); // most of the length is line breaks
        const QString looks = looksOfRuns(SqlHighlighter().runs(text), text.size());
        QCOMPARE(looks.left(17), absoluteColoured ? QStringLiteral("bbbbbbbb.bbbbb...")
                                                  : QStringLiteral(".........bbbbb..."));
    }

    // Generated texts made of the pieces the rules react to, around the long-text limit and
    // short ones, with every combination of switches: the fast highlighter must paint exactly
    // what the rule-by-rule reference paints.
    void sameAsReferenceOnGeneratedTexts()
    {
        QStringList pieces = {QStringLiteral("'"),        QStringLiteral("''"),      QStringLiteral("/*"),
                              QStringLiteral("*/"),       QStringLiteral("*/*"),     QStringLiteral("/*/"),
                              QStringLiteral("--"),       QStringLiteral("-"),       QStringLiteral("/"),
                              QStringLiteral("*"),        QStringLiteral("\n"),      QStringLiteral("\n"),
                              QStringLiteral(" "),        QStringLiteral(" "),       QStringLiteral("("),
                              QStringLiteral("."),        QStringLiteral("@"),       QStringLiteral("x_"),
                              QStringLiteral("1"),        QStringLiteral("Таблица"), QStringLiteral("ы"),
                              QStringLiteral("selected"), QStringLiteral("abc"),     QStringLiteral("ПоИсК")};
        for (const auto &entry : ReservedWords::table())
            pieces << QString::fromLatin1(entry.word);
        const QStringList terms = {QString(),
                                   QStringLiteral("abc"),
                                   QStringLiteral("aa"),
                                   QStringLiteral("поиск"),
                                   QStringLiteral("sel"),
                                   QStringLiteral("-- "),
                                   QStringLiteral("'")};
        QRandomGenerator random(20261216);
        for (int round = 0; round < 600; ++round) {
            const int target = round % 4 == 0 ? int(random.bounded(1, 300)) : int(random.bounded(1900, 2100));
            QString text;
            while (SqlHighlighter::measuredLength(text) < target) {
                QString piece = pieces.at(int(random.bounded(quint32(pieces.size()))));
                if (random.bounded(3u) == 0)
                    piece = piece.toLower();
                else if (random.bounded(5u) == 0 && piece.size() > 1)
                    piece[0] = piece[0].toLower();
                text += piece;
            }
            HighlightOptions o = options(QStringLiteral("wcst"), terms.at(round % terms.size()));
            if (round % 5 == 1) {
                o.reservedWords = random.bounded(2u) == 0;
                o.comments = random.bounded(2u) == 0;
                o.strings = random.bounded(2u) == 0;
                o.searchTerm = random.bounded(2u) == 0;
            }
            const QString expected = ReferenceHighlighter(text).colorize(o);
            const QString actual = looksOfRuns(SqlHighlighter(o).runs(text), text.size());
            if (actual != expected) {
                qsizetype at = 0;
                while (at < actual.size() && at < expected.size() && actual[at] == expected[at])
                    ++at;
                QFAIL(qPrintable(QStringLiteral("round %1: first difference at %2 in …%3…")
                                     .arg(round)
                                     .arg(at)
                                     .arg(text.mid(qMax<qsizetype>(0, at - 20), 40))));
            }
        }
    }
};

QTEST_GUILESS_MAIN(TestSqlHighlighter)
#include "tst_SqlHighlighter.moc"
