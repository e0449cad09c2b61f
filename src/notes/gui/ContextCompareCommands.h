#pragma once

#include "app/gui/CommandsBase.h"

namespace notes {

// Context comparison: save the text of the content pane, bring another text into the pane and
// compare the two line by line; the report replaces the pane's text, highlighted.
class ContextCompareCommands : public app::CommandsBase
{
    Q_OBJECT

public:
    explicit ContextCompareCommands(app::MainWindow &window);

    void N56Click(); // save the pane's text for comparison
    void N57Click(); // compare the pane's text with the saved one
};

} // namespace notes
