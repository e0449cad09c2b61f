#pragma once

#include <QString>

namespace search {

// A fixed label of a search batch as a T-SQL string literal in the interface language: the
// label's leading and trailing blanks are set aside, the rest is translated as one text, the
// blanks are put back (so " дней " keeps the spaces around the number it follows) and the
// result is quoted with every single quote doubled. The literal is Unicode (N'…') so that labels
// keep their letters whatever the code page of the searched database.
QString SqlLabel(const QString &label);

// The label translated as SqlLabel does it, not yet quoted (for a query written in another
// dialect, such as a linked server's).
QString TranslatedLabel(const QString &label);

} // namespace search
