#pragma once

class QPushButton;
class QString;
class QWidget;

namespace app {

// The width a push button needs to show its whole caption (and icon) with the style's margins.
// Unlike its size hint it has no minimum width, so that buttons designed narrower than a style's
// minimum keep their design where the caption fits.
int CaptionWidth(const QPushButton *button);

// The width a window needs for the window manager to show its whole title: the title as the
// platform shows it (followed by " — " and the application's display name), in a bold font as most
// title bars draw it, and room for the window's icon and buttons.
int TitleWidth(const QWidget *window, const QString &title);
int TitleWidth(const QWidget *window);

} // namespace app
