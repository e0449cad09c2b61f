#pragma once

#include <QRect>
#include <QSize>

namespace app {

// Where a window opens on a screen and how small it may become.
struct WindowPlacement
{
    QRect geometry;
    QSize minimumSize;
};

// The designed size, cut to the available area of the screen where that is smaller, centred in
// it. The designed minimum size is cut the same way: a small screen, or a large one with a high
// scale factor (1920 pixels at factor 2 leave 960), must still show the whole window.
WindowPlacement PlaceWindow(const QSize &designSize, const QSize &designMinimum, const QRect &available);

} // namespace app
