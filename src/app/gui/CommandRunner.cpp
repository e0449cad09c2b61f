#include "app/gui/CommandRunner.h"

#include "app/SettingsError.h"
#include "app/gui/Dialogs.h"
#include "db/DatabaseError.h"

#include <stdexcept>

namespace app {

QString ExceptionMessage(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const db::DatabaseError &e) {
        return e.message();
    } catch (const SettingsError &e) {
        return e.message();
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("Unknown error");
    }
}

void ShowCommandError(QWidget *parent, std::exception_ptr error)
{
    Dialogs::error(parent, ExceptionMessage(error));
}

} // namespace app
