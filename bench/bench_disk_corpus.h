#pragma once
// The corpus of the script-search benchmarks and the ripgrep run they compare with.

#include "bench_peers.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QSet>
#include <QStringList>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sys/resource.h>

namespace bench {

// Generated once by make_disk_corpus.py (fixed seed) into $MORVEX_DISK_CORPUS or
// /tmp/morvex_disk_corpus: about 20,000 files and 400 MB.
inline QString corpusFolder()
{
    const QString fromEnvironment = qEnvironmentVariable("MORVEX_DISK_CORPUS");
    return fromEnvironment.isEmpty() ? QStringLiteral("/tmp/morvex_disk_corpus") : fromEnvironment;
}

inline bool ensureCorpus(const QString &folder)
{
    if (QFileInfo::exists(folder + QStringLiteral("/.corpus-complete")))
        return true;
    const QString script = QStringLiteral(MORVEX_BENCH_SOURCE_DIR "/make_disk_corpus.py");
    std::printf("generating the corpus into %s ...\n", qPrintable(folder));
    std::fflush(stdout);
    QProcess generator;
    generator.setProcessChannelMode(QProcess::ForwardedChannels);
    generator.start(DebianPython(), {script, folder});
    return generator.waitForFinished(-1) && generator.exitCode() == 0;
}

struct Timed
{
    double seconds = 0;
    double cpuSeconds = 0; // user + system time of every thread (or of the child process)
    QSet<QString> hits;
};

inline double cpuSeconds(int who)
{
    rusage usage{};
    ::getrusage(who, &usage);
    auto seconds = [](const timeval &t) { return t.tv_sec + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// `rg -l -i -F NEEDLE` over exactly the given files (relative to the folder).
inline Timed runRipgrep(const QString &folder, const QStringList &relativeFiles, const QString &needle)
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

inline double best(const QList<double> &values)
{
    return *std::min_element(values.begin(), values.end());
}

} // namespace bench
