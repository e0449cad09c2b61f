#include "app/gui/CommandRunner.h"

#include "app/gui/Dialogs.h"

#include <QString>

#include <stdexcept>

namespace app {

void ShowCommandError(QWidget *parent, std::exception_ptr error)
{
    QString message;
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        message = QString::fromUtf8(e.what());
    } catch (...) {
        message = QStringLiteral("Unknown error");
    }
    Dialogs::error(parent, message);
}

} // namespace app
