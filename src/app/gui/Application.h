#pragma once

#include <QApplication>

namespace app {

// The application object. Its event dispatch is the general error display: an exception that
// leaves an event handler is shown in an error box and the program goes on.
class Application : public QApplication
{
    Q_OBJECT

public:
    Application(int &argc, char **argv);

    bool notify(QObject *receiver, QEvent *event) override;
};

// Builds the application object and runs the program until its main window closes.
int runApplication(int argc, char *argv[]);

} // namespace app
