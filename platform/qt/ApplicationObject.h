// The application object.
#pragma once

#include <QApplication>

class TApplication : public QApplication {
  Q_OBJECT
 public:
  TApplication(int& argc, char** argv);
  // An exception that escapes an event handler is shown to the user instead
  // of ending the program.
  bool notify(QObject* Receiver, QEvent* Event) override;
};
