#pragma once

class QPushButton;

namespace app {

// The width a push button needs to show its whole caption (and icon) with the style's margins.
// Unlike its size hint it has no minimum width, so that buttons designed narrower than a style's
// minimum keep their design where the caption fits.
int CaptionWidth(const QPushButton *button);

} // namespace app
