#pragma once

#include "app/gui/CommandsBase.h"

class QAction;

namespace connection {

class LoginDialog;

// The "Сервер" menu: change server (N8, ToolButton3, Button3), save the connection as a profile
// (N80, ToolButton14), the saved profiles, and exit (N28).
class ServerCommands : public app::CommandsBase
{
    Q_OBJECT

public:
    explicit ServerCommands(app::MainWindow &window);

    void ChangeServer();
    void N28Click();
    void N80Click();
    // Writes the profile and adds its menu item; used by N80Click after the name is asked.
    void SaveServerProfile(const QString &name);
    void AddProfileItems();
    void Morvex1Click(QAction *item);

private:
    LoginDialog *loginDialog() const;
    QAction *addProfileItem(const QString &name);
};

} // namespace connection
