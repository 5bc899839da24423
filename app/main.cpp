// Start-up: the application, its title, the shipped pattern fonts, the main window, then the
// two name pickers (hidden), then the event loop until the main window closes.
#include <memory>

#include "ApplicationObject.h"
#include "Startup.h"
#include "Unit1.h"
#include "Unit2.h"
#include "Unit3.h"

int main(int argc, char* argv[]) {
  TApplication app(argc, argv);
  SetUpApplication();

  auto form1 = std::make_unique<TForm1>();
  auto form2 = std::make_unique<TForm2>();
  auto form3 = std::make_unique<TForm3>();
  form1->show();
  return app.exec();
}
