// The Qt side of the control model: one widget per control that only turns
// Qt's events into the control's calls (paint, mouse, drag, resize, posted
// messages), each inside the error boundary.
#pragma once

#include <QCursor>
#include <QEvent>
#include <QWidget>

#include "WinControls.h"

// Makes every control created from now on get a Qt peer. The application
// object and the tests' main call it once a QApplication exists.
void InstallControlPeers();

// The widget that shows the control; nullptr while it has none.
QWidget* PeerWidget(const TControl* Control);
// The widget inside which the control's children lie (its client area).
QWidget* ClientWidget(const TControl* Control);
// Shows a parentless windowed control inside a widget of the application
// (making its peer first); returns the control's widget for the caller's
// layouts.
QWidget* EmbedControl(TWinControl* Control, QWidget* Parent);

// The cursor for a number of the screen's cursor table: the program's drawn
// cursors by their resource names, Qt's arrow for the rest.
QCursor CursorOf(TCursor Index);

// A posted message as a Qt event; its type is the message number.
class TMessageEvent : public QEvent {
 public:
  explicit TMessageEvent(const TMessage& Message)
      : QEvent(static_cast<QEvent::Type>(Message.Msg)), FMessage(Message) {}
  TMessage& Message() { return FMessage; }

 private:
  TMessage FMessage;
};
