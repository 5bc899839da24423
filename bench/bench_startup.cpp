// Start-up from outside: the program launched until the X server maps its
// main window, beside a minimal Qt main window (menu bar and text editor)
// launched the same way, as interleaved pairs. Then each one's resident
// memory once it has settled after the window showed.
//
//   kerfline_bench_startup [--runs N] [--settle MS] [--program PATH] [--baseline PATH]
//
// --program launches another build of the program in ours' place. --baseline
// launches another build (an older one) in each round as well, so before and
// after are measured under the same load: each round launches the three in
// turn, who goes first rotating.
//
// Uses $DISPLAY, or starts an Xvfb of its own when there is none.
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "BenchSupport.h"

namespace {

using Clock = std::chrono::steady_clock;

struct TLaunch {
  double Seconds = -1;  // to the main window mapped; -1: it never was
  long RssKB = -1;      // after settling
};

// A started Xvfb when the caller has no display: on the first display number
// that no server holds, once its socket answers.
pid_t StartXvfb() {
  for (int n = 90; n < 140; ++n) {
    const std::string lock = "/tmp/.X" + std::to_string(n) + "-lock";
    const std::string socket = "/tmp/.X11-unix/X" + std::to_string(n);
    if (access(lock.c_str(), F_OK) == 0 || access(socket.c_str(), F_OK) == 0) continue;
    const std::string display = ":" + std::to_string(n);
    const pid_t pid = fork();
    if (pid == 0) {
      // -noreset: else the server resets when the probe below disconnects,
      // and the watcher's connection made meanwhile fails.
      execlp("Xvfb", "Xvfb", display.c_str(), "-nolisten", "tcp", "-noreset", "-screen", "0",
             "1280x1024x24", static_cast<char*>(nullptr));
      _exit(127);
    }
    for (int i = 0; i < 100; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      if (xcb_connection_t* c = xcb_connect(display.c_str(), nullptr)) {
        const bool up = !xcb_connection_has_error(c);
        xcb_disconnect(c);
        if (up) {
          setenv("DISPLAY", display.c_str(), 1);
          return pid;
        }
      }
      if (waitpid(pid, nullptr, WNOHANG) == pid) break;  // it gave up on this number
    }
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
  }
  return -1;
}

long RssKB(pid_t Pid) {
  std::ifstream status("/proc/" + std::to_string(Pid) + "/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
  return -1;
}

class TWatcher {
 public:
  TWatcher() {
    FConn = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(FConn)) return;
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(FConn)).data;
    FRoot = screen->root;
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(FConn, FRoot, XCB_CW_EVENT_MASK, &mask);
    const char name[] = "_NET_WM_PID";
    xcb_intern_atom_reply_t* atom =
        xcb_intern_atom_reply(FConn, xcb_intern_atom(FConn, 0, sizeof name - 1, name), nullptr);
    if (atom) FPidAtom = atom->atom;
    free(atom);
    xcb_flush(FConn);
    FOk = FPidAtom != XCB_NONE;
  }
  ~TWatcher() { xcb_disconnect(FConn); }
  bool Ok() const { return FOk; }

  // Launches Program and waits until a window of its process is mapped.
  TLaunch Launch(const std::string& Program, int SettleMs) {
    Drain();
    TLaunch r;
    const auto t0 = Clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
      setenv("QT_QPA_PLATFORM", "xcb", 1);
      execl(Program.c_str(), Program.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    const auto deadline = t0 + std::chrono::seconds(20);
    while (Clock::now() < deadline && r.Seconds < 0) {
      xcb_generic_event_t* e = xcb_poll_for_event(FConn);
      if (!e) {
        pollfd p{xcb_get_file_descriptor(FConn), POLLIN, 0};
        poll(&p, 1, 50);
        continue;
      }
      if ((e->response_type & 0x7f) == XCB_MAP_NOTIFY) {
        const auto* map = reinterpret_cast<xcb_map_notify_event_t*>(e);
        const auto at = Clock::now();
        if (PidOf(map->window) == pid) r.Seconds = std::chrono::duration<double>(at - t0).count();
      }
      free(e);
    }
    if (r.Seconds >= 0) {
      std::this_thread::sleep_for(std::chrono::milliseconds(SettleMs));
      r.RssKB = RssKB(pid);
    }
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    return r;
  }

 private:
  void Drain() {
    while (xcb_generic_event_t* e = xcb_poll_for_event(FConn)) free(e);
  }
  pid_t PidOf(xcb_window_t Window) {
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        FConn, xcb_get_property(FConn, 0, Window, FPidAtom, XCB_ATOM_CARDINAL, 0, 1), nullptr);
    pid_t pid = -1;
    if (reply && xcb_get_property_value_length(reply) == 4)
      pid = static_cast<pid_t>(*static_cast<uint32_t*>(xcb_get_property_value(reply)));
    free(reply);
    return pid;
  }

  xcb_connection_t* FConn = nullptr;
  xcb_window_t FRoot = 0;
  xcb_atom_t FPidAtom = XCB_NONE;
  bool FOk = false;
};

