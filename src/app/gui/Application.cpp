#include "app/gui/Application.h"

#include "app/gui/CommandRunner.h"
#include "app/gui/MainWindow.h"
#include "connection/gui/LoginDialog.h"
#include "db/DatabaseError.h"
#include "db/FreeTdsConfiguration.h"

#include <QProxyStyle>

namespace app {

namespace {

// Separators of the toolbars are 8 pixels wide.
class ApplicationStyle : public QProxyStyle
{
public:
    int pixelMetric(PixelMetric metric, const QStyleOption *option, const QWidget *widget) const override
    {
        if (metric == PM_ToolBarSeparatorExtent)
            return 8;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
};

} // namespace

Application::Application(int &argc, char **argv) : QApplication(argc, argv)
{
}

bool Application::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        ShowCommandError(activeWindow(), std::current_exception());
        return false;
    }
}

int runApplication(int argc, char *argv[])
{
    try {
        db::FreeTdsConfiguration::prepare();
    } catch (const db::ConnectionError &) {
        // Every login then fails with this reason: none may set the environment later.
    }
    Application application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Morvex"));
    QApplication::setApplicationDisplayName(QStringLiteral("Database searching system"));
    QApplication::setStyle(new ApplicationStyle);

    // The program ends when the main window closes, or, while there is none (the saved login could
    // not be read), when the login dialog closes.
    QApplication::setQuitOnLastWindowClosed(false);
    connection::LoginDialog login;
    QObject::connect(&login, &connection::LoginDialog::mainWindowCreated, &application, [&application](MainWindow *w) {
        QObject::connect(w, &MainWindow::closed, &application, &QApplication::quit);
    });
    QObject::connect(&login, &QDialog::finished, &application, [&login, &application] {
        if (!login.mainWindow())
            application.quit();
    });
    // Showing the login dialog creates the main window and logs in.
    login.show();
    return QApplication::exec();
}

} // namespace app
