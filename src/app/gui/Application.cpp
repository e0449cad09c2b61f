#include "app/gui/Application.h"

#include "app/gui/CommandRunner.h"
#include "app/gui/MainWindow.h"

namespace app {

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
    Application application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Morvex"));
    QApplication::setApplicationDisplayName(QStringLiteral("Database searching system"));
    MainWindow window;
    window.show();
    return QApplication::exec();
}

} // namespace app
