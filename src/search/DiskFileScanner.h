#pragma once

#include "search/DiskFileMatcher.h"

#include <QByteArray>
#include <QString>

#include <vector>

namespace search {

// What one pass over a script file found.
struct DiskFileFindings
{
    qint64 lastWriteMs = 0; // last-write time, milliseconds since the epoch
    bool admitted = false;  // the last-write time lies in the range asked for
    bool contentMatches = false;
    QString description; // of a hit only
};

// The range of last-write times a search admits, in milliseconds since the epoch: [from, to).
struct DiskFileTimeRange
{
    qint64 fromMs = 0;
    qint64 toMs = 0;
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

    // Opens the file and, when its last-write time lies in the range, reads it. testContent:
    // whether the content match is wanted. nameMatches: the file is a hit by its name already, so
    // only its description is still needed. Throws DiskFileError when the file cannot be opened
    // or read.
    // path: the file system's bytes (DiskScriptSearchFiles.h).
    DiskFileFindings scan(const QByteArray &path, const DiskFileTimeRange &range, bool testContent,
                          bool nameMatches);

private:
    const DiskFileMatcher &m_matcher;
    qsizetype m_pieceSize;
    std::vector<char> m_buffer;
};

} // namespace search
