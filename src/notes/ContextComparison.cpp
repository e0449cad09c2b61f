#include "notes/ContextComparison.h"

#include "notes/MultiPatternMatcher.h"

#include <QHash>
#include <QSet>

namespace notes {

namespace {

// Blank in the sense of trimming: nothing but spaces and control characters.
bool isBlank(const QStringList &lines)
{
    for (const QString &line : lines) {
        for (QChar c : line) {
            if (c.unicode() > u' ')
                return false;
        }
    }
    return true;
}

} // namespace

QStringList ContextComparison::linesOf(const QString &text)
{
    if (text.isEmpty())
        return {};
    QStringList lines = text.split(u'\n');
    if (text.endsWith(u'\n'))
        lines.removeLast();
    return lines;
}

QStringList ContextComparison::missingLines(const QStringList &lines, const QString &other)
{
    // Most lines of two versions of a text are whole lines of the other; only the rest need the
    // substring search.
    QSet<QStringView> otherLines;
    for (QStringView line : QStringView(other).tokenize(u'\n'))
        otherLines.insert(line);

    QHash<QStringView, int> patternIndex;
    QList<QStringView> patterns;
    for (const QString &line : lines) {
        if (line.isEmpty() || otherLines.contains(line) || patternIndex.contains(line))
            continue;
        patternIndex.insert(line, int(patterns.size()));
        patterns.append(line);
    }
    std::vector<bool> found;
    if (!patterns.isEmpty())
        found = MultiPatternMatcher(patterns).occurrences(other);

    QStringList missing;
    for (const QString &line : lines) {
        if (line.isEmpty()) {
            missing.append(line);
            continue;
        }
        const auto it = patternIndex.constFind(line);
        if (it != patternIndex.cend() && !found[size_t(*it)])
            missing.append(line);
    }
    return missing;
}

QString ContextComparison::compare(const QString &current, const QString &saved,
                                   const ContextComparisonTexts &texts)
{
    QString report = texts.missingFromSaved + QStringLiteral(" \n\n");
    const QStringList currentMissing = missingLines(linesOf(current), saved);
    if (isBlank(currentMissing)) {
        report.clear();
    } else {
        for (const QString &line : currentMissing)
            report += line + u'\n';
    }

    const QStringList savedMissing = missingLines(linesOf(saved), current);
    if (!isBlank(savedMissing)) {
        report += u'\n' + texts.missingFromCurrent + QStringLiteral(" \n\n");
        for (const QString &line : savedMissing)
            report += line + u'\n';
    }

    if (report.isEmpty())
        report = texts.identical;
    return report;
}

} // namespace notes
