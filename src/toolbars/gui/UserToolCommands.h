#pragma once

#include "app/gui/CommandsBase.h"
#include "toolbars/UserToolSettings.h"

#include <QHash>
#include <QList>
#include <QPointer>

#include <memory>

namespace db {
class Query;
}

namespace toolbars {

// A loaded user tool: its definition, its button on ToolBar2 and its item in "Мои инструменты".
struct TUserToolInfo : TUserToolItem
{
    QPointer<QAction> Button;   // the toolbar action; its button carries the ID as object name
    QPointer<QAction> MenuItem; // a separate action: hiding the button keeps the menu item
};

// The user's own tools (USERBTN_n of the settings file): a button on the second toolbar and an
// item in "Мои инструменты" each, running the SQL of a file, either showing its result in the
// table view or, after a confirmation, as a command. The menu's first item opens the editor.
class UserToolCommands : public app::CommandsBase
{
    Q_OBJECT

public:
    explicit UserToolCommands(app::MainWindow &window);
    ~UserToolCommands() override;

    void LoadUserTools();
    void ReloadUserTools();
    void ClearUserTools();
    void RunUserTool(const TUserToolInfo &tool);
    // "Настроить...": the editor, then the tools reloaded whether it saved or not.
    void OpenUserToolbarEditor();

    const QList<std::shared_ptr<TUserToolInfo>> &userTools() const { return FUserTools; }

private:
    void CreateUserToolButton(TUserToolInfo &tool);
    // Index of the tool's icon in the shared image list, or -1.
    int LoadUserToolIcon(const QString &iconText);
    void runOnTrigger(QAction *action, const std::shared_ptr<TUserToolInfo> &tool);

    QList<std::shared_ptr<TUserToolInfo>> FUserTools;
    QHash<QString, int> m_iconImages; // icon source → its index in the shared image list, or -1
    std::unique_ptr<db::Query> m_query;
};

} // namespace toolbars
