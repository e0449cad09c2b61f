#pragma once

#include "app/gui/CommandsBase.h"

namespace toolbars {

// "Настройка" > "Панель инструментов" (N90): the toolbar layout dialog.
class ToolbarCommands : public app::CommandsBase
{
    Q_OBJECT

public:
    explicit ToolbarCommands(app::MainWindow &window);

    void N90Click();
};

} // namespace toolbars
