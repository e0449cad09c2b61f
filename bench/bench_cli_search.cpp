// The script search from the command line against ripgrep, start-up included.
//
// Runs `morvex-search --disk CORPUS --scope contents --format tsv NEEDLE` as a process and, in the
// same run, `rg -l -i -F NEEDLE` given exactly the files morvex-search looks at; prints both
// wall times, their ratio and whether the two found the same files. The corpus is the script
// search benchmark's (make_disk_corpus.py, fixed seed).

#include "bench_disk_corpus.h"
#include "search/DiskScriptSearchFiles.h"

#include <QCoreApplication>

namespace {

using namespace bench;

QString commandLineProgram()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/../bin/morvex-search");
}

Timed runCommandLine(const QString &folder, const QString &needle)
{
    QProcess search;
    const double cpuBefore = cpuSeconds(RUSAGE_CHILDREN);
    QElapsedTimer timer;
    timer.start();
    search.start(commandLineProgram(), {QStringLiteral("--disk"), folder, QStringLiteral("--scope"),
                                        QStringLiteral("contents"), QStringLiteral("--format"), QStringLiteral("tsv"),
                                        QStringLiteral("--quiet"), needle});
    if (!search.waitForFinished(-1) || search.exitStatus() != QProcess::NormalExit || search.exitCode() > 1) {
        std::fprintf(stderr, "morvex-search failed (exit %d): %s\n", search.exitCode(),
                     search.readAllStandardError().constData());
        std::exit(1);
    }
    Timed timed;
    timed.seconds = timer.nsecsElapsed() / 1e9;
    timed.cpuSeconds = cpuSeconds(RUSAGE_CHILDREN) - cpuBefore;
    QStringList lines = QString::fromUtf8(search.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    if (!lines.isEmpty())
        lines.removeFirst(); // titles
    for (const QString &line : lines)
        timed.hits.insert(line.section(QLatin1Char('\t'), 3, 3));
    return timed;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    if (!RequireTool(QStringLiteral("rg"), "ripgrep (Debian package ripgrep)"))
        return 1;
    if (!QFileInfo(commandLineProgram()).isExecutable()) {
        std::fprintf(stderr, "%s is not built\n", qPrintable(commandLineProgram()));
        return 1;
    }
    const QString folder = corpusFolder();
    if (!ensureCorpus(folder)) {
        std::fprintf(stderr, "could not generate the corpus in %s\n", qPrintable(folder));
        return 1;
    }
    QList<QByteArray> files;
    search::CollectSqlFiles(folder, files);
    QStringList relative;
    for (const QByteArray &path : files)
        relative.append(search::RelativeScriptName(folder, path));
    std::printf("corpus %s: %lld script files\n", qPrintable(folder), static_cast<long long>(files.size()));

    const int rounds = 5;
    for (const QString &needle : {QStringLiteral("usp_CalcBonusQuarter"), QStringLiteral("отчётпозарплате")}) {
        runCommandLine(folder, needle); // warm the page cache for both
        runRipgrep(folder, relative, needle);
        QList<double> morvex, ripgrep;
        Timed lastMorvex, lastRipgrep;
        for (int round = 0; round < rounds; ++round) {
            lastMorvex = runCommandLine(folder, needle);
            morvex.append(lastMorvex.seconds);
            lastRipgrep = runRipgrep(folder, relative, needle);
            ripgrep.append(lastRipgrep.seconds);
        }
        const bool same = lastMorvex.hits == lastRipgrep.hits;
        std::printf("needle \"%s\": morvex-search %.3f s, rg %.3f s (best of %d, start-up included), ratio %.2f "
                    "(goal <= 1.0), hits %lld / %lld, %s\n",
                    qPrintable(needle), best(morvex), best(ripgrep), rounds, best(morvex) / best(ripgrep),
                    static_cast<long long>(lastMorvex.hits.size()), static_cast<long long>(lastRipgrep.hits.size()),
                    same ? "same files" : "DIFFERENT files");
        if (!same)
            return 1;
    }
    return 0;
}
