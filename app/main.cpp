// Start-up: the application, its title, the shipped pattern fonts, the main window, then the
// two name pickers (hidden), then the event loop until the main window closes. With
// arguments for the command line, the pattern goes to a file instead, with no window.
#include <memory>

#include "ApplicationObject.h"
#include "CommandLine.h"
#include "Startup.h"
#include "Unit1.h"
#include "Unit2.h"
#include "Unit3.h"

int main(int argc, char* argv[]) {
  const bool commandLine = WantsCommandLine(argc, argv);
  // A script's run needs no display.
  if (commandLine && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  TApplication app(argc, argv);
  SetUpApplication();
  if (commandLine) return RunCommandLine(app.arguments());

  auto form1 = std::make_unique<TForm1>();
  auto form2 = std::make_unique<TForm2>();
  auto form3 = std::make_unique<TForm3>();
  form1->show();
  return app.exec();
}
