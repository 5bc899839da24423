// Glyphs of the tool-bar buttons and the application icon, shipped with the
// program as pictures at the sizes a desktop asks for.
#pragma once

#include <QIcon>

namespace Icons {
QIcon Print();
QIcon Clear();
QIcon FontColor();
QIcon About();
QIcon Application();
}  // namespace Icons
