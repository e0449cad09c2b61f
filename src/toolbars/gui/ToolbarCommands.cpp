#include "toolbars/gui/ToolbarCommands.h"

#include "app/AppPaths.h"
#include "app/gui/Dialogs.h"
#include "toolbars/gui/ToolbarSetupForm.h"

#include <memory>

namespace toolbars {

ToolbarCommands::ToolbarCommands(app::MainWindow &window) : CommandsBase(window)
{
    connectAction(QStringLiteral("N90"), [this] { N90Click(); });
}

void ToolbarCommands::N90Click()
{
    const std::unique_ptr<ToolbarSetupForm> form(CreateToolbarSetup(&window(), app::AppPaths::settingsFilePath(),
                                                                     window().toolBar1(), window().toolBar2(),
                                                                     window().images()));
    app::Dialogs::exec(form.get());
}

} // namespace toolbars
