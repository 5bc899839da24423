// The whole job, beside plain Qt doing the same visible work in the same run:
//
//  keystroke  one character typed into (or deleted from) the pattern editor
//             up to the repainted preview pane: change, RTF capture,
//             pagination, page pictures, paint. Qt: a QTextDocument edited
//             and painted scaled into a pane of the same size; and Qt with
//             an editor as well: a QTextEdit typed into, its document taken
//             onto the page (cloned, page size set) and painted. Twice: a
//             name that wraps in the engine, and a name on three sheets as
//             the program lays it out (outline, sheets, first sheet painted)
//             beside the same Qt work for the same name. And a third time in a
//             face that is not a pattern face: the pattern welded, railed
//             and bridged on every keystroke, on sheets, beside Qt's pane
//             showing the same name in the same face. In the first case,
//             and once more in that face on sheets (the check of the shape
//             laid out), the main window's cut check follows some keystrokes: there
//             each keystroke types the next letter of a varied sequence
//             before the closing mark (the name goes back to its first
//             letters and one other every few keys, untimed), so every check meets
//             letters it has not met there before, with the slabs of the
//             previous text kept as the window keeps them.
//  print      N pages of 12-pt text paginated and printed to the built-in PDF
//             printer (no dialog). Qt: QTextDocument::print to a PDF QPrinter.
//  paginate   N pages paginated into the preview. Qt: its own paged layout
//             of the same document (at the printer's 600 dpi, and at 96).
//
// Ours and Qt's alternate; each print or pagination case runs in a child
// process of its own, so its peak memory is its own. The machine is shared:
// the ratios are what counts, not the seconds.
//
//   kerfline_bench_wholejob [keystroke] [print] [paginate] [--reps N]
//                           [--keys N] [--pages 100,1000] [--limit SECONDS]
//                           [--ours-only] (for profiling: Qt's side left out)
//                           [--case K] (only the K-th keystroke case, for profiling)
#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QFile>
#include <QFontDatabase>
#include <QImage>
#include <QPainter>
#include <QPrinter>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QWidget>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "ControlPeers.h"
#include "PatternGeometry.h"
#include "PatternSheets.h"
#include "PatternSlabCheck.h"
#include "Printers.h"
#include "PvPreview.h"
#include "PvPrinter.h"
#include "PvRtfFuncs.h"
#include "PvRtfPreview.h"
#include "RichEdit.h"

namespace {

using Clock = std::chrono::steady_clock;

double Median(std::vector<double> V) {
  if (V.empty()) return 0;
  std::sort(V.begin(), V.end());
  const size_t n = V.size();
  return n % 2 ? V[n / 2] : (V[n / 2 - 1] + V[n / 2]) / 2;
}

// The value below which a share P of V lies (nearest rank).
double Quantile(std::vector<double> V, double P) {
  if (V.empty()) return 0;
  std::sort(V.begin(), V.end());
  return V[std::min(V.size() - 1, static_cast<size_t>(P * static_cast<double>(V.size())))];
}

// A median with the 10th and 90th percentiles around it.
struct TSpread {
  double Mid = 0, Lo = 0, Hi = 0;
};
TSpread SpreadOf(const std::vector<double>& V) { return {Median(V), Quantile(V, 0.1), Quantile(V, 0.9)}; }

// Pages in a PDF file as its page objects count them.
long PdfPages(const std::string& File) {
  std::ifstream in(File, std::ios::binary);
  const std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  long pages = 0;
  for (size_t at = data.find("/Type /Page"); at != std::string::npos;
       at = data.find("/Type /Page", at + 1))
    if (at + 11 >= data.size() || data[at + 11] != 's') ++pages;
  return pages;
}

struct TApp {
  int Argc = 1;
  char Name[8] = "bench";
  char* Argv[2] = {Name, nullptr};
  QApplication App{Argc, Argv};
  TApp() {
    QFontDatabase::addApplicationFont(KERFLINE_FONTS_DIR "/Kerfline.ttf");
    InstallControlPeers();
  }
};

// The built-in PDF printer, writing to File; the only printer installed.
void InstallPdfPrinter(const std::string& File) {
  std::vector<std::unique_ptr<TPrinterDriver>> drivers;
  auto pdf = std::make_unique<TPdfPrinterDriver>();
  pdf->OutputFile = File;
  drivers.push_back(std::move(pdf));
  Printer()->SetDrivers(std::move(drivers));
}

// ---- One keystroke -------------------------------------------------------------------

constexpr int PaneW = 256, PaneH = 200;
const char* PatternText = ".CHRISTOPHER/";
// A face other than the pattern faces, made cut-safe on every keystroke; none
// for the pattern face.
const char* OtherFace = nullptr;

// Plain Qt's pane: the document laid out on a landscape Letter page (the
// preview's margins) and painted at the preview's zoom on a paper sheet.
class TQtPane : public QWidget {
 public:
  TQtPane() {
    QFont f(OtherFace ? OtherFace : "Kerfline");
    f.setPointSize(200);
    Doc.setDefaultFont(f);
    QTextOption opt(Qt::AlignHCenter);
    opt.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    Doc.setDefaultTextOption(opt);
    Doc.setDocumentMargin(0);
    Doc.setPageSize(QSizeF(TextW * 96, TextH * 96));
    QTextCursor c(&Doc);
    QTextCharFormat cf;
    cf.setForeground(QColor(0, 0, 128));
    c.insertText(PatternText, cf);
    resize(PaneW, PaneH);
  }
  QTextDocument Doc;
  // What the pane draws: its own document, or one taken from an editor.
  QTextDocument* Shown = &Doc;
  std::unique_ptr<QTextDocument> Taken;
  // The editor's document copied and laid out on the page, as pagination
  // takes the pattern editor's content into a holder of its own.
  void TakeFrom(const QTextDocument* Source) {
    Taken.reset(Source->clone());
    Taken->setDocumentMargin(0);
    Taken->setPageSize(QSizeF(TextW * 96, TextH * 96));
    Shown = Taken.get();
  }
  static constexpr double TextW = 11 - 2, TextH = 8.5 - 2, Zoom = 0.2;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), QColor(192, 192, 192));
    const QRectF paper(20, 10, 11 * 96 * Zoom, 8.5 * 96 * Zoom);
    p.fillRect(paper.translated(3, 3), Qt::black);
    p.fillRect(paper, Qt::white);
    p.setPen(Qt::black);
    p.drawRect(paper);
    p.translate(paper.left() + 96 * Zoom, paper.top() + 96 * Zoom);
    p.setPen(QPen(Qt::gray, 1, Qt::DotLine));  // the margins, as the preview shows them
    p.drawRect(QRectF(0, 0, TextW * 96 * Zoom, TextH * 96 * Zoom));
    p.scale(Zoom, Zoom);
    Shown->drawContents(&p, QRectF(0, 0, TextW * 96, TextH * 96));  // the first page
  }
};

