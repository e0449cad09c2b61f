#include "admin/gui/IndexScriptColouring.h"

#include "admin/IndexScriptKeywords.h"
#include "view/gui/BlockColouring.h"

#include <QTextDocument>

namespace admin {

void ColourIndexScript(QTextDocument &document, const QString &)
{
    // A keyword never spans lines, so colouring line by line finds what the whole text holds.
    view::BlockColouring::attach(document, IndexScriptKeywordRuns);
}

} // namespace admin
