#include "ApplicationObject.h"

#include <stdexcept>

#include "Application.h"

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool TApplication::notify(QObject* Receiver, QEvent* Event) {
  try {
    return QApplication::notify(Receiver, Event);
  } catch (const std::exception& e) {
    Application::ShowException(e);
  } catch (...) {
    Application::ShowException(std::runtime_error("Unknown error"));
  }
  return false;
}
