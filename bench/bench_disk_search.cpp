// Disk script search against ripgrep on a generated corpus of about 20,000 files and 400 MB.
//
// Times the scan alone (the files listed, their contents searched, hits collected in list
// order) and, in the same run, `rg -l -i -F NEEDLE` given exactly the same files; prints both
// times, their ratio and whether the two found the same files. The corpus is generated once by
// make_disk_corpus.py (fixed seed) into $MORVEX_DISK_CORPUS or /tmp/morvex_disk_corpus.

#include "bench_peers.h"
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

QString corpusFolder()
{
    const QString fromEnvironment = qEnvironmentVariable("MORVEX_DISK_CORPUS");
    return fromEnvironment.isEmpty() ? QStringLiteral("/tmp/morvex_disk_corpus") : fromEnvironment;
}

bool ensureCorpus(const QString &folder)
{
    if (QFileInfo::exists(folder + QStringLiteral("/.corpus-complete")))
        return true;
    const QString script = QStringLiteral(MORVEX_BENCH_SOURCE_DIR "/make_disk_corpus.py");
    std::printf("generating the corpus into %s ...\n", qPrintable(folder));
    std::fflush(stdout);
    QProcess generator;
    generator.setProcessChannelMode(QProcess::ForwardedChannels);
    generator.start(bench::DebianPython(), {script, folder});
    return generator.waitForFinished(-1) && generator.exitCode() == 0;
}

struct Timed
{
    double seconds = 0;
    double cpuSeconds = 0; // user + system time of every thread (or of the child process)
    QSet<QString> hits;
};

double cpuSeconds(int who)
{
    rusage usage{};
    ::getrusage(who, &usage);
    auto seconds = [](const timeval &t) { return t.tv_sec + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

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

Timed runRipgrep(const QString &folder, const QStringList &relativeFiles, const QString &needle)
{
    QProcess rg;
    rg.setWorkingDirectory(folder);
    QStringList arguments{QStringLiteral("-l"),
                          QStringLiteral("-i"),
                          QStringLiteral("-F"),
                          QStringLiteral("--no-config"),
                          QStringLiteral("--no-messages"),
                          needle,
                          QStringLiteral("--")};
    arguments += relativeFiles;
    const double cpuBefore = cpuSeconds(RUSAGE_CHILDREN);
    QElapsedTimer timer;
    timer.start();
    rg.start(QStringLiteral("rg"), arguments);
    if (!rg.waitForFinished(-1) || rg.exitStatus() != QProcess::NormalExit || rg.exitCode() > 1) {
        // exit code 1 means "nothing found"; anything else is a failed run, not a figure
        std::fprintf(stderr, "ripgrep failed: %s\n", rg.readAllStandardError().constData());
        std::exit(1);
    }
    Timed timed;
    timed.seconds = timer.nsecsElapsed() / 1e9;
    timed.cpuSeconds = cpuSeconds(RUSAGE_CHILDREN) - cpuBefore;
    const QStringList lines =
        QString::fromUtf8(rg.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString &line : lines)
        timed.hits.insert(line);
    return timed;
}

double best(const QList<double> &values)
{
    return *std::min_element(values.begin(), values.end());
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
