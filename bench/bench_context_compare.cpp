// Context comparison of two 100,000-line texts: the indexed comparison against the line-by-line
// search through the whole other text (run on a 10,000-line sample and scaled: its cost grows
// with lines times text length, so a tenth of the lines takes about a hundredth of the time).
#include "bench_highlight_generator.h"
#include "notes/ContextComparison.h"

#include <QCoreApplication>
#include <QRandomGenerator>

#include <cstdio>

namespace {

const notes::ContextComparisonTexts texts{QStringLiteral("missing from saved:"),
                                          QStringLiteral("missing from current:"),
                                          QStringLiteral("identical")};

QStringList firstLines(const QString &text, int count)
{
    QStringList lines = text.split(u'\n');
    lines.resize(qMin<qsizetype>(count, lines.size()));
    return lines;
}

// A second version of a text: about 2 % of the lines edited, 1 % dropped, 1 % new.
QStringList edited(const QStringList &lines, quint32 seed)
{
    QRandomGenerator random(seed);
    QStringList result;
    result.reserve(lines.size());
    for (const QString &line : lines) {
        const quint32 dice = random.bounded(100u);
        if (dice < 2)
            result.append(line + QStringLiteral(" -- правка %1").arg(random.bounded(100000u)));
        else if (dice == 2)
            continue;
        else if (dice == 3)
            result << line << QStringLiteral("    PRINT 'новая строка %1';").arg(random.bounded(100000u));
        else
            result.append(line);
    }
    return result;
}

QString naiveCompare(const QString &current, const QString &saved)
{
    auto remaining = [](const QString &text, const QString &other) {
        QStringList lines = notes::ContextComparison::linesOf(text);
        for (qsizetype i = lines.size() - 1; i >= 0; --i) {
            if (!lines[i].isEmpty() && other.contains(lines[i]))
                lines.removeAt(i);
        }
        return lines;
    };
    QString diff = texts.missingFromSaved + QStringLiteral(" \n\n");
    QStringList a = remaining(current, saved);
    if (a.join(u'\n').trimmed().isEmpty())
        diff.clear();
    else
        diff += a.join(u'\n') + u'\n';
    a = remaining(saved, current);
    if (!a.join(u'\n').trimmed().isEmpty())
        diff += u'\n' + texts.missingFromCurrent + QStringLiteral(" \n\n") + a.join(u'\n') + u'\n';
    return diff.isEmpty() ? texts.identical : diff;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    const int lineCount = 100000;
    const int sampleCount = 10000;

    const QStringList savedLines = firstLines(bench::GenerateTsql(8 * 1024 * 1024, 7), lineCount);
    const QStringList currentLines = edited(savedLines, 11);
    const QString saved = savedLines.join(u'\n');
    const QString current = currentLines.join(u'\n');

    bench::Stopwatch watch;
    const QString report = notes::ContextComparison::compare(current, saved, texts);
    const double fastWall = watch.wallMs();
    const double fastCpu = watch.cpuMs();

    const QString savedSample = savedLines.mid(0, sampleCount).join(u'\n');
    const QString currentSample = edited(savedLines.mid(0, sampleCount), 11).join(u'\n');
    watch.restart();
    const QString fastSampleReport = notes::ContextComparison::compare(currentSample, savedSample, texts);
    const double fastSampleWall = watch.wallMs();
    const double fastSampleCpu = watch.cpuMs();
    watch.restart();
    const QString naiveSampleReport = naiveCompare(currentSample, savedSample);
    const double naiveSampleWall = watch.wallMs();
    const double naiveSampleCpu = watch.cpuMs();
    const double scale = (double(lineCount) / sampleCount) * (double(saved.size()) / savedSample.size());

    std::printf("Context comparison (saved %lld lines / %lld chars, current %lld lines; report %lld lines)\n",
                static_cast<long long>(savedLines.size()), static_cast<long long>(saved.size()),
                static_cast<long long>(currentLines.size()), static_cast<long long>(report.count(u'\n')));
    std::printf("milliseconds as wall / CPU time\n");
    std::printf("  indexed, 100,000 lines:        %9.1f / %9.1f   (goal: within 1000 ms)\n", fastWall,
                fastCpu);
    std::printf("  indexed, 10,000-line sample:   %9.1f / %9.1f\n", fastSampleWall, fastSampleCpu);
    std::printf("  naive,   10,000-line sample:   %9.1f / %9.1f   (%.0fx / %.0fx the indexed one)\n",
                naiveSampleWall, naiveSampleCpu, naiveSampleWall / fastSampleWall,
                naiveSampleCpu / fastSampleCpu);
    std::printf("  naive,   100,000 lines scaled: %9.0f / %9.0f   (x%.0f; %.0fx / %.0fx the indexed one)\n",
                naiveSampleWall * scale, naiveSampleCpu * scale, scale, naiveSampleWall * scale / fastWall,
                naiveSampleCpu * scale / fastCpu);
    std::printf("  sample reports identical: %s\n", fastSampleReport == naiveSampleReport ? "yes" : "NO");
    return fastSampleReport == naiveSampleReport ? 0 : 1;
}
