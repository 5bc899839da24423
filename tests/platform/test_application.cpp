// The application object's last resort: an exception that escapes a handler
// outside the guards is caught in notify and shown after the event, once.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QEvent>
#include <QObject>

#include "Application.h"
#include "ApplicationObject.h"
#include "SysBase.h"

namespace {

class TThrowingReceiver : public QObject {
 public:
  int Events = 0;
  bool event(QEvent* Event) override {
    if (Event->type() != QEvent::User) return QObject::event(Event);
    ++Events;
    throw Exception("escaped the handler");
  }
};

TEST(ApplicationObject, NotifyCatchesAndShowsTheMessageAfterTheEvent) {
  std::vector<std::string> shown;
  bool delivering = false;
  Application::MessageBoxHook = [&](const std::string&, const std::string&,
                                    const std::string& Text) {
    EXPECT_FALSE(delivering);  // not inside the event being delivered
    shown.push_back(Text);
  };
  TThrowingReceiver receiver;
  QEvent event(QEvent::User);
  delivering = true;
  QCoreApplication::sendEvent(&receiver, &event);
  QCoreApplication::sendEvent(&receiver, &event);
  delivering = false;
  QElapsedTimer t;
  t.start();
  do QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  while (Application::PendingErrors() > 0 && t.elapsed() < 1000);
  EXPECT_EQ(receiver.Events, 2);
  EXPECT_EQ(shown, (std::vector<std::string>{"escaped the handler"}));
  Application::MessageBoxHook = nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  TApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