struct TKeystrokeResult {
  double Ours = 0, Qt = 0, PairRatio = 0;
  TSpread PairSpread, EditorSpread;  // the paired ratios to Qt's pane and to Qt with an editor
  // Qt with an editor too: typed into a QTextEdit, its document taken into
  // the page's document and painted.
  double QtEditor = 0, EditorRatio = 0;
  // With the cut check after each keystroke (shape, geometry, union, check).
  double Checked = 0, CheckedRatio = 0, CheckOnly = 0, CheckedToPane = 0;
  // Of the check: the shape made, and the check of the shape (the main
  // window has the shape already); the full check of the same shapes, and
  // the keystroke-to-check over the keystroke without it in pairs (10th and
  // 90th percentiles beside).
  double Shape = 0;
  TSpread Quick, Full, Pair, QuickShare;
  double OursPaginate = 0, OursRepaint = 0;
  double OursMin = 0, QtMin = 0;
  double Weld = 0;  // of the keystroke: the cut-safe pattern made (weld, rail, bridges)
  int Keys = 0, Pages = 0;
  bool Done = false;
};

TKeystrokeResult RunKeystrokes(int Keys, bool Sheets, bool Check) {
  TApp app;
  InstallPdfPrinter("/dev/null");
  TKeystrokeResult r;

  // The pattern editor as the main window sets it up.
  TRichEdit editor;
  editor.SetPlainText(true);
  editor.SetWantReturns(false);
  editor.SetWordWrap(false);
  editor.Font()->SetName(OtherFace ? OtherFace : "Kerfline");
  editor.Font()->SetSize(200);
  editor.Font()->SetColor(clNavy);
  editor.SetAlignment(taCenter);
  editor.SetText(PatternText);

  TPvPreview preview(nullptr);
  preview.SetColor(clSilver);
  preview.SetGutter(3);
  preview.SetPaperSize(Letter);
  preview.SetOrientation(pvLandscape);
  preview.SetZoom(20);
  preview.Margins()->SetVisible(true);
  preview.Margins()->SetShowPrinterMargins(true);
  preview.Shadow()->SetWidth(3);
  preview.SetBounds(0, 0, PaneW, PaneH);
  TPvRtfPreview rtf(nullptr);
  rtf.SetPreview(&preview);
  // The program's way with a name wider than the page: its outline on sheets.
  auto specOf = [&] {
    Pattern::TPatternSpec spec;
    spec.Text = editor.Text();
    spec.Face = editor.Font()->Name();
    spec.Size = editor.Font()->Size();
    spec.Color = editor.Font()->Color();
    spec.CutSafe.On = OtherFace != nullptr;
    return spec;
  };
  std::vector<double> weld;
  // On sheets the window checks the shape it laid out.
  std::shared_ptr<const Pattern::TPatternShape> laid;
  auto lay = [&] {
    if (!Sheets) return rtf.RichEditToPreview(&editor);
    const auto t = Clock::now();
    laid = std::make_shared<const Pattern::TPatternShape>(specOf());
    const Pattern::TPatternShape& shape = *laid;
    weld.push_back(Seconds(t));
    Pattern::PlaceSheets(preview, shape,
                         Pattern::PlanSheets(shape, Pattern::FrameOf(preview, rtf)));
  };

  // What the main window does after laying the pattern out: the pattern's
  // outline checked for the saw, the slabs of the text before kept. The full
  // check of the same shape beside, untimed in the keystroke, first or second
  // in turn.
  int marks = 0;
  const double bridge = Pattern::DefaultBridge;
  std::vector<double> shapeT, quickT, fullT;
  auto check = [&](bool FullFirst) {
    auto t = Clock::now();
    std::optional<Pattern::TPatternShape> made;
    if (!Sheets) made.emplace(specOf());
    const Pattern::TPatternShape& shape = Sheets ? *laid : *made;
    shapeT.push_back(Sheets ? 0.0 : Seconds(t));
    auto full = [&] {
      const auto f = Clock::now();
      marks += static_cast<int>(
          Pattern::CheckCut(shape, Pattern::BuildGeometry(shape, Pattern::CheckTolerance(bridge)),
                            bridge)
              .Marks.size());
      fullT.push_back(Seconds(f));
    };
    if (FullFirst) full();
    t = Clock::now();
    // As the main window checks.
    marks += static_cast<int>(Pattern::QuickCheckCut(shape, bridge).Marks.size());
    const double quick = Seconds(t);
    quickT.push_back(quick);
    if (!FullFirst) full();
    return shapeT.back() + quick;
  };
  // A keystroke not checked in the bench still is in the window: its slabs
  // are kept for the next.
  auto checkUntimed = [&] {
    marks += static_cast<int>(
        Pattern::QuickCheckCut(Sheets ? *laid : Pattern::TPatternShape(specOf()), bridge).Marks.size());
  };

  QWidget window;
  window.resize(PaneW * 3 + 20, PaneH);
  QWidget* pane = EmbedControl(&preview, &window);
  TQtPane qtPane;
  qtPane.setParent(&window);
  qtPane.move(PaneW + 10, 0);
  TQtPane qtEditorPane;
  qtEditorPane.setParent(&window);
  qtEditorPane.move(2 * PaneW + 20, 0);
  // Plain Qt's pattern editor, set up as ours (not shown either).
  QTextEdit qtEditor;
  qtEditor.setAcceptRichText(false);
  qtEditor.setLineWrapMode(QTextEdit::NoWrap);
  {
    QFont f(OtherFace ? OtherFace : "Kerfline");
    f.setPointSize(200);
    qtEditor.setFont(f);
    qtEditor.setTextColor(QColor(0, 0, 128));
    qtEditor.setAlignment(Qt::AlignHCenter);
    qtEditor.setPlainText(PatternText);
    QTextCursor all(qtEditor.document());
    all.select(QTextCursor::Document);
    QTextCharFormat navy;
    navy.setForeground(QColor(0, 0, 128));
    all.mergeCharFormat(navy);
    QTextBlockFormat centred;
    centred.setAlignment(Qt::AlignHCenter);
    all.mergeBlockFormat(centred);
  }
  qtEditorPane.TakeFrom(qtEditor.document());
  window.show();
  lay();
  QCoreApplication::processEvents();
  pane->repaint();
  qtPane.repaint();
  qtEditorPane.repaint();

  // A keystroke: the character before the closing mark typed, or taken away
  // again. With the check: the next of a varied sequence of letters typed
  // before the closing mark, and every Run letters the name taken back to
  // its first letters and one more, untimed.
  const int Run = 4;
  const std::string letters = [] {
    std::string s;
    unsigned x = 12345;
    for (int i = 0; i < 4096; ++i) {
      x = x * 1103515245u + 12345u;
      s += static_cast<char>('A' + (x >> 16) % 26);
    }
    return s;
  }();
  int typed = 0;  // letters typed since the name went back
  auto type = [&](auto&& Cursor, bool Insert, int K) {
    const int at = static_cast<int>(std::strlen(PatternText)) - 1;
    if (Check) {
      Cursor.setPosition(at + typed);
      Cursor.insertText(QString(QChar(letters[static_cast<size_t>(K) % letters.size()])));
      return;
    }
    Cursor.setPosition(at);
    if (Insert) {
      Cursor.insertText("S");
    } else {
      Cursor.setPosition(at + 1, QTextCursor::KeepAnchor);
      Cursor.removeSelectedText();
    }
  };
  // The letters typed taken back, and a letter of another part of the
  // sequence put in their place, so the first letter of a run does not meet
  // the name as it was at the start of another run.
  auto takeBack = [&](auto&& Cursor, int K) {
    const int at = static_cast<int>(std::strlen(PatternText)) - 1;
    Cursor.setPosition(at);
    Cursor.setPosition(at + typed, QTextCursor::KeepAnchor);
    Cursor.insertText(
        QString(QChar(letters[letters.size() - 1 - static_cast<size_t>(K) % letters.size()])));
  };
  std::vector<double> ours, qt, ratios, paginate, repaint, checked, checkOnly, toPane;
  std::vector<double> qtEd, edRatios, pairRatios, quickShares;
  std::vector<double> unchecked(Run, 0.0);  // the last unchecked keystroke at each place in a run
  const int warm = 8;
  for (int k = 0; k < Keys + warm; ++k) {
    const bool insert = k % 2 == 0;
    // With the check, every other run of keystrokes, so with and without
    // interleave on texts of the same lengths.
    const bool checkNow = Check && (k / Run) % 2 == 1;
    if (Check && k % Run == 0) {
      QTextCursor a = editor.textCursor();
      takeBack(a, k);
      editor.setTextCursor(a);
      QTextCursor b = qtEditor.textCursor();
      takeBack(b, k);
      qtEditor.setTextCursor(b);
      takeBack(QTextCursor(&qtPane.Doc), k);
      typed = 1;
      lay();
      checkUntimed();
      QCoreApplication::processEvents();
    }
    double o = 0, q = 0, e = 0, only = 0;
    for (int turn = 0; turn < 3; ++turn) {
      // Who goes first turns round: ours, Qt's document, Qt's editor.
      const int side = (turn + k) % 3;
      auto t = Clock::now();
      if (side == 2) {
        QTextCursor c = qtEditor.textCursor();
        type(c, insert, k);
        qtEditor.setTextCursor(c);
        qtEditorPane.TakeFrom(qtEditor.document());
        qtEditorPane.repaint();
        e = Seconds(t);
      } else if (side == 0) {
        QTextCursor c = editor.textCursor();
        type(c, insert, k);
        editor.setTextCursor(c);
        const auto before = Clock::now();
        lay();
        const auto between = Clock::now();
        pane->repaint();
        o = Seconds(t);
        // The main window checks once the pane shows the change.
        if (checkNow) {
          only = check((k / (2 * Run)) % 2 == 1);
        } else if (Check) {
          checkUntimed();
        }
        if (k >= warm && !checkNow) {
          paginate.push_back(std::chrono::duration<double>(between - before).count());
          repaint.push_back(o - std::chrono::duration<double>(between - t).count());
        }
      } else {
        QTextCursor c(&qtPane.Doc);
        type(c, insert, k);
        qtPane.repaint();
        q = Seconds(t);
      }
      QCoreApplication::processEvents();
    }
    if (Check) ++typed;
    if (k < warm) {
      if (Check) shapeT.clear(), quickT.clear(), fullT.clear();
      continue;
    }
    if (checkNow) {
      checked.push_back(o + only);
      checkOnly.push_back(only);
      toPane.push_back(o);
      // Against the unchecked keystroke at the same place of the run before.
      if (const double before = unchecked[static_cast<size_t>(k % Run)]; before > 0) {
        pairRatios.push_back((o + only) / before);
        quickShares.push_back(quickT.back() / before);
      }
    } else {
      if (Check) unchecked[static_cast<size_t>(k % Run)] = o;
      ours.push_back(o);
      ratios.push_back(o / q);
      edRatios.push_back(o / e);
    }
    qt.push_back(q);
    qtEd.push_back(e);
  }
  if (Check) {
    r.Checked = Median(checked);
    r.CheckedRatio = r.Checked / Median(ours);
    r.CheckOnly = Median(checkOnly);
    r.CheckedToPane = Median(toPane) / Median(ours);
    r.Shape = Median(shapeT);
    r.Quick = SpreadOf(quickT);
    r.Full = SpreadOf(fullT);
    r.Pair = SpreadOf(pairRatios);
    r.QuickShare = SpreadOf(quickShares);
  }
  (void)marks;
  r.Ours = Median(ours);
  r.Qt = Median(qt);
  r.OursMin = *std::min_element(ours.begin(), ours.end());
  r.QtMin = *std::min_element(qt.begin(), qt.end());
  r.PairRatio = Median(ratios);
  r.QtEditor = Median(qtEd);
  r.EditorRatio = Median(edRatios);
  r.PairSpread = SpreadOf(ratios);
  r.EditorSpread = SpreadOf(edRatios);
  r.OursPaginate = Median(paginate);
  if (OtherFace) r.Weld = Median(weld);
  r.OursRepaint = Median(repaint);
  r.Keys = Keys;
  r.Pages = Sheets ? preview.NumPages() : preview.RtfInformation()->Count();
  r.Done = true;
  Printer()->SetDrivers({});
  return r;
}

