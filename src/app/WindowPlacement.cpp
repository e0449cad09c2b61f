#include "app/WindowPlacement.h"

namespace app {

WindowPlacement PlaceWindow(const QSize &designSize, const QSize &designMinimum, const QRect &available)
{
    WindowPlacement placement;
    if (available.isEmpty()) {
        placement.geometry = QRect(QPoint(0, 0), designSize);
        placement.minimumSize = designMinimum;
        return placement;
    }
    const QSize size = designSize.boundedTo(available.size());
    placement.minimumSize = designMinimum.boundedTo(available.size());
    placement.geometry = QRect(QPoint(0, 0), size);
    placement.geometry.moveCenter(available.center());
    return placement;
}

} // namespace app
