// The pickers' 600 names packed into one PDF, as the command line and the
// Names List window write it, beside plain Qt drawing the same 600 runs of
// text at the same size into a QPdfWriter on Letter landscape pages:
//   kerfline_bench_names [--reps N] [--size PT] [--mallopt]
// Ours checks each name against the face, lays the names out in rows half an
// inch apart, places the sheets in the preview and runs the print run
// through the PDF printer into a file renamed when complete. Each run is a
// child process of its own (a fresh program, so the peak memory is that
// run's), warmed with a few names first; ours and Qt's alternate, who goes
// first changing each pair. Medians of the paired ratios, with the spread.
// With --mallopt ours (which keeps large blocks in the heap while its print
// run lasts) is paired with ours left to the C library's defaults, to see
// what that tuning buys.
#include <QApplication>
#include <QDir>
#include <QFont>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "Application.h"
#include "ApplicationObject.h"
#include "BenchSupport.h"
#include "NameLists.h"
#include "PatternFonts.h"
#include "Startup.h"
#include "PatternPages.h"
#include "Printers.h"

namespace {

using Clock = std::chrono::steady_clock;

std::vector<std::string> PickerNames() {
  std::vector<std::string> all = MaleNames();
  all.insert(all.end(), FemaleNames().begin(), FemaleNames().end());
  return all;
}

double Ours(const std::vector<std::string>& Names, double Size, const std::string& File) {
  Pattern::TJobSpec spec;
  spec.Pattern.Face = "Kerfline";
  spec.Pattern.Size = Size;
  spec.Mode = Pattern::nmPacked;
  spec.List.emplace();
  for (size_t i = 0; i < Names.size(); ++i)
    spec.List->Names.push_back({Names[i], static_cast<int>(i + 1)});
  const Pattern::TSheetFrame frame = Pattern::TJobPages().Frame();
  const auto t = Clock::now();
  const Pattern::TPatternJob job(spec, frame);
  Pattern::WriteSheetsPdf(job, File);
  return Seconds(t);
}

double PlainQt(const std::vector<std::string>& Names, double Size, const std::string& File) {
  const auto t = Clock::now();
  QPdfWriter pdf(QString::fromStdString(File));
  pdf.setResolution(1200);
  pdf.setPageLayout(QPageLayout(QPageSize(QPageSize::Letter), QPageLayout::Landscape,
                                QMarginsF(20, 25.4, 20, 25.4), QPageLayout::Millimeter));
  QPainter p(&pdf);
  QFont font("Kerfline");
  font.setPointSizeF(Size);
  p.setFont(font);
  const QFontMetricsF metrics(font, &pdf);
  const double gap = 600;  // half an inch at 1200 dpi
  const QRect page = p.viewport();
  double x = 0, y = 0;
  for (const std::string& n : Names) {
    const QString text = QString::fromStdString(n);
    const double w = metrics.horizontalAdvance(text);
    if (x > 0 && x + w > page.width()) x = 0, y += metrics.height() + gap;
    if (y + metrics.height() > page.height()) {
      pdf.newPage();
      x = 0, y = 0;
    }
    p.drawText(QPointF(x, y + metrics.ascent()), text);
    x += w + gap;
  }
  p.end();
  return Seconds(t);
}

enum TSide { sdOurs, sdPlainQt, sdOursBare };

struct TRun {
  double Seconds = 0;
  long PeakMB = 0;
};

// One run in a child process of its own: a warm-up of a few names, then
// the 600 timed.
TRun InChild(TSide Side, double Size, int argc, char** argv) {
  int fds[2];
  if (pipe(fds) != 0) std::exit(1);
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    if (Side == sdOursBare) TPrintRunMemory::Enabled = false;
    TApplication app(argc, argv);
    // Both as the program starts.
    SetUpApplication();
    Application::MessageBoxHook = [](const std::string&, const std::string&,
                                     const std::string& Text) {
      std::fprintf(stderr, "%s\n", Text.c_str());
    };
    QTemporaryDir dir;
    const std::string file = QDir(dir.path()).filePath("names.pdf").toStdString();
    const std::vector<std::string> names = PickerNames();
    const std::vector<std::string> warm(names.begin(), names.begin() + 20);
    TRun r;
    if (Side != sdPlainQt) {
      Ours(warm, Size, file);
      r.Seconds = Ours(names, Size, file);
    } else {
      PlainQt(warm, Size, file);
      r.Seconds = PlainQt(names, Size, file);
    }
    r.PeakMB = PeakMB();
    if (write(fds[1], &r, sizeof r) != static_cast<ssize_t>(sizeof r)) _exit(1);
    _exit(0);
  }
  close(fds[1]);
  TRun r;
  const ssize_t got = read(fds[0], &r, sizeof r);
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (got != static_cast<ssize_t>(sizeof r) || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "a run failed\n");
    std::exit(1);
  }
  return r;
}

