#include "search/DiskFileMatcher.h"

#include <QChar>

#include <algorithm>
#include <mutex>
#include <unordered_map>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace search {

namespace {

using Bytes = const unsigned char *;

char32_t simpleUpper(char32_t c)
{
    if (c < 0x80)
        return (c >= 'a' && c <= 'z') ? c - 32 : c;
    return QChar::toUpper(c);
}

QString fromCodePoint(char32_t c)
{
    return QString::fromUcs4(&c, 1);
}

// Case data of the whole code space, computed once per process:
// - variants: for an upper-case code point, the others whose simple upper case it is;
// - specials: the code points whose full upper case differs from the simple one, with it.
struct CaseTables
{
    std::unordered_map<char32_t, std::vector<char32_t>> variants;
    std::vector<std::pair<char32_t, std::u32string>> specials;
};

const CaseTables &caseTables()
{
    static const CaseTables tables = [] {
        CaseTables t;
        for (char32_t c = 0; c <= 0x10FFFF; ++c) {
            if (c == 0xD800)
                c = 0xE000;
            const char32_t upper = simpleUpper(c);
            if (upper != c)
                t.variants[upper].push_back(c);
        }
        // Full case mappings that are not one-to-one live in these planes only.
        for (char32_t c = 0x80; c < 0x20000; ++c) {
            if (c == 0xD800)
                c = 0xE000;
            const QString full = fromCodePoint(c).toUpper();
            const std::u32string fullCodes(full.toStdU32String());
            if (fullCodes.size() != 1 || fullCodes[0] != simpleUpper(c))
                t.specials.emplace_back(c, fullCodes);
        }
        return t;
    }();
    return tables;
}

unsigned char lastUtf8Byte(char32_t c)
{
    return c < 0x80 ? static_cast<unsigned char>(c) : static_cast<unsigned char>(0x80 | (c & 0x3F));
}

unsigned char firstUtf8Byte(char32_t c)
{
    if (c < 0x80)
        return static_cast<unsigned char>(c);
    if (c < 0x800)
        return static_cast<unsigned char>(0xC0 | (c >> 6));
    if (c < 0x10000)
        return static_cast<unsigned char>(0xE0 | (c >> 12));
    return static_cast<unsigned char>(0xF0 | (c >> 18));
}

// Rough frequency of each byte in T-SQL scripts with Cyrillic comments, to pick the rarest
// code point of the needle as the one searched for.
double byteFrequency(unsigned char b)
{
    static const double letters[26] = {8.2, 1.5, 2.8, 4.3, 12.7, 2.2, 2.0, 6.1, 7.0, 0.2, 0.8, 4.0, 2.4,
                                       6.7, 7.5, 1.9, 0.1, 6.0,  6.3, 9.1, 2.8, 1.0, 2.4, 0.2, 2.0, 0.1};
    if (b == ' ' || b == '\n' || b == '\r' || b == '\t')
        return 100;
    if (b >= 'a' && b <= 'z')
        return letters[b - 'a'];
    if (b >= 'A' && b <= 'Z')
        return letters[b - 'A'] * 0.6;
    if (b >= '0' && b <= '9')
        return 2;
    if (b == '_' || b == ',' || b == '(' || b == ')' || b == '.')
        return 3;
    if (b < 0x80)
        return 1;
    if (b == 0xD0 || b == 0xD1)
        return 40;
    if (b < 0x90 || (b >= 0xB0 && b < 0xC0))
        return 3; // last bytes of lower-case Cyrillic
    if (b < 0xC0)
        return 0.8;
    return 0.2;
}

// Strict UTF-8: an invalid, overlong or surrogate sequence is one byte of U+FFFD, as the text
// decoder sees it (never equal to a needle character).
int decodeAt(Bytes d, qsizetype size, qsizetype i, char32_t &cp)
{
    const unsigned char b0 = d[i];
    cp = 0xFFFD;
    if (b0 < 0x80) {
        cp = b0;
        return 1;
    }
    auto cont = [&](qsizetype k) { return i + k < size && (d[i + k] & 0xC0) == 0x80; };
    if (b0 >= 0xC2 && b0 <= 0xDF && cont(1)) {
        cp = (char32_t(b0 & 0x1F) << 6) | (d[i + 1] & 0x3F);
        return 2;
    }
    if (b0 >= 0xE0 && b0 <= 0xEF && cont(1) && cont(2)) {
        const char32_t c = (char32_t(b0 & 0x0F) << 12) | (char32_t(d[i + 1] & 0x3F) << 6) | (d[i + 2] & 0x3F);
        if (c >= 0x800 && (c < 0xD800 || c > 0xDFFF)) {
            cp = c;
            return 3;
        }
        return 1;
    }
    if (b0 >= 0xF0 && b0 <= 0xF4 && cont(1) && cont(2) && cont(3)) {
        const char32_t c = (char32_t(b0 & 0x07) << 18) | (char32_t(d[i + 1] & 0x3F) << 12) |
                           (char32_t(d[i + 2] & 0x3F) << 6) | (d[i + 3] & 0x3F);
        if (c >= 0x10000 && c <= 0x10FFFF) {
            cp = c;
            return 4;
        }
    }
    return 1;
}

// The code point that ends right before end; its first byte goes to start.
char32_t decodeBefore(Bytes d, qsizetype size, qsizetype end, qsizetype &start)
{
    for (int k = 1; k <= 4 && end - k >= 0; ++k) {
        const unsigned char b = d[end - k];
        if ((b & 0xC0) != 0x80 || k == 4) {
            char32_t cp;
            if (decodeAt(d, size, end - k, cp) == k) {
                start = end - k;
                return cp;
            }
            break;
        }
    }
    start = end - 1;
    return 0xFFFD;
}

bool upperIsStable(char32_t c)
{
    return simpleUpper(c) == c;
}

} // namespace