// ---- Long text -----------------------------------------------------------------------

// About this many characters of 12-pt DejaVu Sans fill a page of the text
// area below (found by paginating; the table shows the pages really made).
constexpr size_t CharsPerPage = 3900;
constexpr double MarginIn = 2 / 2.54;  // QTextDocument::print's own margins

TRichContent LongText(int Pages) {
  static const char* const words[] = {"fret",  "saw",     "blade",  "pattern", "scroll",
                                      "maple", "cherry",  "walnut", "kerf",    "drill",
                                      "bevel", "sanding", "veneer", "glue",    "template"};
  TRichContent c;
  const size_t want = CharsPerPage * static_cast<size_t>(Pages);
  size_t chars = 0, n = 0;
  while (chars < want) {
    TRichParagraph para;
    std::string text;
    const size_t words_in = 40 + (c.Paragraphs.size() * 37) % 90;
    for (size_t w = 0; w < words_in; ++w, ++n) {
      if (w) text += ' ';
      text += words[(n * 7 + n / 15) % 15];
    }
    chars += text.size() + 1;
    para.Runs.push_back({text, "DejaVu Sans", 24, clDefault, 0});
    c.Paragraphs.push_back(std::move(para));
  }
  return c;
}

enum class TLongKind { OursPrint, OursPrintDefaultHeap, QtPrint, OursPaginate, Qt600Paginate, Qt96Paginate };