double Median(std::vector<double> V) {
  std::sort(V.begin(), V.end());
  return V.empty() ? 0 : V[V.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  // The PDF printer only: no print server is asked for queues.
  setenv("CUPS_SERVER", "/nonexistent/cups.sock", 0);
  int reps = 7;
  double size = 75;
  bool heap = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--reps" && i + 1 < argc)
      reps = std::max(1, std::atoi(argv[++i]));
    else if (a == "--size" && i + 1 < argc)
      size = std::atof(argv[++i]);
    else if (a == "--mallopt")
      heap = true;
    else {
      std::fprintf(stderr, "unknown argument %s\n", a.c_str());
      return 1;
    }
  }
  std::vector<double> ours, qt, ratios;
  long oursPeak = 0, qtPeak = 0;
  for (int r = 0; r < reps; ++r) {
    TRun o, q;
    const TSide other = heap ? sdOursBare : sdPlainQt;
    if (r % 2 == 0) {
      o = InChild(sdOurs, size, argc, argv);
      q = InChild(other, size, argc, argv);
    } else {
      q = InChild(other, size, argc, argv);
      o = InChild(sdOurs, size, argc, argv);
    }
    ours.push_back(o.Seconds);
    qt.push_back(q.Seconds);
    ratios.push_back(o.Seconds / q.Seconds);
    oursPeak = std::max(oursPeak, o.PeakMB);
    qtPeak = std::max(qtPeak, q.PeakMB);
  }
  auto lo = [](const std::vector<double>& V) { return *std::min_element(V.begin(), V.end()); };
  auto hi = [](const std::vector<double>& V) { return *std::max_element(V.begin(), V.end()); };
  std::printf("PDF of the %zu picker names packed, Kerfline at %g pt, %d interleaved pairs:\n",
              PickerNames().size(), size, reps);
  if (heap) {
    std::printf("  ours, blocks kept while printing       median %8.1f ms  (%.1f .. %.1f)  peak %ld MB\n",
                Median(ours) * 1e3, lo(ours) * 1e3, hi(ours) * 1e3, oursPeak);
    std::printf("  ours, the C library's defaults         median %8.1f ms  (%.1f .. %.1f)  peak %ld MB\n",
                Median(qt) * 1e3, lo(qt) * 1e3, hi(qt) * 1e3, qtPeak);
    std::printf("  median of paired ratios %.2f (%.2f .. %.2f)\n", Median(ratios),
                lo(ratios), hi(ratios));
    return 0;
  }
  std::printf(
      "  ours (check, pack, sheets, print run)  median %8.1f ms  (%.1f .. %.1f)  peak %ld MB\n",
      Median(ours) * 1e3, lo(ours) * 1e3, hi(ours) * 1e3, oursPeak);
  std::printf(
      "  Qt's QPdfWriter (600 runs of text)     median %8.1f ms  (%.1f .. %.1f)  peak %ld MB\n",
      Median(qt) * 1e3, lo(qt) * 1e3, hi(qt) * 1e3, qtPeak);
  std::printf("  median of paired ratios %.2f (%.2f .. %.2f)   (goal <= 2)\n", Median(ratios),
              lo(ratios), hi(ratios));
  TableRow("600 names packed to PDF, beside QPdfWriter", Median(ratios), lo(ratios), hi(ratios), 2.0);
  return 0;
}
