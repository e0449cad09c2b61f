#include "view/SqlHighlighter.h"

#include "notes/MultiPatternMatcher.h"
#include "view/ReservedWords.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

namespace view {

namespace {

// A character's look while the rules paint: the colour in the low bits, bold in bit 3. Zero is
// the default look (black, regular).
using Look = quint8;
constexpr Look boldBit = 0x08;

Look lookOf(HighlightColour colour, bool bold = false)
{
    return Look(quint8(colour) | (bold ? boldBit : 0));
}

void paint(std::vector<Look> &looks, qsizetype from, qsizetype length, Look look)
{
    std::fill_n(looks.begin() + from, length, look);
}

// The reserved words grouped by length and first letter, so that a word of the text is compared
// with the few entries that can match it. Each distinct word keeps the index of its last entry
// (the one whose colour wins), once over the whole table and once over the long-text set.
class WordLookup
{
public:
    static constexpr int maxLength = 21;

    WordLookup()
    {
        const auto &table = ReservedWords::table();
        for (int i = 0; i < ReservedWords::count; ++i) {
            const char *word = table[i].word;
            const auto length = int(std::strlen(word));
            Q_ASSERT(length >= 1 && length <= maxLength);
            std::string lower(word);
            for (char &c : lower)
                c = char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
            auto &bucket = m_buckets[length][letterIndex(lower[0])];
            auto it =
                std::find_if(bucket.begin(), bucket.end(), [&](const Entry &e) { return e.word == lower; });
            if (it == bucket.end()) {
                bucket.push_back({lower, -1, -1});
                it = bucket.end() - 1;
            }
            it->lastIndex = i;
            if (table[i].inLongTextSet)
                it->lastLongIndex = i;
        }
    }

    // The winning index for a lower-case ASCII word, -1 when it is not reserved (or not in the
    // long-text set when only that set applies).
    int find(const char *lower, int length, bool longText) const
    {
        if (length < 1 || length > maxLength)
            return -1;
        for (const Entry &e : m_buckets[length][letterIndex(lower[0])]) {
            if (std::equal(lower, lower + length, e.word.data()))
                return longText ? e.lastLongIndex : e.lastIndex;
        }
        return -1;
    }

private:
    struct Entry
    {
        std::string word;
        int lastIndex;
        int lastLongIndex;
    };

    // Letters a-z, and one slot for anything else (no reserved word starts with it).
    static int letterIndex(char c) { return c >= 'a' && c <= 'z' ? c - 'a' : 26; }

