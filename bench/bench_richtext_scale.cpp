// How paginating long rich text grows: 1, 4 and 10 MB of RTF in four shapes
// measured into pages at 600 dpi by the rich-edit holder, beside Qt's own
// paged layout of the same document. Each case runs in a child process of
// its own, so its peak memory is its own, and under a time limit.
//
//   kerfline_bench_richtext [--sizes 1,4,10] [--shape 0|1|2|3] [--qt600] [--no-qt] [--limit SECONDS]
//
// Qt's paged layout is timed at the screen resolution (its page the same
// inches); --qt600 adds it at 600 dpi as well.
#include <QApplication>
#include <QImage>
#include <QAbstractTextDocumentLayout>
#include <QTextCursor>
#include <QTextDocument>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "BenchSupport.h"
#include "LongRtf.h"
#include "RecordingDevice.h"
#include "RichEdit.h"

namespace {

enum class TKind { Holder, Qt, Qt600 };

// Crosses the pipe from child to parent as raw bytes, so it must hold plain values only, no
// strings or pointers. A default one, with Done false, stands for a case that gave no result.
struct TResult {
  double LoadS = 0, LayoutS = 0;
  long Pages = 0;
  long PeakMB = 0;
  bool Done = false;
};

// Letter at 600 dpi with one-inch margins: 6.5 by 9 inches of text.
constexpr int Dpi = 600;
constexpr double TextW = 6.5, TextH = 9.0;

// Runs one case from generated text to filled result. It makes its own QApplication, so InChild
// calls it only in a freshly forked process. Both kinds load through the holder, so LoadS is
// measured the same way for each.
TResult RunCase(TRtfShape Shape, size_t Bytes, TKind Kind) {
  int argc = 1;
  char name[] = "bench";
  char* argv[] = {name, nullptr};
  QApplication app(argc, argv);
  TResult r;
  const std::string rtf = LongRtf(Shape, Bytes);
  TRichEdit holder;
  auto t = std::chrono::steady_clock::now();
  size_t pos = 0;
  // Hands out the text in pieces of at most Count bytes: 10 bytes with Count 4 go as 4, 4, 2, then
  // 0, which marks the end.
  holder.StreamIn(SF_RTF, [&](uint8_t* Buffer, int32_t Count, int32_t& Done) {
    Done = static_cast<int32_t>(std::min(rtf.size() - pos, static_cast<size_t>(Count)));
    std::memcpy(Buffer, rtf.data() + pos, static_cast<size_t>(Done));
    pos += static_cast<size_t>(Done);
    return 0;
  });
  r.LoadS = Seconds(t);
  if (Kind == TKind::Holder) {
    TRecordingDevice target(TDeviceCaps::ForSurface(5100, 6600, Dpi));
    // In twips, 1440 to the inch: left and top 1440, right 1440 + 9360 = 10800, bottom 1440 +
    // 12960 = 14400.
    const TRect rc{1440, 1440, 1440 + static_cast<int>(TextW * 1440),
                   1440 + static_cast<int>(TextH * 1440)};
    const int length = holder.GetTextLength();
    t = std::chrono::steady_clock::now();
    // Each call returns where the next page starts. With length 5000 and returns of 2100, 4200 and
    // 5000, three pages are counted. The end <= start test stops the loop when a page takes no
    // text.
    for (int start = 0;;) {
      TFormatRange range{&target, &target, rc, rc, {start, -1}};
      const int end = holder.FormatRange(false, &range);
      ++r.Pages;
      if (end <= start || end >= length) break;
      start = end;
    }
    holder.FormatRange(false, nullptr);
    r.LayoutS = Seconds(t);
  } else {
    // Copying, clearing the holder and changing the hinting all happen before the clock restarts,
    // so LayoutS leaves them out.
    std::unique_ptr<QTextDocument> doc(holder.document()->clone());
    holder.clear();
    {  // as the holder lays out for a printer: fonts unhinted
      QTextCursor all(doc.get());
      all.select(QTextCursor::Document);
      QTextCharFormat unhinted;
      unhinted.setFontHintingPreference(QFont::PreferNoHinting);
      all.mergeCharFormat(unhinted);
    }
    // Serves only to carry a resolution: 600 / 0.0254 rounds to 23622 dots per metre.
    QImage resolution(1, 1, QImage::Format_RGB32);
    resolution.setDotsPerMeterX(static_cast<int>(std::lround(Dpi / 0.0254)));
    resolution.setDotsPerMeterY(static_cast<int>(std::lround(Dpi / 0.0254)));
    t = std::chrono::steady_clock::now();
    doc->setDocumentMargin(0);
    const double dpi = Kind == TKind::Qt600 ? Dpi : 96;
    if (Kind == TKind::Qt600) doc->documentLayout()->setPaintDevice(&resolution);
    // The margin is zero, so the page is the text area alone: 624 by 864 at 96 dpi, 3900 by 5400
    // at 600.
    doc->setPageSize(QSizeF(TextW * dpi, TextH * dpi));
    // Asking for the count makes Qt finish laying out the whole document, so it must stay inside
    // the timed span.
    r.Pages = doc->pageCount();
    r.LayoutS = Seconds(t);
  }
  r.PeakMB = PeakMB();
  r.Done = true;
  return r;
}

// Forks, runs the case and reads its result back. A child that dies early writes nothing, so the
// read comes up short and a default result is returned.
TResult InChild(TRtfShape Shape, size_t Bytes, TKind Kind, unsigned Limit) {
  int fds[2];
  if (pipe(fds) != 0) return {};
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    // SIGALRM ends the child after Limit seconds, counting text generation and loading as well as
    // layout. Zero sets no limit.
    alarm(Limit);
    const TResult r = RunCase(Shape, Bytes, Kind);
    if (write(fds[1], &r, sizeof r) != static_cast<ssize_t>(sizeof r)) _exit(2);
    // Skips the exit handlers and the flush of stdio buffers copied from the parent, which could
    // print the table's text twice.
    _exit(0);
  }
  // Without this the parent would hold a write end itself, and the read would never see end of
  // file after a child's death.
  close(fds[1]);
  TResult r;
  if (read(fds[0], &r, sizeof r) != static_cast<ssize_t>(sizeof r)) r = {};
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  return r;
}

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  std::vector<size_t> sizes{1, 4, 10};
  bool qt600 = false, qt = true;
  int onlyShape = -1;
  unsigned limit = 600;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--shape" && i + 1 < argc) {
      onlyShape = std::atoi(argv[++i]);
    } else if (a == "--no-qt") {
      qt = false;
    } else if (a == "--qt600") {
      qt600 = true;
    } else if (a == "--limit" && i + 1 < argc) {
      limit = static_cast<unsigned>(std::atoi(argv[++i]));
    } else if (a == "--sizes" && i + 1 < argc) {
      sizes.clear();
      // For "1,4,10" strtoul stops at each comma and the scan resumes one past it, giving 1, 4 and
      // 10.
      for (const char* s = argv[++i]; *s;) {
        char* end = nullptr;
        sizes.push_back(std::strtoul(s, &end, 10));
        s = *end ? end + 1 : end;
      }
    }
  }
  std::printf("%-20s %5s | %8s %8s %7s %8s | %8s %7s %8s %6s", "shape", "MB", "load s",
              "layout s", "pages", "peak MB", "Qt s", "pages", "peak MB", "ratio");
  if (qt600) std::printf(" | %9s %7s", "Qt600 s", "pages");
  std::printf("\n");
  for (TRtfShape shape :
       {TRtfShape::OneParagraph, TRtfShape::ShortParagraphs, TRtfShape::OneCharacterRuns,
        TRtfShape::OneWord}) {
    if (onlyShape >= 0 && static_cast<int>(shape) != onlyShape) continue;
    for (size_t mb : sizes) {
      const size_t bytes = mb << 20;
      const TResult ours = InChild(shape, bytes, TKind::Holder, limit);
      const TResult qtr = qt ? InChild(shape, bytes, TKind::Qt, limit) : TResult{};
      // One printf calls this twice, so the buffers rotate to keep the second text from
      // overwriting the first. A result that is not Done prints as "timeout", including the Qt
      // column under --no-qt.
      auto secs = [](const TResult& r) {
        static char buf[4][32];
        static int k = 0;
        char* b = buf[k++ % 4];
        if (r.Done)
          std::snprintf(b, 32, "%.2f", r.LayoutS);
        else
          std::snprintf(b, 32, "timeout");
        return b;
      };
      // The ratio is ours over Qt's, and 0.00 when either side has no finished time to compare.
      std::printf("%-20s %5zu | %8.2f %8s %7ld %8ld | %8s %7ld %8ld %6.2f", ShapeName(shape), mb,
                  ours.LoadS, secs(ours), ours.Pages, ours.PeakMB, secs(qtr), qtr.Pages, qtr.PeakMB,
                  ours.Done && qtr.Done && qtr.LayoutS > 0 ? ours.LayoutS / qtr.LayoutS : 0.0);
      if (qt600) {
        const TResult q6 = InChild(shape, bytes, TKind::Qt600, limit);
        std::printf(" | %9s %7ld", secs(q6), q6.Pages);
      }
      std::printf("\n");
      std::fflush(stdout);
    }
  }
  return 0;
}
