#pragma once

#include <QString>
#include <QStringList>

namespace notes {

// The texts of the comparison report, already translated.
struct ContextComparisonTexts
{
    QString missingFromSaved;   // heading over the current text's lines the saved text lacks
    QString missingFromCurrent; // heading over the saved text's lines the current text lacks
    QString identical;          // the whole report when neither side lacks anything
};

// Compares two texts line by line as sets: a line of one text counts as present in the other
// when it occurs anywhere in the other text (case-sensitive, also inside a longer line). Order,
// repetitions and alignment play no part. An empty line never counts as present.
class ContextComparison
{
public:
    // The report: the current text's missing lines under the first heading, then an empty line
    // and the saved text's missing lines under the second. A side whose missing lines are all
    // blank gives no section; when neither gives one, the report is the "identical" text. Lines
    // are separated by '\n'.
    static QString compare(const QString &current, const QString &saved, const ContextComparisonTexts &texts);

    // The lines of `lines` that do not occur in `other`, in their order. One pass over `other`
    // (Aho–Corasick over the lines not found as whole lines), not a search per line.
    static QStringList missingLines(const QStringList &lines, const QString &other);

    // The lines of a text as an edit control lists them: a final line break ends the last line
    // rather than starting an empty one, and an empty text has no lines.
    static QStringList linesOf(const QString &text);
};

} // namespace notes
