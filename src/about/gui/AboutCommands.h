#pragma once

#include "app/gui/CommandsBase.h"

namespace about {

// The "Помощь" menu: the About window (N72) and the user manual (N27, ToolButton4 and the hidden
// button Button4).
class AboutCommands : public app::CommandsBase
{
    Q_OBJECT

public:
    explicit AboutCommands(app::MainWindow &window);

    void N72Click();
    void N27Click();
};

} // namespace about
