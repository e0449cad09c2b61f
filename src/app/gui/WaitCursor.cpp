#include "app/gui/WaitCursor.h"

#include <QCursor>
#include <QGuiApplication>

namespace app {

WaitCursor::WaitCursor()
{
    QGuiApplication::setOverrideCursor(QCursor(Qt::BusyCursor));
}

WaitCursor::~WaitCursor()
{
    QGuiApplication::restoreOverrideCursor();
}

} // namespace app
