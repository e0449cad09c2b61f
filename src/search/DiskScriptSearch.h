#pragma once

#include "search/DiskFileError.h"
#include "search/DiskScriptSearchRequest.h"

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace search {

// A script file that the search found.
struct DiskScriptHit
{
    qsizetype fileIndex = 0; // position in the file list
    QByteArray path;         // full path, the file system's bytes
    QString name;            // path below the search folder, decoded
    QDate date;              // last-write date; null when it cannot be read
    QString description;     // the description line, or empty
};

struct DiskScriptScanResult
{
    QList<DiskScriptHit> hits;          // in the order of the file list
    std::optional<DiskFileError> error; // a file that could not be read: hits stop before it
    bool cancelled = false;             // the scan was cancelled: no hits at all
};

// Looks through the script files of a list: a file is a hit when its content or its name holds
// the needle (as the scope asks) and its last-write time lies in the range.
//
// The files are spread over worker threads (one per core); each file is read once, in pieces of
// bounded size, and only when it can still be a hit. The calling thread waits and reports the
// progress, so a window can repaint from the callback. When a file cannot be read, the result
// holds the hits of the files before it and the error: the search ends there. A cancel stops the
// workers at their next file, and the result holds no hit.
class DiskScriptSearch
{
public:
    explicit DiskScriptSearch(const DiskScriptSearchRequest &request);

    // 0: one thread per core.
    void setThreadCount(int count) { m_threadCount = count; }

    // Called on the calling thread about every 50 ms and once at the end, with the number of
    // files done.
    using Progress = std::function<void(qsizetype done, qsizetype total)>;
    // Asked by the workers before each file, from several threads at once.
    using Cancelled = std::function<bool()>;
    DiskScriptScanResult scan(const QString &folder, const QList<QByteArray> &files,
                              const Progress &progress = {}, const Cancelled &cancelled = {}) const;

private:
    DiskScriptSearchRequest m_request;
    int m_threadCount = 0;
};

} // namespace search
