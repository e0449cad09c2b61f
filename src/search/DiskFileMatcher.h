#pragma once

#include <QLocale>
#include <QString>

#include <array>
#include <vector>

namespace search {

// Finds the needle of the script search in file text: a line of the file, in upper case by the
// locale's rules, contains the needle (which is upper case already).
//
// Two ways to look, with the same answer:
// - containsInText: the plain rule on decoded text (upper-case it, search it). Used for files
//   with a UTF-16/UTF-32 byte-order mark and as the fallback.
// - findInUtf8: straight on the UTF-8 bytes, without decoding or upper-casing the text. A rare
//   byte of the needle (in every case variant) is searched with SIMD compares and each candidate
//   is checked code point by code point through the one-to-one (simple) upper-case mapping. That
//   equals the plain rule except for the few characters whose upper case is longer or different
//   under the full rules (ß -> SS, ligatures, ...); when one of those that could take part in a
//   match occurs in the bytes, findInUtf8 answers NeedsText and the caller uses containsInText.
//
// The needle never contains a line break that can match, since lines are compared one by one;
// such a needle (and an empty one) matches no text.
//
// Immutable after construction, so one matcher serves every worker thread.
class DiskFileMatcher
{
public:
    explicit DiskFileMatcher(const QString &needle, const QLocale &locale = QLocale::system());

    // False for an empty needle or one with a line break: no content can match.
    bool canMatchContent() const { return m_canMatch; }
    // The upper-cased name contains the needle (never for an empty needle).
    bool nameMatches(const QString &fileName) const;

    bool containsInText(const QString &text) const;

    enum class Utf8Answer { NoMatch, Match, NeedsText };
    Utf8Answer findInUtf8(const char *data, qsizetype size) const;
    // True when byte search cannot follow the locale's rules (e.g. Turkish dotted i), so every
    // file goes through containsInText.
    bool needsTextAlways() const { return m_textAlways; }

    // How many bytes (of UTF-8, UTF-16 or UTF-32) a match can span at most: a caller that reads a
    // file in pieces keeps this many bytes of the previous piece in front of the next one.
    qsizetype overlapBytes() const { return m_overlapBytes; }

private:
    bool matchesAround(const unsigned char *data, qsizetype size, qsizetype anchorEnd) const;
    bool isDangerAt(const unsigned char *data, qsizetype size, qsizetype position) const;

    QLocale m_locale;
    QString m_needle;
    bool m_canMatch = false;
    bool m_textAlways = false;
    qsizetype m_overlapBytes = 16;

    std::vector<char32_t> m_codes; // the needle's code points
    qsizetype m_anchor = 0;        // index in m_codes of the code point searched for first
    // Byte classes: 1 = last byte of a variant of the anchor code point, 2 = first byte of a
    // character that can only be matched by the full rules.
    std::array<unsigned char, 256> m_byteClass{};
    std::vector<unsigned char> m_interestingBytes;
    std::vector<char32_t> m_dangerous; // sorted
};

} // namespace search
