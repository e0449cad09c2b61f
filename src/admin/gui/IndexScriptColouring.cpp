#include "admin/gui/IndexScriptColouring.h"

#include "admin/IndexScriptKeywords.h"
#include "view/gui/Colorize.h"

#include <QTextDocument>

namespace admin {

void ColourIndexScript(QTextDocument &document, const QString &)
{
    view::ApplyHighlightRuns(&document, IndexScriptKeywordRuns(document.toPlainText()));
}

} // namespace admin
