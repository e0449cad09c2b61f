#pragma once

#include <QChar>
#include <QStringView>

#include <algorithm>

namespace db {

// Texts of results are ordered by code unit after simple case folding, so "alpha" and "Alpha" tie
// and the order does not depend on the locale.
inline char16_t foldCase(char16_t c)
{
    if (c < 0x80)
        return (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c;
    return QChar::toCaseFolded(c);
}

inline int compareFolded(const char16_t *a, qsizetype lengthA, const char16_t *b, qsizetype lengthB)
{
    const qsizetype n = std::min(lengthA, lengthB);
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t ca = foldCase(a[i]);
        const char16_t cb = foldCase(b[i]);
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    return lengthA == lengthB ? 0 : (lengthA < lengthB ? -1 : 1);
}

inline int compareFolded(QStringView a, QStringView b)
{
    return compareFolded(a.utf16(), a.size(), b.utf16(), b.size());
}

} // namespace db
