#pragma once

#include "app/gui/CommandsBase.h"

namespace view {

// Commands of the result viewing: the text/table toggle (N39, N38, ToolButton17), copying the
// selected object's name (N1) and opening the pane's text in the external SQL editor
// (MSSQLServerStudio1, MSSQLServerStudion1, ToolButton29).
class ViewCommands : public app::CommandsBase
{
    Q_OBJECT

public:
    explicit ViewCommands(app::MainWindow &window);

    void N39Click();
    void N38Click();
    void ToolButton17Click();
    void N1Click();
};

} // namespace view
