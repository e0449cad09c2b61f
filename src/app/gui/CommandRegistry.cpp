#include "app/gui/CommandRegistry.h"

#include "about/gui/AboutCommands.h"
#include "admin/gui/IndexCommands.h"
#include "admin/gui/ServerReports.h"
#include "admin/gui/UserCreationCommands.h"
#include "app/gui/MainWindow.h"
#include "connection/gui/ServerCommands.h"
#include "notes/gui/ContextCompareCommands.h"
#include "notes/gui/DescriptionCommands.h"
#include "notes/gui/TableCompareCommands.h"
#include "processes/gui/DrillDownCommands.h"
#include "processes/gui/ProcessCommands.h"
#include "processes/gui/WaitStatsCommands.h"
#include "search/gui/DiskSearchCommands.h"
#include "search/gui/FindAllCommands.h"
#include "search/gui/LinkedSearchCommands.h"
#include "search/gui/SearchCommands.h"
#include "search/gui/TableContentCommands.h"
#include "toolbars/gui/ToolbarCommands.h"
#include "toolbars/gui/UserToolCommands.h"
#include "tools/gui/MailCommands.h"
#include "tools/gui/QueryCommands.h"
#include "tools/gui/TableScriptCommands.h"
#include "tools/gui/WorkbookExportCommands.h"
#include "view/gui/ColorizeCommands.h"
#include "view/gui/FindCommands.h"
#include "view/gui/ObjectDetailsCommands.h"
#include "view/gui/ViewCommands.h"

namespace app {

void CreateRegisteredCommands(MainWindow &window)
{
    // One line per subsystem: new <subsystem>::<Name>Commands(window);
    new connection::ServerCommands(window);
    new toolbars::ToolbarCommands(window);
    new search::SearchCommands(window);
    new search::TableContentCommands(window);
    new search::DiskSearchCommands(window);
    new search::FindAllCommands(window);
    new search::LinkedSearchCommands(window);
    new view::ViewCommands(window);
    new view::ColorizeCommands(window);
    new view::FindCommands(window);
    new view::ObjectDetailsCommands(window);
    new notes::ContextCompareCommands(window);
    new notes::TableCompareCommands(window);
    new notes::DescriptionCommands(window);
    new processes::ProcessCommands(window);
    new processes::WaitStatsCommands(window);
    new processes::DrillDownCommands(window);
    new about::AboutCommands(window);
    new tools::QueryCommands(window);
    new tools::TableScriptCommands(window);
    new tools::WorkbookExportCommands(window);
    new tools::MailCommands(window);
    new admin::IndexCommands(window);
    new admin::ServerReports(window);
    new admin::UserCreationCommands(window);
    new toolbars::UserToolCommands(window);
}

} // namespace app
