#include "ApplicationObject.h"

#include <stdexcept>

#include "Application.h"
#include "ControlPeers.h"

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {
  InstallControlPeers();
}

bool TApplication::notify(QObject* Receiver, QEvent* Event) {
  try {
    return QApplication::notify(Receiver, Event);
  } catch (const std::exception& e) {
    // Last resort for a handler outside the guards: the box opens later,
    // never inside the event being delivered.
    Application::QueueException(e);
  } catch (...) {
    Application::QueueException(std::runtime_error("Unknown error"));
  }
  return false;
}
