// Start-up: the application, its title, the shipped pattern fonts, the main window, then the
// event loop until the main window closes. With arguments for the command line, the pattern
// goes to a file instead, with no window.
#include <memory>

#include "ApplicationObject.h"
#include "CommandLine.h"
#include "Startup.h"
#include "Unit1.h"

int main(int argc, char* argv[]) {
  const bool commandLine = WantsCommandLine(argc, argv);
  // A script's run needs no display.
  if (commandLine && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  // The command line's own options are not Qt's: Qt would take --style for
  // the widget style and drop it. It sees the program's name only.
  QStringList args;
  for (int i = 0; i < argc; ++i) args << QString::fromLocal8Bit(argv[i]);
  int qtArgc = commandLine ? 1 : argc;
  TApplication app(qtArgc, argv);
  SetUpApplication();
  if (commandLine) return RunCommandLine(args);

  // The name pickers are made when first asked for.
  auto form1 = std::make_unique<TForm1>();
  form1->show();
  return app.exec();
}