double Median(std::vector<double> V) {
  std::sort(V.begin(), V.end());
  const size_t n = V.size();
  return n == 0 ? 0 : n % 2 ? V[n / 2] : (V[n / 2 - 1] + V[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 15, settle = 700;
  std::string program = KERFLINE_PROGRAM, baseline;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--runs" && i + 1 < argc) {
      runs = std::max(3, std::atoi(argv[++i]));
    } else if (a == "--settle" && i + 1 < argc) {
      settle = std::max(0, std::atoi(argv[++i]));
    } else if (a == "--program" && i + 1 < argc) {
      program = argv[++i];
    } else if (a == "--baseline" && i + 1 < argc) {
      baseline = argv[++i];
    } else {
      std::fprintf(stderr,
                   "usage: %s [--runs N] [--settle MS] [--program PATH] [--baseline PATH]\n",
                   argv[0]);
      return 2;
    }
  }
  const std::string runtime = "/tmp/kerfline-bench-" + std::to_string(getuid());
  mkdir(runtime.c_str(), 0700);
  setenv("XDG_RUNTIME_DIR", runtime.c_str(), 0);
  pid_t xvfb = -1;
  if (!std::getenv("DISPLAY") || !*std::getenv("DISPLAY")) {
    xvfb = StartXvfb();
    if (xvfb < 0) {
      std::fprintf(stderr, "no display, and Xvfb did not start\n");
      return 1;
    }
  }
  int rc = 0;
  {
    TWatcher watcher;
    if (!watcher.Ok()) {
      std::fprintf(stderr, "cannot watch the X server at %s\n", std::getenv("DISPLAY"));
      rc = 1;
    } else {
      // One launch each first, so all start from a warm file cache.
      watcher.Launch(program, 0);
      watcher.Launch(MINIMAL_PROGRAM, 0);
      if (!baseline.empty()) watcher.Launch(baseline, 0);
      // Who is launched in a round: ours, the minimal window, the baseline.
      std::vector<std::string> who{program, MINIMAL_PROGRAM};
      if (!baseline.empty()) who.push_back(baseline);
      const size_t n = who.size();
      std::vector<std::vector<double>> seconds(n), rss(n);
      std::vector<double> ratios, baseRatios;
      for (int i = 0; i < runs && rc == 0; ++i) {
        std::vector<TLaunch> got(n);
        // Who goes first rotates from round to round.
        for (size_t k = 0; k < n; ++k) {
          const size_t j = (k + static_cast<size_t>(i)) % n;
          got[j] = watcher.Launch(who[j], settle);
        }
        for (size_t j = 0; j < n; ++j)
          if (got[j].Seconds < 0) {
            std::fprintf(stderr, "a window was never mapped (run %d, %s)\n", i + 1, who[j].c_str());
            rc = 1;
          }
        if (rc != 0) break;
        for (size_t j = 0; j < n; ++j) {
          seconds[j].push_back(got[j].Seconds);
          rss[j].push_back(static_cast<double>(got[j].RssKB) / 1024);
        }
        ratios.push_back(got[0].Seconds / got[1].Seconds);
        if (n > 2) baseRatios.push_back(got[2].Seconds / got[1].Seconds);
      }
      if (rc == 0) {
        auto range = [](const std::vector<double>& V, double Scale) {
          const auto [lo, hi] = std::minmax_element(V.begin(), V.end());
          return std::make_pair(*lo * Scale, *hi * Scale);
        };
        auto line = [&](const char* Name, const std::vector<double>& V) {
          const auto [lo, hi] = range(V, 1e3);
          std::printf("  %-8s median %6.1f ms  (%.1f to %.1f)\n", Name, Median(V) * 1e3, lo, hi);
        };
        std::printf("launch to main window mapped, %d interleaved %s:\n", runs,
                    n > 2 ? "rounds" : "pairs");
        line("ours", seconds[0]);
        line("minimal", seconds[1]);
        if (n > 2) line("baseline", seconds[2]);
        const auto [rLo, rHi] = range(ratios, 1);
        std::printf("  median of paired ratios %.2f (%.2f to %.2f)   (goal <= 1.25)\n",
                    Median(ratios), rLo, rHi);
        if (n > 2) {
          const auto [bLo, bHi] = range(baseRatios, 1);
          std::printf("  baseline's, to the same minimal launches: %.2f (%.2f to %.2f)\n",
                      Median(baseRatios), bLo, bHi);
        }
        std::printf("resident memory %d ms after the window showed:\n", settle);
        std::printf("  ours %.1f MB, minimal %.1f MB: ratio %.2f   (goal <= 1.15)\n",
                    Median(rss[0]), Median(rss[1]), Median(rss[0]) / Median(rss[1]));
        if (n > 2)
          std::printf("  baseline %.1f MB: ratio %.2f\n", Median(rss[2]),
                      Median(rss[2]) / Median(rss[1]));
        TableRow("start-up to a mapped window, beside a minimal Qt window", Median(ratios), rLo, rHi, 1.25);
        std::vector<double> memory;
        for (size_t i = 0; i < rss[0].size() && i < rss[1].size(); ++i) memory.push_back(rss[0][i] / rss[1][i]);
        const auto [mLo, mHi] = range(memory, 1);
        TableRow("resident memory, beside a minimal Qt window", Median(rss[0]) / Median(rss[1]), mLo, mHi,
                 1.15);
      }
    }
  }
  if (xvfb > 0) {
    kill(xvfb, SIGTERM);
    waitpid(xvfb, nullptr, 0);
  }
  return rc;
}