DiskFileMatcher::DiskFileMatcher(const QString &needle, const QLocale &locale)
    : m_locale(locale), m_needle(needle)
{
    m_canMatch =
        !needle.isEmpty() && !needle.contains(QLatin1Char('\n')) && !needle.contains(QLatin1Char('\r'));
    if (!m_canMatch)
        return;
    const std::u32string codes = needle.toStdU32String();
    m_codes.assign(codes.begin(), codes.end());
    m_overlapBytes = std::max<qsizetype>(16, qsizetype(m_codes.size()) * 4 + 4);

    // These languages upper-case a few letters differently from the default rules that the byte
    // search uses.
    const auto language = locale.language();
    m_textAlways =
        language == QLocale::Turkish || language == QLocale::Azerbaijani || language == QLocale::Lithuanian;
    for (char32_t c : m_codes)
        m_textAlways = m_textAlways || c == 0xFFFD || !upperIsStable(c);
    if (m_textAlways)
        return;

    const CaseTables &tables = caseTables();
    auto variantsOf = [&](char32_t c) {
        std::vector<char32_t> all{c};
        if (auto it = tables.variants.find(c); it != tables.variants.end())
            all.insert(all.end(), it->second.begin(), it->second.end());
        return all;
    };

    double best = -1;
    std::vector<unsigned char> anchorBytes;
    for (size_t i = 0; i < m_codes.size(); ++i) {
        std::vector<unsigned char> bytes;
        for (char32_t v : variantsOf(m_codes[i]))
            bytes.push_back(lastUtf8Byte(v));
        std::sort(bytes.begin(), bytes.end());
        bytes.erase(std::unique(bytes.begin(), bytes.end()), bytes.end());
        double score = 0;
        for (unsigned char b : bytes)
            score += byteFrequency(b);
        if (best < 0 || score < best) {
            best = score;
            m_anchor = qsizetype(i);
            anchorBytes = bytes;
        }
    }
    for (unsigned char b : anchorBytes)
        m_byteClass[b] = 1;

    std::vector<char32_t> needleSet(m_codes);
    std::sort(needleSet.begin(), needleSet.end());
    auto inNeedle = [&](char32_t c) { return std::binary_search(needleSet.begin(), needleSet.end(), c); };
    for (const auto &[c, full] : tables.specials) {
        bool danger = inNeedle(simpleUpper(c));
        for (char32_t u : full)
            danger = danger || inNeedle(u);
        if (danger) {
            m_dangerous.push_back(c);
            m_byteClass[firstUtf8Byte(c)] = 2;
        }
    }
    std::sort(m_dangerous.begin(), m_dangerous.end());
    for (int b = 0; b < 256; ++b) {
        if (m_byteClass[b])
            m_interestingBytes.push_back(static_cast<unsigned char>(b));
    }
}

