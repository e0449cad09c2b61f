#pragma once

#include <QPixmap>

namespace installer {

// The decorative 540 x 64 picture at the top of the installer's window, painted in code.
QPixmap TopBanner();

} // namespace installer
