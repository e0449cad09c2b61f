#pragma once

#include <QIcon>
#include <QString>

namespace toolbars {

// Makes an icon theme with the contexts' icons current where the desktop's has none of them: Qt
// names no theme (the offscreen platform) or hicolor (a window manager without a desktop
// environment). The XDG icon folders then join the search path and "Adwaita" is used, or else the
// first installed theme that has the icons. A theme that has them is left alone. Cheap after the
// first call for a theme; every loader below calls it.
void PrepareIconTheme();

// Icon `index` of a library (an icon context, see IconContexts) drawn from the current theme;
// an empty icon for an unknown library, an index outside the context's names or a name the theme
// lacks.
QIcon ExtractSystemIcon(const QString &library, int index);
// The icon of a system icon reference; an empty icon when the reference is invalid.
QIcon LoadSystemIcon(const QString &spec);

// The icon a user tool's icon text names: a system icon reference, or an image file read with
// QImageReader. Blank text, a missing, unreadable or broken file give an empty icon, never an
// error (a QIcon made from a path would not be empty even then).
QIcon LoadToolIcon(const QString &iconText);

} // namespace toolbars
