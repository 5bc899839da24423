#include "Startup.h"

#include <QApplication>

#include <malloc.h>

#include "Application.h"
#include "Branding.h"
#include "Icons.h"
#include "PatternFonts.h"

void SetUpApplication() {
  // Qt's PDF writer takes a buffer of megabytes for every page it closes;
  // left to its defaults the C library maps and unmaps it each time, which
  // costs more than drawing a page of names. Kept in the heap instead.
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  mallopt(M_TRIM_THRESHOLD, 64 << 20);
  QApplication::setApplicationName("kerfline");
  QApplication::setApplicationVersion(Branding::Version);
  // Lets a desktop match the windows to the menu entry and its icon (Wayland's app id).
  QApplication::setDesktopFileName("example.kerfline.PatternPrinter");
  QApplication::setWindowIcon(Icons::Application());
  // The title goes to message boxes only. Set as Qt's display name it would
  // be appended to every window's caption on X11.
  Application::SetTitle(Branding::ProgramName);
  RegisterPatternFonts();
}
