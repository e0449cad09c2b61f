#include "app/gui/CommandRunner.h"

#include "app/SettingsError.h"
#include "app/Translation.h"
#include "app/gui/Dialogs.h"
#include "app/gui/MainWindow.h"
#include "app/gui/QueryErrorMessage.h"
#include "db/DatabaseError.h"
#include "db/ServerRunner.h"

#include <stdexcept>

namespace app {

namespace {

// One literal, unbroken: it is the key of its translation.
// clang-format off
const QString kConnectionDropped = QStringLiteral(
    "Сервер не ответил на прерывание, соединение разорвано. Следующая команда подключится заново: временные таблицы и открытая транзакция потеряны");
// clang-format on

} // namespace

QString ExceptionMessage(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const db::DatabaseError &e) {
        return ErrorText(e, ErrorStage::Command);
    } catch (const SettingsError &e) {
        return e.message();
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("Unknown error");
    }
}

QString CancelledStatusText()
{
    return Translate(QStringLiteral("Прервано пользователем"));
}

void ShowCommandError(QWidget *parent, std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const db::RunnerBusyError &) {
        // The step that runs goes on; the refused command leaves no trace.
        return;
    } catch (const db::ConnectionDroppedError &) {
        if (auto *window = parent ? qobject_cast<MainWindow *>(parent->window()) : nullptr)
            window->setStatusText(0, Translate(kConnectionDropped));
        return;
    } catch (const db::CancelledError &) {
        if (auto *window = parent ? qobject_cast<MainWindow *>(parent->window()) : nullptr)
            window->setStatusText(0, CancelledStatusText());
        return;
    } catch (...) {
    }
    Dialogs::error(parent, ExceptionMessage(error));
}

} // namespace app
