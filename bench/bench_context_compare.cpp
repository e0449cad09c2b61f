// Context comparison of two 100,000-line texts: the indexed comparison against the line-by-line
// search through the whole other text (run on a 10,000-line sample and scaled: its cost grows
// with lines times text length, so a tenth of the lines takes about a hundredth of the time).
#include "bench_highlight_generator.h"
#include "notes/ContextComparison.h"

#include <QCoreApplication>
#include <QElapsedTimer>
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

double milliseconds(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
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

    QElapsedTimer timer;
    timer.start();
    const QString report = notes::ContextComparison::compare(current, saved, texts);
    const double fastMs = milliseconds(timer);

    const QString savedSample = savedLines.mid(0, sampleCount).join(u'\n');
    const QString currentSample = edited(savedLines.mid(0, sampleCount), 11).join(u'\n');
    timer.restart();
    const QString fastSampleReport = notes::ContextComparison::compare(currentSample, savedSample, texts);
    const double fastSampleMs = milliseconds(timer);
    timer.restart();
    const QString naiveSampleReport = naiveCompare(currentSample, savedSample);
    const double naiveSampleMs = milliseconds(timer);
    const double scale = (double(lineCount) / sampleCount) * (double(saved.size()) / savedSample.size());

    std::printf("Context comparison (saved %lld lines / %lld chars, current %lld lines; report %lld lines)\n",
                static_cast<long long>(savedLines.size()), static_cast<long long>(saved.size()),
                static_cast<long long>(currentLines.size()), static_cast<long long>(report.count(u'\n')));
    std::printf("  indexed, 100,000 lines:        %10.1f ms   (goal: within 1000 ms)\n", fastMs);
    std::printf("  indexed, 10,000-line sample:   %10.1f ms\n", fastSampleMs);
    std::printf("  naive,   10,000-line sample:   %10.1f ms   (%.0fx the indexed one)\n", naiveSampleMs,
                naiveSampleMs / fastSampleMs);
    std::printf("  naive,   100,000 lines scaled: %10.0f ms   (x%.0f; %.0fx the indexed one)\n",
                naiveSampleMs * scale, scale, naiveSampleMs * scale / fastMs);
    std::printf("  sample reports identical: %s\n", fastSampleReport == naiveSampleReport ? "yes" : "NO");
    return fastSampleReport == naiveSampleReport ? 0 : 1;
}
