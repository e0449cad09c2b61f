#include "app/gui/Application.h"

#include <QApplication>
#include <QMainWindow>

namespace app {

int runApplication(int argc, char *argv[])
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Morvex"));
    QMainWindow window;
    window.setObjectName(QStringLiteral("Form2"));
    window.setMinimumSize(1020, 420);
    window.show();
    return QApplication::exec();
}

} // namespace app
