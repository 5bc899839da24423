/*
 * Puts messages in front of the user, runs pending events, and reaches the clipboard and the web
 * browser through Qt. Errors take one of two paths: a direct call blocks in Show until the box
 * closes, while a queued one waits in PendingMessages until a timer runs FlushErrors from the
 * event loop. That queue, the text on screen and the flags guarding both are plain file-level
 * variables without locking. Opening an address starts a separate process whose early failure is
 * reported later through a callback.
 */
#include "Application.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <memory>
#include <cstdio>
#include <vector>

#include "QtBridge.h"

namespace Application {

std::function<void(const std::string&, const std::string&, const std::string&)> MessageBoxHook;

namespace {
std::string& TitleText() {
  static std::string title;
  return title;
}
}  // namespace

std::string Title() {
  // An empty title means unset, so SetTitle("") brings back Qt's application name.
  if (!TitleText().empty()) return TitleText();
  return FromQString(QGuiApplication::applicationName());
}

void SetTitle(const std::string& Value) {
  TitleText() = Value;
}

namespace {
// How deep the program is inside ProcessMessages (e.g. between printed pages).
int ProcessingDepth = 0;
}  // namespace

void ProcessMessages() {
  // The destructor lowers the count even if event handling throws, and a count rather than a flag
  // keeps nested calls correct.
  struct TDepth {
    TDepth() { ++ProcessingDepth; }
    ~TDepth() { --ProcessingDepth; }
  } depth;
  QCoreApplication::processEvents();
}

namespace {
void Show(QMessageBox::Icon Icon, const char* Kind, const std::string& Title,
          const std::string& Text) {
  if (MessageBoxHook) {
    MessageBoxHook(Kind, Title, Text);
    return;
  }
  // The cast gives null both with no application object and with one that has no widget support; a
  // QMessageBox needs a QApplication, so the text goes to stderr.
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
    std::fprintf(stderr, "%s: %s\n", Title.c_str(), Text.c_str());
    return;
  }
  QMessageBox box(Icon, ToQString(Title), ToQString(Text), QMessageBox::Ok,
                  QApplication::activeWindow());
  box.exec();
}
}  // namespace

namespace {
std::vector<std::string> PendingMessages;
std::string ShownMessage;
bool BoxShown = false;
bool FlushScheduled = false;

void FlushErrors();

void ScheduleFlush(int Ms) {
  if (FlushScheduled) return;
  FlushScheduled = true;
  QTimer::singleShot(Ms, QCoreApplication::instance(), [] {
    // Cleared before flushing, because FlushErrors may need to schedule again; with the flag still
    // set, its 50 ms retry would be dropped.
    FlushScheduled = false;
    FlushErrors();
  });
}

void FlushErrors() {
  if (BoxShown) return;  // the box on screen shows the rest when it closes
  if (ProcessingDepth > 0) {
    ScheduleFlush(50);  // not inside event processing between printed pages
    return;
  }
  // Show runs a nested event loop, so messages can arrive while a box is open; rechecking the
  // queue shows them in turn, one box at a time.
  while (!PendingMessages.empty()) {
    ShownMessage = PendingMessages.front();
    PendingMessages.erase(PendingMessages.begin());
    BoxShown = true;
    struct TShown {
      ~TShown() {
        BoxShown = false;
        ShownMessage.clear();
      }
    } shown;
    Show(QMessageBox::Critical, "error", Title(), ShownMessage);
  }
}
}  // namespace

void QueueException(const std::exception& E) {
  QueueErrorBox(E.what());
}

void QueueErrorBox(const std::string& Text) {
  const std::string& message = Text;
  // The message on screen has already left the queue, so it needs its own check: with "A" showing
  // and "B" waiting, another "A" or "B" is dropped.
  if (BoxShown && message == ShownMessage) return;
  if (std::find(PendingMessages.begin(), PendingMessages.end(), message) != PendingMessages.end())
    return;
  PendingMessages.push_back(message);
  if (!QCoreApplication::instance()) {
    FlushErrors();  // no event loop to wait for
    return;
  }
  ScheduleFlush(0);
}

int PendingErrors() {
  return static_cast<int>(PendingMessages.size());
}

void ShowException(const std::exception& E) {
  Show(QMessageBox::Critical, "error", Title(), E.what());
}

void ShowInformation(const std::string& Title, const std::string& Text) {
  Show(QMessageBox::Information, "information", Title, Text);
}

void ShowErrorBox(const std::string& Title, const std::string& Text) {
  Show(QMessageBox::Critical, "error", Title, Text);
}

}  // namespace Application

namespace Clipboard {
void SetAsText(const std::string& Text) {
  QGuiApplication::clipboard()->setText(ToQString(Text));
}
std::string AsText() {
  return FromQString(QGuiApplication::clipboard()->text());
}
}  // namespace Clipboard

namespace Shell {
std::function<bool(const std::string&)> UrlOpener;

bool OpenURL(const std::string& Url, std::function<void()> Failed) {
  if (UrlOpener) return UrlOpener(Url);
  const QString opener = QStandardPaths::findExecutable("xdg-open");
  if (opener.isEmpty()) return QDesktopServices::openUrl(QUrl(ToQString(Url)));
  // Run the desktop's opener ourselves to learn whether it found a browser.
  // It may stay while the browser runs, so it is neither waited for nor
  // ended with the program; only a quick failure counts as one.
  auto* process = new QProcess;
  process->setProgram(opener);
  process->setArguments({ToQString(Url)});
  process->setStandardOutputFile(QProcess::nullDevice());
  process->setStandardErrorFile(QProcess::nullDevice());
  // Shared with the handler, which outlives this function.
  auto started = std::make_shared<QElapsedTimer>();
  QObject::connect(
      process, &QProcess::finished, process,
      [process, started, Failed](int Code, QProcess::ExitStatus Status) {
        constexpr qint64 quickMs = 15000;
        // Exit code 3 after 2 seconds calls Failed; the same code after 20 seconds is ignored.
        if ((Status != QProcess::NormalExit || Code != 0) && started->elapsed() < quickMs && Failed)
          Application::Guard(Failed);
        process->deleteLater();
      });
  started->start();
  process->start();
  if (!process->waitForStarted(5000)) {
    // A process that never started emits no finished signal, so the handler would not delete it.
    delete process;
    return false;
  }
  return true;
}
}  // namespace Shell