    std::array<std::array<std::vector<Entry>, 27>, maxLength + 1> m_buckets;
};

const WordLookup &wordLookup()
{
    static const WordLookup lookup;
    return lookup;
}

// Folds a word of the text the way a case-insensitive string search compares it; false when a
// character does not fold to ASCII, so the word cannot be a reserved one.
bool foldToAscii(QStringView word, char *out)
{
    for (qsizetype i = 0; i < word.size(); ++i) {
        char16_t c = word[i].unicode();
        if (c >= 0x80) {
            c = char16_t(QChar::toCaseFolded(char32_t(c)));
            if (c >= 0x80)
                return false;
        } else if (c >= 'A' && c <= 'Z') {
            c = char16_t(c - 'A' + 'a');
        }
        out[i] = char(c);
    }
    return true;
}

// Letters, digits and the underscore among the ASCII characters.
constexpr std::array<bool, 128> asciiWordCharacters = [] {
    std::array<bool, 128> table{};
    for (int c = 0; c < 128; ++c)
        table[size_t(c)] =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    return table;
}();

inline bool isWordCharacter(char16_t c)
{
    return c < 0x80 ? asciiWordCharacters[c] : QChar(c).isLetterOrNumber();
}

void paintReservedWords(QStringView text, bool longText, std::vector<Look> &looks)
{
    const WordLookup &lookup = wordLookup();
    const char16_t *chars = text.utf16();
    const qsizetype n = text.size();
    char folded[WordLookup::maxLength];
    qsizetype i = 0;
    while (i < n) {
        if (!isWordCharacter(chars[i])) {
            ++i;
            continue;
        }
        qsizetype end = i + 1;
        while (end < n && isWordCharacter(chars[end]))
            ++end;
        const qsizetype length = end - i;
        if (length <= WordLookup::maxLength && foldToAscii(text.sliced(i, length), folded)) {
            const int index = lookup.find(folded, int(length), longText);
            if (index >= 0)
                paint(looks, i, length, lookOf(ReservedWords::colourOf(index)));
        }
        i = end;
    }
}

void paintStrings(QStringView text, std::vector<Look> &looks)
{
    const Look red = lookOf(HighlightColour::Red);
    qsizetype from = 0;
    for (;;) {
        const qsizetype a = text.indexOf(u'\'', from);
        if (a < 0)
            return;
        const qsizetype b = text.indexOf(u'\'', a + 1);
        if (b < 0)
            return;
        paint(looks, a, b - a + 1, red);
        from = b + 1;
    }
}

// The next occurrence of a two-character marker ("/*", "*/", "--") at or after `from`: a
// vectorised search for its first character, then a look at the second.
qsizetype indexOfPair(QStringView text, char16_t first, char16_t second, qsizetype from)
{
    const qsizetype last = text.size() - 1;
    while (from < last) {
        const qsizetype at = text.indexOf(QChar(first), from);
        if (at < 0 || at >= last)
            return -1;
        if (text[at + 1].unicode() == second)
            return at;
        from = at + 1;
    }
    return -1;
}

void paintBlockComments(QStringView text, std::vector<Look> &looks)
{
    const Look green = lookOf(HighlightColour::Green);
    qsizetype from = 0;
    for (;;) {
        const qsizetype a = indexOfPair(text, u'/', u'*', from);
        if (a < 0)
            return;
        const qsizetype b = indexOfPair(text, u'*', u'/', a + 2);
        if (b < 0)
            return;
        paint(looks, a, b + 2 - a, green);
        from = b + 1;
    }
}

void paintLineComments(QStringView text, std::vector<Look> &looks)
{
    const Look green = lookOf(HighlightColour::Green);
    qsizetype from = 0;
    for (;;) {
        const qsizetype a = indexOfPair(text, u'-', u'-', from);
        if (a < 0)
            return;
        const qsizetype b = text.indexOf(u'\n', a + 1);
        if (b < 0)
            return;
        paint(looks, a, b - a + 1, green);
        from = b + 1;
    }
}

void paintSearchTerm(QStringView text, QStringView term, std::vector<Look> &looks)
{
    const Look redBold = lookOf(HighlightColour::Red, true);
    qsizetype from = 0;
    while (from < text.size()) {
        const qsizetype found = text.indexOf(term, from, Qt::CaseInsensitive);
        if (found < 0)
            return;
        paint(looks, found, term.size(), redBold);
        from = found + term.size();
    }
}

HighlightRuns runsOf(const std::vector<Look> &looks)
{
    HighlightRuns runs;
    runs.reserve(qsizetype(looks.size() / 16)); // a coloured stretch every few words of SQL
    const qsizetype n = qsizetype(looks.size());
    qsizetype i = 0;
    while (i < n) {
        const Look look = looks[size_t(i)];
        qsizetype end = i + 1;
        while (end < n && looks[size_t(end)] == look)
            ++end;
        if (look != 0)
            runs.append({int(i), int(end - i), HighlightColour(look & 0x07), (look & boldBit) != 0});
        i = end;
    }
    return runs;
}

} // namespace

SqlHighlighter::SqlHighlighter(HighlightOptions options) : m_options(std::move(options)) {}

qsizetype SqlHighlighter::measuredLength(QStringView text)
{
    return text.size() + std::count(text.utf16(), text.utf16() + text.size(), u'\n');
}

bool SqlHighlighter::isWordCharacter(QChar c)
{
    return view::isWordCharacter(c.unicode());
}

namespace {

// Undoes the reserved-word colour of every whole-word occurrence of a label. One pass finds the
// labels present at all; only those are then looked for one by one.
void unpaintLabels(QStringView text, const QStringList &labels, std::vector<Look> &looks)
{
    QList<QStringView> patterns;
    patterns.reserve(labels.size());
    for (const QString &label : labels)
        patterns.append(QStringView(label));
    const std::vector<bool> present = notes::MultiPatternMatcher(patterns).occurrences(text);
    for (qsizetype p = 0; p < patterns.size(); ++p) {
        const QStringView label = patterns[p];
        if (!present[size_t(p)] || label.isEmpty())
            continue;
        for (qsizetype at = text.indexOf(label); at >= 0; at = text.indexOf(label, at + 1)) {
            const qsizetype end = at + label.size();
            const bool wholeStart = at == 0 || !isWordCharacter(text[at - 1].unicode()) ||
                                    !isWordCharacter(label.front().unicode());
            const bool wholeEnd = end == text.size() || !isWordCharacter(text[end].unicode()) ||
                                  !isWordCharacter(label.back().unicode());
            if (wholeStart && wholeEnd)
                std::fill(looks.begin() + at, looks.begin() + end, Look(0));
        }
    }
}

} // namespace

HighlightRuns SqlHighlighter::runs(QStringView text) const
{
    if (text.isEmpty())
        return {};
    std::vector<Look> looks(size_t(text.size()), Look(0));
    if (m_options.reservedWords) {
        paintReservedWords(text, measuredLength(text) > ReservedWords::longTextLimit, looks);
        if (!m_options.labels.isEmpty())
            unpaintLabels(text, m_options.labels, looks);
    }
    if (m_options.strings)
        paintStrings(text, looks);
    if (m_options.comments) {
        paintBlockComments(text, looks);
        paintLineComments(text, looks);
    }
    if (m_options.searchTerm && !m_options.highlightText.isEmpty())
        paintSearchTerm(text, m_options.highlightText, looks);
    return runsOf(looks);
}

} // namespace view
