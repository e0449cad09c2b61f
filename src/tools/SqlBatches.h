#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace tools {

// One batch of an SQL script: the lines between two separator lines, sent `repeat` times.
struct SqlBatch
{
    QStringList lines;
    int repeat = 1;
    int number = 1; // 1-based, among the batches sent
};

// Splits a script at its batch separators as the command-line clients do: a line that holds only
// "GO" (any case, blanks around it), optionally followed by a repeat count and a "--" comment.
// Such a line counts only outside comments ("--", nested "/* */") and outside '...', "..." and
// [...] (a "GO" line inside a multi-line string is data). The separators themselves are never
// sent; batches of blank lines between two separators are dropped.
//
// A text without a separator comes back as one batch with its lines unchanged, also when it is
// blank. Lines are split at CR LF, CR, LF and the editor's paragraph and line separators
// (U+2029, U+2028).
QList<SqlBatch> SplitSqlBatches(const QString &text);

// The lines of a text split as SplitSqlBatches splits them.
QStringList SqlTextLines(const QString &text);

} // namespace tools
