#pragma once

#include "search/DiskFileMatcher.h"

#include <QByteArray>
#include <QString>

#include <vector>

namespace search {

// What one pass over a script file found.
struct DiskFileFindings
{
    bool contentMatches = false;
    QString description;
};

// Reads script files, each in one pass of bounded memory: the description line and the content
// match come from the same bytes. The text is UTF-8 (the locale's encoding) unless a byte-order
// mark says UTF-16 or UTF-32. Reading stops as soon as everything asked for is known.
//
// One scanner per thread: it owns its read buffer.
class DiskFileScanner
{
public:
    explicit DiskFileScanner(const DiskFileMatcher &matcher, qsizetype pieceSize = 256 * 1024);

    // testContent: whether the content match is wanted. nameMatches: the file is a hit by its
    // name already, so only its description is still needed. Throws DiskFileError.
    DiskFileFindings scan(const QString &path, bool testContent, bool nameMatches);

private:
    const DiskFileMatcher &m_matcher;
    qsizetype m_pieceSize;
    std::vector<char> m_buffer;
};

} // namespace search
