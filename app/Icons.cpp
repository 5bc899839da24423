#include "Icons.h"

#include <QString>

#include <initializer_list>

namespace {

// Files are read when a size is first drawn, not here: nothing is looked up
// in an icon theme or drawn while the window is built.
QIcon Shipped(const char* Name, std::initializer_list<int> Sizes) {
  QIcon icon;
  for (const int s : Sizes)
    icon.addFile(QStringLiteral(":/icons/%1-%2.png").arg(QLatin1String(Name)).arg(s), QSize(s, s));
  return icon;
}

QIcon ToolBar(const char* Name) {
  return Shipped(Name, {16, 22, 24, 32, 48});
}

}  // namespace

namespace Icons {

QIcon Print() {
  return ToolBar("print");
}

QIcon Clear() {
  return ToolBar("clear");
}

QIcon FontColor() {
  return ToolBar("font-color");
}

QIcon About() {
  return ToolBar("about");
}

QIcon Application() {
  // A scroll-saw blade cutting a letter K out of a board.
  return Shipped("application", {16, 22, 24, 32, 48, 64, 128});
}

}  // namespace Icons