struct TLongResult {
  double PaginateS = 0, PrintS = 0, TotalS = 0;
  long Pages = 0, PeakMB = 0;
  bool Done = false;
};

void SetUpPreview(TPvPreview& Preview, TPvRtfPreview& Rtf) {
  Preview.SetPaperSize(Letter);
  Preview.SetOrientation(pvPortrait);
  Preview.Margins()->Left()->SetAsInches(MarginIn);
  Preview.Margins()->Right()->SetAsInches(MarginIn);
  Preview.Margins()->Top()->SetAsInches(MarginIn);
  Preview.Margins()->Bottom()->SetAsInches(MarginIn);
  Rtf.TopMargin()->SetAsInches(MarginIn);
  Rtf.BottomMargin()->SetAsInches(MarginIn);
  Rtf.SetPreview(&Preview);
}

TLongResult RunLong(TLongKind Kind, int Pages, const std::string& Pdf) {
  TApp app;
  InstallPdfPrinter(Pdf);
  TLongResult r;
  auto editor = std::make_unique<TRichEdit>();
  editor->SetContent(LongText(Pages));
  if (Kind == TLongKind::OursPrintDefaultHeap) {
    TPrintRunMemory::Enabled = false;
    Kind = TLongKind::OursPrint;
  }
  if (Kind == TLongKind::OursPrint || Kind == TLongKind::OursPaginate) {
    TPvPreview preview(nullptr);
    TPvRtfPreview rtf(nullptr);
    SetUpPreview(preview, rtf);
    QCoreApplication::processEvents();
    const auto t = Clock::now();
    rtf.RichEditToPreview(editor.get());
    r.PaginateS = Seconds(t);
    r.Pages = preview.NumPages();
    if (Kind == TLongKind::OursPrint) {
      const auto p = Clock::now();
      preview.Print();
      r.PrintS = Seconds(p);
    }
    r.TotalS = Seconds(t);
  } else {
    std::unique_ptr<QTextDocument> doc(editor->document()->clone());
    editor.reset();
    if (Kind == TLongKind::QtPrint) {
      QPrinter printer(QPrinter::HighResolution);
      printer.setOutputFormat(QPrinter::PdfFormat);
      printer.setOutputFileName(QString::fromStdString(Pdf));
      printer.setResolution(600);
      printer.setPageSize(QPageSize(QPageSize::Letter));
      printer.setPageOrientation(QPageLayout::Portrait);
      printer.setFullPage(true);
      const auto t = Clock::now();
      doc->print(&printer);
      r.PrintS = r.TotalS = Seconds(t);
    } else {
      // Qt's own paged layout: the printer's resolution, or the screen's.
      const int dpi = Kind == TLongKind::Qt600Paginate ? 600 : 96;
      QImage resolution(1, 1, QImage::Format_RGB32);
      resolution.setDotsPerMeterX(static_cast<int>(std::lround(dpi / 0.0254)));
      resolution.setDotsPerMeterY(static_cast<int>(std::lround(dpi / 0.0254)));
      const auto t = Clock::now();
      doc->setDocumentMargin(0);
      if (dpi != 96) doc->documentLayout()->setPaintDevice(&resolution);
      doc->setPageSize(QSizeF((8.5 - 2 * MarginIn) * dpi, (11 - 2 * MarginIn) * dpi));
      r.Pages = doc->pageCount();
      r.PaginateS = r.TotalS = Seconds(t);
    }
  }
  r.PeakMB = PeakMB();
  r.Done = true;
  Printer()->SetDrivers({});
  return r;
}

