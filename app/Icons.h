// Glyphs of the tool-bar buttons and the application icon: the desktop's
// icon theme where it has them, drawn here otherwise.
#pragma once

#include <QIcon>

namespace Icons {
QIcon Print();
QIcon Clear();
QIcon FontColor();
QIcon About();
QIcon Application();
}  // namespace Icons
