// Disk script search against ripgrep on a generated corpus of about 20,000 files and 400 MB.
//
// Times the scan alone (the files listed, their contents searched, hits collected in list
// order) and, in the same run, `rg -l -i -F NEEDLE` given exactly the same files; prints both
// times, their ratio and whether the two found the same files. The corpus is generated once by
// make_disk_corpus.py (fixed seed) into $MORVEX_DISK_CORPUS or /tmp/morvex_disk_corpus.

#include "bench_disk_corpus.h"
#include "search/DiskScriptSearch.h"
#include "search/DiskScriptSearchFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QSet>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sys/resource.h>

namespace {

using namespace bench;

Timed runMorvex(const QString &folder, const QList<QByteArray> &files, const QString &needle)
{
    search::DiskScriptSearchRequest request;
    request.needle = search::DiskSearchNeedle(needle);
    request.scope = 2; // contents only, as ripgrep looks
    request.from = QDateTime(QDate(1990, 1, 1), QTime(0, 0));
    request.to = QDateTime::currentDateTime().addYears(1);
    const double cpuBefore = cpuSeconds(RUSAGE_SELF);
    QElapsedTimer timer;
    timer.start();
    const search::DiskScriptScanResult result = search::DiskScriptSearch(request).scan(folder, files);
    Timed timed;
    timed.seconds = timer.nsecsElapsed() / 1e9;
    timed.cpuSeconds = cpuSeconds(RUSAGE_SELF) - cpuBefore;
    for (const search::DiskScriptHit &hit : result.hits)
        timed.hits.insert(hit.name);
    if (result.error)
        std::printf("  morvex: %s\n", result.error->what());
    return timed;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    if (!bench::RequireTool(QStringLiteral("rg"), "ripgrep (Debian package ripgrep)"))
        return 1;
    const QString folder = corpusFolder();
    if (!ensureCorpus(folder)) {
        std::fprintf(stderr, "could not generate the corpus in %s\n", qPrintable(folder));
        return 1;
    }

    QElapsedTimer walkTimer;
    walkTimer.start();
    QList<QByteArray> files;
    search::CollectSqlFiles(folder, files);
    const double walkSeconds = walkTimer.nsecsElapsed() / 1e9;
    QStringList relative;
    qint64 bytes = 0;
    for (const QByteArray &path : files) {
        relative.append(search::RelativeScriptName(folder, path));
        bytes += QFileInfo(QFile::decodeName(path)).size();
    }
    std::printf("corpus %s: %lld script files, %.0f MB (walk %.3f s)\n", qPrintable(folder),
                static_cast<long long>(files.size()), bytes / 1e6, walkSeconds);

    const int rounds = 5;
    for (const QString &needle :
         {QStringLiteral("usp_CalcBonusQuarter"), QStringLiteral("отчётпозарплате")}) {
        // One untimed round each so that both read from the page cache.
        runMorvex(folder, files, needle);
        runRipgrep(folder, relative, needle);
        QList<double> morvex, ripgrep, morvexCpu, ripgrepCpu;
        Timed lastMorvex, lastRipgrep;
        for (int round = 0; round < rounds; ++round) {
            lastMorvex = runMorvex(folder, files, needle);
            morvex.append(lastMorvex.seconds);
            morvexCpu.append(lastMorvex.cpuSeconds);
            lastRipgrep = runRipgrep(folder, relative, needle);
            ripgrep.append(lastRipgrep.seconds);
            ripgrepCpu.append(lastRipgrep.cpuSeconds);
        }
        const bool same = lastMorvex.hits == lastRipgrep.hits;
        std::printf(
            "needle \"%s\": morvex %.3f s, rg %.3f s (best of %d), ratio %.2f, hits %lld / %lld, %s\n",
            qPrintable(needle), best(morvex), best(ripgrep), rounds, best(morvex) / best(ripgrep),
            static_cast<long long>(lastMorvex.hits.size()), static_cast<long long>(lastRipgrep.hits.size()),
            same ? "same files" : "DIFFERENT files");
        std::printf("  cpu time (user + system, best): morvex %.3f s, rg %.3f s, ratio %.2f\n",
                    best(morvexCpu), best(ripgrepCpu), best(morvexCpu) / best(ripgrepCpu));
        if (!same) {
            for (const QString &name : lastMorvex.hits - lastRipgrep.hits)
                std::printf("  only morvex: %s\n", qPrintable(name));
            for (const QString &name : lastRipgrep.hits - lastMorvex.hits)
                std::printf("  only rg: %s\n", qPrintable(name));
        }
    }
    return 0;
}
