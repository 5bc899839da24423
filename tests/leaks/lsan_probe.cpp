// A deliberate leak inside a Qt slot or timer of ours must still be
// reported by LeakSanitizer with the project's suppressions in force: they
// may hide the libraries' own caches, never our code under Qt's frames.
//   lsan_probe slot|timer
// Exits 77 (skipped) when not built with AddressSanitizer.
#include <QCoreApplication>
#include <QObject>
#include <QTimer>
#include <QTimerEvent>

#include <cstdio>
#include <cstring>
#include <string>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>

namespace {

// Not inlined, so the report names them.
[[gnu::noinline]] void KerflineLeakInSlot() {
  auto* lost = new char[4096];
  std::memset(lost, 1, 4096);
}

[[gnu::noinline]] void KerflineLeakInTimer() {
  auto* lost = new char[4096];
  std::memset(lost, 2, 4096);
}

class TTicker : public QObject {
 protected:
  void timerEvent(QTimerEvent* Event) override {
    killTimer(Event->timerId());
    KerflineLeakInTimer();
    QCoreApplication::quit();
  }
};

// Overwrites the stack the leaking calls used, so no stale copy of the lost
// pointer keeps it reachable.
[[gnu::noinline]] void ClobberStack() {
  volatile char junk[64 * 1024];
  for (size_t i = 0; i < sizeof junk; ++i) junk[i] = 0;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const std::string kind = argc > 1 ? argv[1] : "slot";
  TTicker ticker;
  if (kind == "timer") {
    ticker.startTimer(0);
  } else {
    QTimer::singleShot(0, &app, [] {
      KerflineLeakInSlot();
      QCoreApplication::quit();
    });
  }
  app.exec();
  ClobberStack();
  // Reports and returns non-zero when something leaked.
  return __lsan_do_recoverable_leak_check() ? 1 : 0;
}

#else

int main() {
  std::puts("not a sanitizer build: nothing to check");
  return 77;
}

#endif