bool DiskFileMatcher::nameMatches(const QString &fileName) const
{
    return !m_needle.isEmpty() && m_locale.toUpper(fileName).contains(m_needle);
}

bool DiskFileMatcher::containsInText(const QString &text) const
{
    return m_canMatch && m_locale.toUpper(text).contains(m_needle);
}

bool DiskFileMatcher::matchesAround(Bytes d, qsizetype size, qsizetype anchorEnd) const
{
    qsizetype start = 0;
    if (simpleUpper(decodeBefore(d, size, anchorEnd + 1, start)) != m_codes[m_anchor])
        return false;
    qsizetype position = start;
    for (qsizetype j = m_anchor - 1; j >= 0; --j) {
        if (position <= 0)
            return false;
        qsizetype previous = 0;
        if (simpleUpper(decodeBefore(d, size, position, previous)) != m_codes[j])
            return false;
        position = previous;
    }
    position = anchorEnd + 1;
    for (qsizetype j = m_anchor + 1; j < qsizetype(m_codes.size()); ++j) {
        if (position >= size)
            return false;
        char32_t cp;
        position += decodeAt(d, size, position, cp);
        if (simpleUpper(cp) != m_codes[j])
            return false;
    }
    return true;
}

bool DiskFileMatcher::isDangerAt(Bytes d, qsizetype size, qsizetype position) const
{
    char32_t cp;
    decodeAt(d, size, position, cp);
    return std::binary_search(m_dangerous.begin(), m_dangerous.end(), cp);
}

DiskFileMatcher::Utf8Answer DiskFileMatcher::findInUtf8(const char *data, qsizetype size) const
{
    if (!m_canMatch)
        return Utf8Answer::NoMatch;
    if (m_textAlways)
        return containsInText(QString::fromUtf8(data, size)) ? Utf8Answer::Match : Utf8Answer::NoMatch;

    const Bytes d = reinterpret_cast<Bytes>(data);
    // Returns true when the search is decided at position i.
    Utf8Answer answer = Utf8Answer::NoMatch;
    auto visit = [&](qsizetype i) {
        if (m_byteClass[d[i]] == 1) {
            if (matchesAround(d, size, i)) {
                answer = Utf8Answer::Match;
                return true;
            }
        } else if (isDangerAt(d, size, i)) {
            answer = Utf8Answer::NeedsText;
            return true;
        }
        return false;
    };

    qsizetype i = 0;
#if defined(__SSE2__)
    const size_t count = m_interestingBytes.size();
    if (count <= 8) {
        __m128i wanted[8];
        for (size_t k = 0; k < count; ++k)
            wanted[k] = _mm_set1_epi8(static_cast<char>(m_interestingBytes[k]));
        for (; i + 32 <= size; i += 32) {
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(d + i));
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(d + i + 16));
            __m128i hitsA = _mm_cmpeq_epi8(a, wanted[0]);
            __m128i hitsB = _mm_cmpeq_epi8(b, wanted[0]);
            for (size_t k = 1; k < count; ++k) {
                hitsA = _mm_or_si128(hitsA, _mm_cmpeq_epi8(a, wanted[k]));
                hitsB = _mm_or_si128(hitsB, _mm_cmpeq_epi8(b, wanted[k]));
            }
            unsigned mask = unsigned(_mm_movemask_epi8(hitsA)) | (unsigned(_mm_movemask_epi8(hitsB)) << 16);
            while (mask) {
                const int bit = __builtin_ctz(mask);
                mask &= mask - 1;
                if (visit(i + bit))
                    return answer;
            }
        }
    }
#endif
    for (; i < size; ++i) {
        if (m_byteClass[d[i]] && visit(i))
            return answer;
    }
    return answer;
}

} // namespace search
