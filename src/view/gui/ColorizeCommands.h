#pragma once

#include "app/gui/CommandsBase.h"
#include "view/SqlHighlighter.h"

namespace view {

// The "Подсветка" menu: its four check items switch the highlighting rules. A click only
// inverts the check mark; the new setting applies from the next colouring.
class ColorizeCommands : public app::CommandsBase
{
    Q_OBJECT

public:
    explicit ColorizeCommands(app::MainWindow &window);
};

// The rules switched on in the window's "Подсветка" menu, with the text of the last search.
HighlightOptions HighlightOptionsOf(const app::MainWindow &window);

// Colours the window's working box RichEdit1 by the window's current highlight settings.
void Colorize(app::MainWindow &window);

} // namespace view
