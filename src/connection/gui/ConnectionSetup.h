#pragma once

#include <QString>

namespace app {
class MainWindow;
}

namespace connection {

class LoginDialog;

// A login through the dialog, or the opening of a saved server profile.
enum class SetUpVariant { Login, Profile };

// Sets the main window up for the server it has just connected to: captions and status lines, the
// upper creation date, the database list (ComboBox1 and the N5 submenu), the linked MySQL
// servers and the server's version. A failing database or linked-server query is shown and ends
// the set-up at that step; a failing version query leaves the version out.
void SetUpConnection(app::MainWindow &window, LoginDialog &dialog, SetUpVariant variant);

// The linked MySQL server that the server lists leave out: a setting of the installation.
QString ExcludedLinkedServer();

} // namespace connection
