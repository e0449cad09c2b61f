#include "app/gui/CommandsBase.h"

namespace app {

CommandsBase::CommandsBase(MainWindow &window) : QObject(&window), m_window(window)
{
}

} // namespace app
