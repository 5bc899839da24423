#include "Startup.h"

#include <QApplication>

#include "Application.h"
#include "Branding.h"
#include "Icons.h"
#include "PatternFonts.h"

void SetUpApplication() {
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