// ---- Child processes -----------------------------------------------------------------

// A case that dies (rather than finishing or timing out) is run again, at
// most twice more, and the table says so.
int Retries = 0;

template <class TResult, class F>
TResult InChildOnce(unsigned Limit, F Run, bool& Died) {
  int fds[2];
  if (pipe(fds) != 0) return {};
  std::fflush(stdout);
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    alarm(Limit);
    const TResult r = Run();
    if (write(fds[1], &r, sizeof r) != static_cast<ssize_t>(sizeof r)) _exit(2);
    _exit(0);
  }
  close(fds[1]);
  TResult r{};
  if (read(fds[0], &r, sizeof r) != static_cast<ssize_t>(sizeof r)) r = TResult{};
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  Died = WIFSIGNALED(status) && WTERMSIG(status) != SIGALRM;
  return r;
}

template <class TResult, class F>
TResult InChild(unsigned Limit, F Run) {
  for (int attempt = 0;; ++attempt) {
    bool died = false;
    const TResult r = InChildOnce<TResult>(Limit, Run, died);
    if (!died || attempt == 2) return r;
    ++Retries;
  }
}

std::vector<int> ParseList(const char* S) {
  std::vector<int> out;
  while (*S) {
    char* end = nullptr;
    out.push_back(static_cast<int>(std::strtol(S, &end, 10)));
    S = *end ? end + 1 : end;
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  const std::string runtime = "/tmp/kerfline-bench-" + std::to_string(getuid());
  mkdir(runtime.c_str(), 0700);
  setenv("XDG_RUNTIME_DIR", runtime.c_str(), 0);
  bool keystroke = false, print = false, paginate = false, oursOnly = false;
  int reps = 3, keys = 300, onlyCase = 0;
  unsigned limit = 900;
  std::vector<int> pages{100, 1000};
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "keystroke") {
      keystroke = true;
    } else if (a == "print") {
      print = true;
    } else if (a == "paginate") {
      paginate = true;
    } else if (a == "--ours-only") {
      oursOnly = true;
    } else if (a == "--case" && i + 1 < argc) {
      onlyCase = std::atoi(argv[++i]);
    } else if (a == "--reps" && i + 1 < argc) {
      reps = std::max(1, std::atoi(argv[++i]));
    } else if (a == "--keys" && i + 1 < argc) {
      keys = std::max(2, std::atoi(argv[++i]));
    } else if (a == "--limit" && i + 1 < argc) {
      limit = static_cast<unsigned>(std::atoi(argv[++i]));
    } else if (a == "--pages" && i + 1 < argc) {
      pages = ParseList(argv[++i]);
    } else {
      std::fprintf(stderr, "unknown argument %s\n", a.c_str());
      return 1;
    }
  }
  if (!keystroke && !print && !paginate) keystroke = print = paginate = true;

  // The last run: the cut check after each keystroke in the other face.
  for (const int run : {0, 1, 2, 3}) {
    if (!keystroke) break;
    if (onlyCase > 0 && run + 1 != onlyCase) continue;
    const bool sheets = run > 0;
    PatternText = run == 1 ? ".BARTHOLOMEW/" : ".CHRISTOPHER/";
    OtherFace = run >= 2 ? "DejaVu Serif" : nullptr;
    const bool checked = run == 0 || run == 3;
    const auto r = InChild<TKeystrokeResult>(limit, [&] { return RunKeystrokes(keys, sheets, checked); });
    std::printf("keystroke \"%s\" at 200 pt%s%s, pane %dx%d, %d keys (%d %s):\n", PatternText,
                OtherFace ? " in " : "", OtherFace ? OtherFace : "", PaneW, PaneH, r.Keys, r.Pages,
                sheets ? "sheets" : "pages");
    if (!r.Done) {
      std::printf("  did not finish\n");
    } else {
      std::printf(
          "  ours  median %7.3f ms  (best %6.3f; of which RichEditToPreview %.3f, repaint %.3f)\n",
          r.Ours * 1e3, r.OursMin * 1e3, r.OursPaginate * 1e3, r.OursRepaint * 1e3);
      std::printf("  Qt    median %7.3f ms  (best %6.3f)\n", r.Qt * 1e3, r.QtMin * 1e3);
      std::printf("  ratio of medians %.2f, median of paired ratios %.2f   (goal <= %s)\n",
                  r.Ours / r.Qt, r.PairRatio, run == 1 ? "2.0" : run == 2 ? "5" : "-");
      std::printf(
          "  Qt with an editor (QTextEdit typed, its document taken onto the page, painted):\n"
          "        median %7.3f ms; median of paired ratios %.2f   (goal <= 1.5)\n",
          r.QtEditor * 1e3, r.EditorRatio);
      if (OtherFace)
        std::printf("  of ours: weld + rail + bridges of the 12-letter name, median %.3f ms\n",
                    r.Weld * 1e3);
      if (r.Checked > 0)
        std::printf(
            "  with the cut check after the repaint (each key a new letter): keystroke to pane\n"
            "  %.2f x the keystroke without it; the check (shape, geometry, union, check)\n"
            "  %.3f ms, so keystroke to check done %7.3f ms, %.2f x the keystroke without it\n"
            "  (goal %s); in pairs with the unchecked key before: median %.2f (%.2f-%.2f)\n"
            "  of the check: the shape %.3f ms; the check of the shape, slabs of the text\n"
            "  before kept, %.3f ms (%.3f-%.3f), %.2f x the keystroke in pairs (%.2f-%.2f);\n"
            "  the full check of the same shapes %.3f ms (%.3f-%.3f)   (10th-90th percentile)\n",
            r.CheckedToPane, r.CheckOnly * 1e3, r.Checked * 1e3, r.CheckedRatio,
            OtherFace ? "none set" : "<= 1.3", r.Pair.Mid,
            r.Pair.Lo, r.Pair.Hi, r.Shape * 1e3, r.Quick.Mid * 1e3, r.Quick.Lo * 1e3,
            r.Quick.Hi * 1e3, r.QuickShare.Mid, r.QuickShare.Lo, r.QuickShare.Hi, r.Full.Mid * 1e3,
            r.Full.Lo * 1e3, r.Full.Hi * 1e3);
      std::printf("\n");
      if (run == 0)
        TableRow("keystroke, \".CHRISTOPHER/\" 200 pt on one sheet, beside Qt with an editor",
                 r.EditorSpread.Mid, r.EditorSpread.Lo, r.EditorSpread.Hi, 1.5);
      else if (run == 1)
        TableRow("keystroke, \".BARTHOLOMEW/\" 200 pt on 3 sheets, beside Qt's pane",
                 r.PairSpread.Mid, r.PairSpread.Lo, r.PairSpread.Hi, 2.0);
      else if (run == 2)
        TableRow("keystroke in DejaVu Serif, cut-safe, on sheets, beside Qt's pane", r.PairSpread.Mid,
                 r.PairSpread.Lo, r.PairSpread.Hi, 5.0);
      if (r.Checked > 0)
        TableRow(run == 0 ? "keystroke to cut check done, \".CHRISTOPHER/\", beside the keystroke"
                          : "keystroke to cut check done, DejaVu Serif cut-safe, beside the keystroke",
                 r.Pair.Mid, r.Pair.Lo, r.Pair.Hi, 1.3);
    }
    std::fflush(stdout);
  }

  const std::string pdf = "/tmp/kerfline_bench_wholejob_" + std::to_string(getpid()) + ".pdf";
  auto runLong = [&](TLongKind Kind, int N) {
    if (oursOnly && Kind != TLongKind::OursPrint && Kind != TLongKind::OursPaginate)
      return TLongResult{};
    auto r = InChild<TLongResult>(limit, [&] { return RunLong(Kind, N, pdf); });
    if (r.Done && Kind != TLongKind::OursPaginate && Kind != TLongKind::Qt600Paginate &&
        Kind != TLongKind::Qt96Paginate)
      r.Pages = PdfPages(pdf);
    std::remove(pdf.c_str());
    return r;
  };
  auto secs = [](const std::vector<TLongResult>& V, double TLongResult::*F) {
    std::vector<double> v;
    for (const auto& r : V)
      if (r.Done) v.push_back(r.*F);
    return v.size() == V.size() ? Median(v) : -1.0;
  };
  auto peak = [](const std::vector<TLongResult>& V) {
    long m = 0;
    for (const auto& r : V) m = std::max(m, r.PeakMB);
    return m;
  };

  if (print) {
    // Ours paginates and prints; Qt lays out and prints in one. Each of the
    // three sides in turn goes first; ratios are of the runs side by side.
    // The third side is ours with the C library's heap defaults for the
    // print run, to show what keeping the PDF writer's blocks is worth.
    std::printf("print 12-pt text to PDF, %d interleaved runs (each a process of its own), medians:\n",
                reps);
    std::printf("%6s | %7s %7s %7s %6s %7s %7s | %7s %7s | %7s %6s %7s | %s\n", "pages", "pagin s",
                "print s", "total s", "pages", "peak MB", "ms/page", "heap0 s", "ours/h0", "Qt s",
                "pages", "peak MB", "ours/Qt (spread)   goal");
    double perPage100 = 0;
    for (int n : pages) {
      std::vector<TLongResult> ours, bare, qt;
      std::vector<double> ratio, heapRatio;
      for (int k = 0; k < reps; ++k) {
        const TLongKind order[3][3] = {
            {TLongKind::OursPrint, TLongKind::QtPrint, TLongKind::OursPrintDefaultHeap},
            {TLongKind::QtPrint, TLongKind::OursPrintDefaultHeap, TLongKind::OursPrint},
            {TLongKind::OursPrintDefaultHeap, TLongKind::OursPrint, TLongKind::QtPrint}};
        for (const TLongKind kind : order[k % 3]) {
          if (oursOnly && kind != TLongKind::OursPrint) continue;
          const TLongResult r = runLong(kind, n);
          (kind == TLongKind::OursPrint ? ours : kind == TLongKind::QtPrint ? qt : bare).push_back(r);
        }
        if (!oursOnly && ours.back().Done && qt.back().Done && bare.back().Done) {
          ratio.push_back(ours.back().TotalS / qt.back().TotalS);
          heapRatio.push_back(ours.back().TotalS / bare.back().TotalS);
        }
      }
      const double total = secs(ours, &TLongResult::TotalS);
      const long op = ours.back().Pages, qp = oursOnly ? 0 : qt.back().Pages;
      const double perPage = op > 0 ? total / op : 0;
      if (n == pages.front()) perPage100 = perPage;
      const TSpread r = SpreadOf(ratio), h = SpreadOf(heapRatio);
      std::printf(
          "%6d | %7.2f %7.2f %7.2f %6ld %7ld %7.2f | %7.2f %7.2f | %7.2f %6ld %7ld | %5.2f (%.2f-%.2f)  "
          "<= 0.85\n",
          n, secs(ours, &TLongResult::PaginateS), secs(ours, &TLongResult::PrintS), total, op,
          peak(ours), perPage * 1e3, oursOnly ? 0.0 : secs(bare, &TLongResult::TotalS), h.Mid,
          oursOnly ? 0.0 : secs(qt, &TLongResult::TotalS), qp, oursOnly ? 0L : peak(qt), r.Mid, r.Lo,
          r.Hi);
      if (!oursOnly) {
        const std::string work = "paginate + print " + std::to_string(n) + " pages, beside Qt";
        TableRow(work.c_str(), r.Mid, r.Lo, r.Hi, 0.85);
      }
      if (n != pages.front() && perPage100 > 0)
        std::printf(
            "%6s   time per page at %d against %d pages: %.2f (goal <= 1.05); peak %ld MB "
            "(goal <= 100 MiB)\n",
            "", n, pages.front(), perPage / perPage100, peak(ours));
      std::fflush(stdout);
    }
    std::printf("\n");
  }

  if (paginate) {
    std::printf("paginate 12-pt text into the preview, median of %d:\n", reps);
    std::printf("%6s | %8s %6s %7s | %8s %6s %7s | %8s %6s | %8s %8s\n", "pages", "ours s", "pages",
                "peak MB", "Qt600 s", "pages", "peak MB", "Qt96 s", "pages", "ratio600", "ratio96");
    for (int n : pages) {
      std::vector<TLongResult> ours, q600, q96;
      for (int k = 0; k < reps; ++k) {
        if (k % 2 == 0) ours.push_back(runLong(TLongKind::OursPaginate, n));
        q600.push_back(runLong(TLongKind::Qt600Paginate, n));
        q96.push_back(runLong(TLongKind::Qt96Paginate, n));
        if (k % 2 == 1) ours.push_back(runLong(TLongKind::OursPaginate, n));
      }
      const double o = secs(ours, &TLongResult::PaginateS), a = secs(q600, &TLongResult::PaginateS),
                   b = secs(q96, &TLongResult::PaginateS);
      std::printf(
          "%6d | %8.2f %6ld %7ld | %8.2f %6ld %7ld | %8.2f %6ld | %8.2f %8.2f  (goal <= 1.4)\n", n,
          o, ours.back().Pages, peak(ours), a, q600.back().Pages, peak(q600), b, q96.back().Pages,
          a > 0 ? o / a : 0.0, b > 0 ? o / b : 0.0);
      std::fflush(stdout);
    }
  }
  if (Retries > 0) std::printf("(%d case(s) died on a signal and were run again)\n", Retries);
  return 0;
}
