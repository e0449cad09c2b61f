#include "search/DiskScriptSearch.h"

#include "search/DiskFileMatcher.h"
#include "search/DiskFileScanner.h"
#include "search/DiskScriptSearchFiles.h"

#include <QFile>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace search {

namespace {

struct FileOutcome
{
    bool hit = false;
    QDate date;
    QString description;
};

// The file's own name, decoded to be compared with the needle.
QString baseName(const QByteArray &path)
{
    return QFile::decodeName(path.mid(path.lastIndexOf('/') + 1));
}

} // namespace

DiskScriptSearch::DiskScriptSearch(const DiskScriptSearchRequest &request) : m_request(request) {}

DiskScriptScanResult DiskScriptSearch::scan(const QString &folder, const QList<QByteArray> &files,
                                            const Progress &progress, const Cancelled &cancelled) const
{
    const qsizetype total = files.size();
    const DiskFileMatcher matcher(m_request.needle);
    const bool contentWanted = m_request.testsContents() && matcher.canMatchContent();
    const bool namesWanted = m_request.testsNames() && !m_request.needle.isEmpty();
    DiskFileTimeRange range;
    range.fromMs = m_request.from.toMSecsSinceEpoch();
    range.toMs = m_request.to.addDays(1).toMSecsSinceEpoch();

    std::vector<FileOutcome> outcomes(static_cast<size_t>(total));
    std::atomic<qsizetype> next{0};
    std::atomic<qsizetype> done{0};
    // The first file (in list order) that could not be read; files after it are not looked at.
    std::atomic<qsizetype> failedIndex{total};
    std::atomic<bool> stopped{false};
    std::mutex errorMutex;
    std::optional<DiskFileError> error;
    std::mutex doneMutex;
    std::condition_variable allDone;
    int running = 0;

    auto work = [&] {
        DiskFileScanner scanner(matcher);
        for (;;) {
            if (cancelled && cancelled()) {
                stopped = true;
                break;
            }
            const qsizetype i = next.fetch_add(1);
            if (i >= total || i > failedIndex.load())
                break;
            const QByteArray &path = files.at(i);
            FileOutcome &outcome = outcomes[size_t(i)];
            // In names-only searches a file whose name does not match is not even opened.
            const bool nameMatches = namesWanted && matcher.nameMatches(baseName(path));
            if (nameMatches || contentWanted) {
                try {
                    const DiskFileFindings findings = scanner.scan(path, range, contentWanted, nameMatches);
                    outcome.hit = findings.admitted && m_request.isHit(nameMatches, findings.contentMatches);
                    if (outcome.hit) {
                        outcome.description = findings.description;
                        outcome.date = QDateTime::fromMSecsSinceEpoch(findings.lastWriteMs).date();
                    }
                } catch (const DiskFileError &e) {
                    const std::lock_guard lock(errorMutex);
                    if (i < failedIndex.load()) {
                        failedIndex.store(i);
                        error = e;
                    }
                }
            }
            done.fetch_add(1);
        }
        const std::lock_guard lock(doneMutex);
        if (--running == 0)
            allDone.notify_all();
    };

    const int threads =
        std::max(1, m_threadCount > 0 ? m_threadCount : int(std::thread::hardware_concurrency()));
    std::vector<std::thread> pool;
    running = threads;
    for (int t = 0; t < threads; ++t)
        pool.emplace_back(work);
    // Whatever the callback throws must not leave the workers running over this frame's data:
    // they are stopped and joined first.
    std::exception_ptr progressFailure;
    {
        std::unique_lock lock(doneMutex);
        while (!allDone.wait_for(lock, std::chrono::milliseconds(50), [&] { return running == 0; })) {
            if (progress && !progressFailure) {
                lock.unlock();
                try {
                    progress(std::min(done.load(), total), total);
                } catch (...) {
                    progressFailure = std::current_exception();
                    failedIndex.store(-1);
                }
                lock.lock();
            }
        }
    }
    for (std::thread &thread : pool)
        thread.join();
    if (progressFailure)
        std::rethrow_exception(progressFailure);
    if (progress)
        progress(total, total);

    DiskScriptScanResult result;
    if (stopped) {
        result.cancelled = true;
        return result;
    }
    const qsizetype end = failedIndex.load();
    for (qsizetype i = 0; i < end; ++i) {
        FileOutcome &outcome = outcomes[size_t(i)];
        if (!outcome.hit)
            continue;
        DiskScriptHit hit;
        hit.fileIndex = i;
        hit.path = files.at(i);
        hit.name = RelativeScriptName(folder, hit.path);
        hit.date = outcome.date;
        hit.description = std::move(outcome.description);
        result.hits.append(std::move(hit));
    }
    result.error = error;
    return result;
}

} // namespace search
