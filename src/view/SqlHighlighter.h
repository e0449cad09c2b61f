#pragma once

#include "view/HighlightRuns.h"

#include <QString>
#include <QStringList>
#include <QStringView>

namespace view {

// The rules of the "Подсветка" menu; each switch turns one rule on or off.
struct HighlightOptions
{
    bool reservedWords = true; // N41
    bool comments = true;      // N42
    bool strings = true;       // N43
    bool searchTerm = true;    // N44
    QString highlightText;     // the last search text without its percent signs
    // Texts of the interface that information texts are made of ("Data pages used:", "of every"):
    // where one of them stands as whole words, its words are labels rather than SQL and take no
    // reserved-word colour (see InformationLabels).
    QStringList labels;
};

// Colours SQL text for the content pane. The rules run one after another over the whole text and a
// later rule paints over an earlier one on the same characters:
//   1. reserved words (whole words, any letter case), coloured by their index in ReservedWords;
//      texts longer than ReservedWords::longTextLimit colour only the long-text set; words inside
//      an occurrence of one of the labels are left black;
//   2. string constants: each quote is paired with the next one, and both with what lies between
//      turn red; an unpaired quote colours nothing;
//   3. block comments: "/*" up to the next "*/" searched from two characters after the opening,
//      green; the next search starts on the closing slash, so "*/*" opens a new comment;
//   4. line comments: "--" up to and including the next line break, green; a "--" with no line
//      break after it (the last line) stays uncoloured;
//   5. the search term, any letter case and inside words too, red and bold.
// The rules know nothing of each other: a quote inside a comment still pairs with the next quote,
// and a "--" inside a string turns the rest of its line green. That is the pane's long-standing
// look, which users read their procedures by; it is kept as it is.
//
// A word is a maximal run of letters, digits and underscores. Each rule is one linear pass.
class SqlHighlighter
{
public:
    explicit SqlHighlighter(HighlightOptions options = {});

    // Runs in ascending order, none empty, adjacent runs differing in look. The text has its line
    // breaks as '\n' (QTextDocument::toPlainText()).
    HighlightRuns runs(QStringView text) const;

    // The text length the long-text limit is measured in: a line break counts two characters
    // (carriage return and line feed), as the text of a Windows edit control does.
    static qsizetype measuredLength(QStringView text);
    static bool isWordCharacter(QChar c);

private:
    HighlightOptions m_options;
};

} // namespace view
