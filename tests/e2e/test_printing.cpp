// Real jobs: through the test CUPS server's PDF queue and through the
// built-in PDF printer, read back with poppler's tools.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>

#include <QTemporaryDir>

#include <cups/cups.h>

#include "CupsPrinters.h"
#include "PvPrinter.h"
#include "PvRtfFuncs.h"
#include "PvTypes.h"
#include "RichText.h"
#include "SilentServer.h"
#include "FullFolder.h"
#include "TestSupport.h"

namespace {

QString RunTool(const QString& Program, const QStringList& Args) {
  QProcess p;
  p.start(Program, Args);
  p.waitForFinished(120000);
  return QString::fromUtf8(p.readAllStandardOutput());
}

bool Saw(const std::vector<TJobStatus>& Seen, TJobOutcome Outcome) {
  return std::any_of(Seen.begin(), Seen.end(),
                     [Outcome](const TJobStatus& S) { return S.Outcome == Outcome; });
}

// Size in points of each page, and the text, as poppler reads them.
struct TPdf {
  std::vector<QSizeF> Pages;
  QString Text;
  QString Boxes;  // pdftotext -bbox output
  explicit TPdf(const QString& File) {
    const QString info = RunTool("pdfinfo", {"-f", "1", "-l", "99", File});
    for (const QString& line : info.split('\n')) {
      const auto m = QRegularExpression(R"(^Page\s+\d+ size:\s+([\d.]+) x ([\d.]+))").match(line);
      if (m.hasMatch()) Pages.emplace_back(m.captured(1).toDouble(), m.captured(2).toDouble());
    }
    // Ligatures (the "fl" of Kerfline) read back as their letters.
    Text = RunTool("pdftotext", {"-layout", File, "-"}).normalized(QString::NormalizationForm_KC);
    Boxes = RunTool("pdftotext", {"-bbox", File, "-"});
  }
};

// Lengths, in pixels at 600 dpi, of the long straight runs of ink on a page:
// horizontal and vertical runs of at least 300 pixels.
std::vector<int> LongRuns(const QString& File, int Page) {
  const QString base =
      QDir::tempPath() +
      QString("/kerfline-measure-%1-%2").arg(QCoreApplication::applicationPid()).arg(Page);
  RunTool("pdftoppm", {"-r", "600", "-gray", "-f", QString::number(Page), "-l",
                       QString::number(Page), "-singlefile", File, base});
  QImageReader::setAllocationLimit(1024);  // a Letter page at 600 dpi is larger than the default
  QImage img(base + ".pgm");
  std::vector<int> runs;
  if (img.isNull()) return runs;
  img = img.convertToFormat(QImage::Format_Grayscale8);
  auto dark = [&](int x, int y) { return img.constScanLine(y)[x] < 128; };
  // Along rows, then along columns.
  auto scan = [&](int Lines, int Length, auto At) {
    for (int a = 0; a < Lines; ++a)
      for (int b = 0, run = 0; b <= Length; ++b) {
        if (b < Length && At(a, b)) {
          ++run;
        } else {
          if (run >= 300) runs.push_back(run);
          run = 0;
        }
      }
  };
  scan(img.height(), img.width(), [&](int y, int x) { return dark(x, y); });
  scan(img.width(), img.height(), [&](int x, int y) { return dark(x, y); });
  QFile::remove(base + ".pgm");
  return runs;
}

// The file a test CUPS queue writes (job.pdf for the default queue), emptied,
// with the system's printers loaded; empty when no test server runs.
QString TestQueueOutput(const QString& File = "job.pdf") {
  const QString dir = qEnvironmentVariable("KERFLINE_CUPS_DIR");
  if (dir.isEmpty() || qEnvironmentVariableIsEmpty("CUPS_SERVER")) return {};
  const QString out = dir + "/out/" + File;
  QFile::remove(out);
  Printer()->LoadSystemPrinters();
  return out;
}

// The built-in PDF printer made current, writing to a fresh temporary file
// of that name; returns the file's path.
QString UseBuiltInPdfPrinter(const QString& FileName) {
  const QString file = QDir::tempPath() + "/" + FileName;
  QFile::remove(file);
  Printer()->LoadSystemPrinters();
  Printer()->SetPrinter(TPdfPrinterDriver::PrinterName, nullptr);
  dynamic_cast<TPdfPrinterDriver*>(Printer()->Driver())->OutputFile = file.toStdString();
  return file;
}

// Until the queue has no job left and its output file is there (a minute at most).
void WaitForQueue(const QString& Out, const QString& Queue = "KerflineTestPDF") {
  for (int i = 0; i < 240; ++i) {
    if (RunTool("lpstat", {"-o", Queue}).trimmed().isEmpty() && QFileInfo::exists(Out)) return;
    QThread::msleep(250);
  }
}

// 0.2 mm at 600 dpi.
constexpr double Tolerance = 0.2 / 25.4 * 600;

bool HasRunNear(const std::vector<int>& Runs, double Length) {
  for (int r : Runs)
    if (std::abs(r - Length) <= Tolerance) return true;
  return false;
}

// Two pages: portrait, then landscape; each with text, a 5-inch line and a
// 1-inch square, drawn through the engine's printer.
void PrintTwoPages(TPvPrinter& P) {
  P.ApplyOrientation(pvPortrait);
  P.BeginDoc();
  ASSERT_TRUE(P.Printing());
  for (int page = 1; page <= 2; ++page) {
    if (page == 2) P.NewPage(pvLandscape);
    TPvPrinterCanvas* c = P.Canvas();
    c->Font()->SetName("DejaVu Sans");
    c->Font()->SetSize(14);
    c->Font()->SetColor(clBlack);
    c->TextOut(taLeftJustify, page == 1 ? "Kerfline page one" : "Kerfline page two", 1, 1);
    c->Pen()->SetWidth(1);
    c->Brush()->SetStyle(bsClear);
    c->MoveTo(1, 2);
    c->LineTo(6, 2);
    c->Rectangle(1, 3, 2, 4);
  }
  P.EndDoc();
}

void CheckMeasures(const QString& File) {
  for (int page = 1; page <= 2; ++page) {
    const std::vector<int> runs = LongRuns(File, page);
    ASSERT_FALSE(runs.empty()) << "page " << page;
    EXPECT_NEAR(*std::max_element(runs.begin(), runs.end()), 3000, Tolerance) << "page " << page;
    EXPECT_TRUE(HasRunNear(runs, 600)) << "no 1-inch side on page " << page;
  }
}

TEST(PdfPrinter, TwoPageJobKeepsSizesOrientationTextAndMeasures) {
  const QString file = UseBuiltInPdfPrinter("kerfline-e2e-builtin.pdf");
  TPvPrinter printer;
  PrintTwoPages(printer);
  TPdf pdf(file);
  ASSERT_EQ(pdf.Pages.size(), 2u);
  EXPECT_EQ(pdf.Pages[0], QSizeF(612, 792));
  EXPECT_EQ(pdf.Pages[1], QSizeF(792, 612));
  EXPECT_TRUE(pdf.Text.contains("Kerfline page one"));
  EXPECT_TRUE(pdf.Text.contains("Kerfline page two"));
  CheckMeasures(file);
}

TEST(CupsPrinter, TwoPageJobThroughTheQueue) {
  const QString out = TestQueueOutput();
  if (out.isEmpty()) GTEST_SKIP() << "no test CUPS server (scripts/test.sh starts one)";
  const auto names = Printer()->Printers();
  ASSERT_NE(std::find(names.begin(), names.end(), "KerflineTestPDF"), names.end());
  // The server's default; any other would not write the file read below.
  ASSERT_EQ(Printer()->Driver()->Name(), "KerflineTestPDF");
  TDevMode* mode = Printer()->LockDevMode();
  EXPECT_TRUE(mode->dmFields & DM_ORIENTATION);
  Printer()->UnlockDevMode();
  TPvPrinter printer;
  printer.SetTitle("Kerfline e2e");
  PrintTwoPages(printer);
  WaitForQueue(out);
  ASSERT_TRUE(QFileInfo::exists(out)) << "CUPS wrote nothing";
  TPdf pdf(out);
  ASSERT_EQ(pdf.Pages.size(), 2u);
  // Letter sheets; the landscape page lies turned on its sheet.
  EXPECT_EQ(pdf.Pages[0], QSizeF(612, 792));
  EXPECT_EQ(pdf.Pages[1], QSizeF(612, 792));
  EXPECT_TRUE(pdf.Text.contains("Kerfline page one"));
  EXPECT_TRUE(pdf.Text.contains("Kerfline page two"));
  const QStringList pages = pdf.Boxes.split("<page ");
  ASSERT_GE(pages.size(), 3);
  auto firstWord = [](const QString& Page) {
    const auto m =
        QRegularExpression(R"re(xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)")re")
            .match(Page);
    return QRectF(QPointF(m.captured(1).toDouble(), m.captured(2).toDouble()),
                  QPointF(m.captured(3).toDouble(), m.captured(4).toDouble()));
  };
  const QRectF upright = firstWord(pages[1]), turned = firstWord(pages[2]);
  EXPECT_GT(upright.width(), upright.height());
  EXPECT_GT(turned.height(), turned.width());
  // Unscaled and unshifted: the first word starts one inch from the corner.
  EXPECT_NEAR(upright.left(), 72, 1);
  CheckMeasures(out);
}

}  // namespace

namespace {

struct TOnePage : TPvCaptionProvider {
  std::string ReplaceCaptionTokens(const std::string& Text, int PageNum) override {
    return ::ReplaceCaptionTokens(Text, PageNum, 1);
  }
};

// Prints Page of List, its range the whole of Rtf, as one landscape job to
// the current printer, the way the program prints a pattern page.
void PrintRtfPage(TPvPageList& List, TPvPage* Page, const std::string& Rtf) {
  TPvRtfInformation* info = List.RtfInformation();
  info->AdoptRichEdit(NewRichEdit());
  LoadRtfText(info->RichEdit(), Rtf);
  info->AddOffset({}, 1, 0, -1, 1, 1);
  TPvPrinter printer;
  printer.ApplyOrientation(pvLandscape);
  printer.BeginDoc();
  ASSERT_TRUE(printer.Printing());
  Page->PrintTo(&printer);
  printer.EndDoc();
}

// A Letter landscape pattern page: a header "Page 1 of 1" on the left, a
// footer on the right, ".ADAM/" centred, printed one page a sheet.
void PrintPatternPage() {
  TPvMargins margins;
  TPvHeader header;
  TPvFooter footer;
  TOnePage pages;
  TPvPageList list;
  list.SetHeader(&header);
  list.SetFooter(&footer);
  list.SetMargins(&margins);
  list.SetOrientation(pvLandscape);
  list.SetPaperSize(Letter);
  TPvPage* page = list.AddPage();
  for (TPvHeaderFooter* b :
       {static_cast<TPvHeaderFooter*>(&header), static_cast<TPvHeaderFooter*>(&footer)}) {
    b->SetMargins(&margins);
    b->SetPreview(&pages);
    b->SetVisible(true);
  }
  header.CaptionLeft()->SetCaption("Page {PAGE} of {NUMPAGES}");
  header.CaptionLeft()->Font()->SetName("DejaVu Sans");
  footer.CaptionRight()->SetCaption("Kerfline footer");
  footer.CaptionRight()->Font()->SetName("DejaVu Sans");
  PrintRtfPage(list, page,
               "{\\rtf1{\\fonttbl{\\f0 DejaVu Sans;}}\\qc\\f0\\fs240 .ADAM/\\par}");
}

QRectF WordBox(const QString& Boxes, const QString& Word) {
  const auto m =
      QRegularExpression(R"re(xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">)re" +
                         QRegularExpression::escape(Word) + "<")
          .match(Boxes);
  if (!m.hasMatch()) return {};
  return QRectF(QPointF(m.captured(1).toDouble(), m.captured(2).toDouble()),
                QPointF(m.captured(3).toDouble(), m.captured(4).toDouble()));
}

// One printer pixel at 600 dpi, in points.
constexpr double PrinterPixel = 72.0 / 600;
// Where the picture puts them: the header from the left margin (472 of 6600
// pixels), the footer ending at the right one (6128).
constexpr double HeaderLeft = 472 * PrinterPixel;
constexpr double FooterRight = 6128 * PrinterPixel;

TEST(PagePrinting, ThroughThePdfPrinter) {
  const QString file = UseBuiltInPdfPrinter("kerfline-e2e-page.pdf");
  PrintPatternPage();
  TPdf pdf(file);
  ASSERT_EQ(pdf.Pages.size(), 1u);
  EXPECT_EQ(pdf.Pages[0], QSizeF(792, 612));
  EXPECT_TRUE(pdf.Text.contains("Page 1 of 1"));
  EXPECT_TRUE(pdf.Text.contains(".ADAM/"));
  const QRectF page = WordBox(pdf.Boxes, "Page"), footer = WordBox(pdf.Boxes, "footer");
  EXPECT_NEAR(page.left(), HeaderLeft, PrinterPixel);
  EXPECT_NEAR(footer.right(), FooterRight, 1.0);  // the glyph box, not the advance
}

TEST(PagePrinting, ThroughTheCupsQueue) {
  const QString out = TestQueueOutput();
  if (out.isEmpty()) GTEST_SKIP() << "no test CUPS server (scripts/test.sh starts one)";
  Printer()->SetPrinter("KerflineTestPDF", nullptr);
  PrintPatternPage();
  WaitForQueue(out);
  TPdf pdf(out);
  ASSERT_EQ(pdf.Pages.size(), 1u);
  EXPECT_TRUE(pdf.Text.contains("Page 1 of 1"));
  EXPECT_TRUE(pdf.Text.contains(".ADAM/"));
  // The landscape page lies turned on the portrait sheet: its left edge is
  // the sheet's bottom.
  const QRectF page = WordBox(pdf.Boxes, "Page");
  EXPECT_NEAR(792 - page.bottom(), HeaderLeft, PrinterPixel);
}

}  // namespace

// ---- Placement on turned sheets, two-up, and what becomes of a job ---------------

namespace {

// Straight rules on a printed page, found at 600 dpi: for each direction the
// centre of every band of rows (or columns) that holds a dark run of at least
// MinInches, with the longest such run; all in inches. Width and Height are
// the page's.
struct TRule {
  double At, Length;
};
struct TRules {
  double Width = 0, Height = 0;
  std::vector<TRule> Vertical, Horizontal;
};

TRules FindRules(const QString& File, int Page, double MinInches) {
  const QString base =
      QDir::tempPath() +
      QString("/kerfline-rules-%1-%2").arg(QCoreApplication::applicationPid()).arg(Page);
  RunTool("pdftoppm", {"-r", "600", "-gray", "-f", QString::number(Page), "-l",
                       QString::number(Page), "-singlefile", File, base});
  QImageReader::setAllocationLimit(1024);
  QImage img(base + ".pgm");
  QFile::remove(base + ".pgm");
  TRules r;
  if (img.isNull()) return r;
  img = img.convertToFormat(QImage::Format_Grayscale8);
  r.Width = img.width() / 600.0;
  r.Height = img.height() / 600.0;
  const int minRun = static_cast<int>(MinInches * 600);
  auto bands = [&](int Lines, int Length, auto Dark) {
    std::vector<TRule> found;
    int first = -1, longest = 0;
    for (int a = 0; a <= Lines; ++a) {
      int best = 0;
      for (int b = 0, run = 0; a < Lines && b < Length; ++b) {
        run = Dark(a, b) ? run + 1 : 0;
        best = std::max(best, run);
      }
      if (best >= minRun) {
        if (first < 0) first = a;
        longest = std::max(longest, best);
      } else if (first >= 0) {
        found.push_back({(first + a - 1) / 2.0 / 600 + 0.5 / 600, longest / 600.0});
        first = -1;
        longest = 0;
      }
    }
    return found;
  };
  auto dark = [&](int x, int y) { return img.constScanLine(y)[x] < 128; };
  r.Vertical = bands(img.width(), img.height(), [&](int x, int y) { return dark(x, y); });
  r.Horizontal = bands(img.height(), img.width(), [&](int y, int x) { return dark(x, y); });
  return r;
}

std::vector<double> Positions(const std::vector<TRule>& Rules) {
  std::vector<double> at;
  for (const TRule& r : Rules) at.push_back(r.At);
  return at;
}

// 0.2 mm in inches.
constexpr double Within = 0.2 / 25.4;

// True when the rules lie at Expected (in order), within 0.2 mm each.
bool At(const std::vector<double>& Found, const std::vector<double>& Expected) {
  if (Found.size() != Expected.size()) return false;
  for (size_t i = 0; i < Found.size(); ++i)
    if (std::abs(Found[i] - Expected[i]) > Within) return false;
  return true;
}

std::string Show(const std::vector<double>& V) {
  std::string s;
  for (double v : V) s += std::to_string(v) + " ";
  return s;
}

// Draws rules one inch in from each edge of a page of Width x Height inches.
void DrawRules(TPvPrinterCanvas* C, Extended Width, Extended Height) {
  C->Pen()->SetWidth(4);  // one point
  C->Pen()->SetColor(clBlack);
  C->MoveTo(1, 1);
  C->LineTo(Width - 1, 1);
  C->MoveTo(1, Height - 1);
  C->LineTo(Width - 1, Height - 1);
  C->MoveTo(1, 1);
  C->LineTo(1, Height - 1);
  C->MoveTo(Width - 1, 1);
  C->LineTo(Width - 1, Height - 1);
}

// A Letter job with a page per letter of Pages (P portrait, L landscape),
// each ruled an inch in from its edges.
void PrintRuledJob(TPvPrinter& P, const std::string& Pages, TPvPagesPerSheet Sheet = pvOnePage) {
  auto orientation = [](char C) { return C == 'P' ? pvPortrait : pvLandscape; };
  P.SetPagesPerSheet(Sheet);
  P.ApplyOrientation(orientation(Pages[0]));
  P.BeginDoc();
  ASSERT_TRUE(P.Printing());
  for (size_t i = 0; i < Pages.size(); ++i) {
    if (i > 0) P.NewPage(orientation(Pages[i]));
    const bool landscape = Pages[i] == 'L';
    DrawRules(P.Canvas(), landscape ? 11 : 8.5L, landscape ? 8.5L : 11);
  }
  P.EndDoc();
}

TEST(CupsPrinter, TurnedSheetsKeepRulesAnInchFromEveryEdge) {
  if (TestQueueOutput().isEmpty())
    GTEST_SKIP() << "no test CUPS server (scripts/test.sh starts one)";
  for (const auto& [queue, file] : {std::pair<QString, QString>{"KerflineTestPDF", "job.pdf"},
                                    {"KerflineMinus90", "minus90.pdf"}}) {
    for (const std::string job : {"PLP", "LPL"}) {
      const std::string where = queue.toStdString() + " " + job;
      const QString out = TestQueueOutput(file);
      Printer()->SetPrinter(queue.toStdString(), nullptr);
      {
        TPvPrinter printer;
        PrintRuledJob(printer, job);
      }
      WaitForQueue(out, queue);
      const TPdf pdf(out);
      ASSERT_EQ(pdf.Pages.size(), job.size()) << where;
      for (int page = 1; page <= static_cast<int>(job.size()); ++page) {
        // However CUPS lays the page on its sheet, each rule is an inch from
        // the edge it follows.
        const TRules r = FindRules(out, page, 3);
        const std::vector<double> across = Positions(r.Vertical), down = Positions(r.Horizontal);
        EXPECT_TRUE(At(across, {1, r.Width - 1}))
            << where << " page " << page << " vertical rules at " << Show(across);
        EXPECT_TRUE(At(down, {1, r.Height - 1}))
            << where << " page " << page << " horizontal rules at " << Show(down);
      }
    }
  }
}

TEST(CupsPrinter, LandscapeMarginsFollowTheQueuesTurn) {
  if (TestQueueOutput().isEmpty())
    GTEST_SKIP() << "no test CUPS server (scripts/test.sh starts one)";
  EXPECT_EQ(CupsLandscapeTurn("KerflineTestPDF"), ltPlus90);
  EXPECT_EQ(CupsLandscapeTurn("KerflineMinus90"), ltMinus90);
  // Unprintable edges of the portrait sheet: left 0.25, top 0.625, right
  // 0.75, bottom 0.5 in. Turned clockwise, the landscape page's left edge is
  // the sheet's top and its top the sheet's right.
  Printer()->SetPrinter("KerflineMinus90", nullptr);
  TPvPrinter printer;
  TPvFloatRect m = printer.PrinterMarginsInches();
  EXPECT_NEAR(static_cast<double>(m.Left), 0.25, 0.001);
  EXPECT_NEAR(static_cast<double>(m.Top), 0.625, 0.001);
  EXPECT_NEAR(static_cast<double>(m.Right), 0.75, 0.001);
  EXPECT_NEAR(static_cast<double>(m.Bottom), 0.5, 0.001);
  printer.ApplyOrientation(pvLandscape);
  printer.RefreshPrinter();
  printer.ApplyOrientation(pvLandscape);
  m = printer.PrinterMarginsInches();
  EXPECT_NEAR(static_cast<double>(m.Left), 0.625, 0.001);
  EXPECT_NEAR(static_cast<double>(m.Top), 0.75, 0.001);
  EXPECT_NEAR(static_cast<double>(m.Right), 0.5, 0.001);
  EXPECT_NEAR(static_cast<double>(m.Bottom), 0.25, 0.001);
}

TEST(CupsPrinter, TwoUpLetterKeepsBothPagesWholeInTheirCells) {
  const QString out = TestQueueOutput();
  if (out.isEmpty()) GTEST_SKIP() << "no test CUPS server (scripts/test.sh starts one)";
  Printer()->SetPrinter("KerflineTestPDF", nullptr);
  Extended scale = 0;
  {
    TPvPrinter printer;
    PrintRuledJob(printer, "PP", pvTwoPage);
    scale = printer.Canvas()->Scale;
  }
  WaitForQueue(out);
  const TPdf pdf(out);
  ASSERT_EQ(pdf.Pages.size(), 1u);
  const double s = static_cast<double>(scale);
  EXPECT_NEAR(s, 5.5 / 8.5, 1e-9);
  // On the turned sheet (11 x 8.5 in) the cells are its halves, each page at
  // the cell's corner: rules across the long side at s and 7.5 s from each
  // cell's edge, 9 s long; along it at s and 10 s, 6.5 s long.
  const TRules r = FindRules(out, 1, 2);
  const bool upright = r.Width > r.Height;  // else CUPS laid the sheet turned
  const std::vector<TRule>& across = upright ? r.Vertical : r.Horizontal;
  const std::vector<TRule>& along = upright ? r.Horizontal : r.Vertical;
  const double shortSide = upright ? r.Height : r.Width;
  // Symmetric about the sheet's middle, so either turn of the sheet reads alike.
  EXPECT_TRUE(At(Positions(across), {s, 7.5 * s, 5.5 + s, 5.5 + 7.5 * s}))
      << "rules across at " << Show(Positions(across));
  // A rule's square caps add the pen's width (one point, scaled) to its length.
  const double cap = s / 72;
  for (const TRule& rule : across) EXPECT_NEAR(rule.Length, 9 * s + cap, Within) << rule.At;
  const std::vector<double> at = Positions(along);
  EXPECT_TRUE(At(at, {s, 10 * s}) || At(at, {shortSide - 10 * s, shortSide - s}))
      << "rules along at " << Show(at);
  for (const TRule& rule : along) EXPECT_NEAR(rule.Length, 6.5 * s + cap, Within) << rule.At;
}

// ---- What becomes of a job ----------------------------------------------------------

// A queue of the test server for one test, removed again afterwards.
// Options go to lpadmin (e.g. {"-o", "number-up-default=2"}); Ppd names a
// file of the server's folder in place of the Generic PDF PPD.
class TTestQueue {
 public:
  explicit TTestQueue(const QString& Name, const QStringList& Options = {}, const QString& Ppd = {})
      : FName(Name) {
    const QString dir = qEnvironmentVariable("KERFLINE_CUPS_DIR");
    RunTool("lpadmin",
            QStringList{"-p", Name, "-E", "-v", "file://" + Output(Name), "-P",
                        Ppd.isEmpty() ? "/usr/share/ppd/cupsfilters/Generic-PDF_Printer-PDF.ppd"
                                      : dir + "/" + Ppd} +
                Options);
  }
  ~TTestQueue() { RunTool("lpadmin", {"-x", FName}); }
  // The file the queue writes: its name in ASCII letters and digits (a
  // device address takes no other).
  static QString Output(const QString& Name) {
    QString file = Name;
    for (QChar& c : file)
      if (c.unicode() > 127 || !c.isLetterOrNumber()) c = '_';
    return qEnvironmentVariable("KERFLINE_CUPS_DIR") + "/out/" + file + ".pdf";
  }
  TTestQueue(const TTestQueue&) = delete;
  TTestQueue& operator=(const TTestQueue&) = delete;

 private:
  QString FName;
};

// Everything reported about jobs, in order; temporary files go to a private
// folder so that a test can see that none is left.
class JobReports : public ::testing::Test {
 protected:
  void SetUp() override {
    if (qEnvironmentVariableIsEmpty("KERFLINE_CUPS_DIR") ||
        qEnvironmentVariableIsEmpty("CUPS_SERVER"))
      GTEST_SKIP() << "no test CUPS server (scripts/test.sh starts one)";
    Printer()->OnJobStatus = [this](const TJobStatus& S) { Seen.push_back(S); };
  }
  void TearDown() override {
    Printer()->OnJobStatus = nullptr;
    Printer()->SetDrivers({});
  }
  // Runs the event loop until a report with that outcome arrives (30 s at most).
  bool WaitFor(TJobOutcome Outcome) {
    for (int i = 0; i < 600; ++i) {
      for (const TJobStatus& s : Seen)
        if (s.Outcome == Outcome) return true;
      QCoreApplication::processEvents();
      QThread::msleep(50);
    }
    return false;
  }
  std::string Said(TJobOutcome Outcome) const {
    for (const TJobStatus& s : Seen)
      if (s.Outcome == Outcome) return s.Message;
    return {};
  }
  // One small page to the named queue.
  void PrintTo(const QString& Queue) {
    Printer()->LoadSystemPrinters();
    Printer()->SetPrinter(Queue.toStdString(), nullptr);
    TPvPrinter printer;
    printer.SetTitle("Kerfline status");
    printer.BeginDoc();
    ASSERT_TRUE(printer.Printing());
    printer.Canvas()->Rectangle(1, 1, 2, 2);
    printer.EndDoc();
  }
  QStringList LeftInTemp() const { return QDir(temp.path()).entryList(QDir::Files); }

  std::vector<TJobStatus> Seen;
  QTemporaryDir temp;
  TScopedEnvironment tmpdir{"TMPDIR", temp.path().toUtf8()};
  TScopedValue<int> poll{CupsJobPollMilliseconds, 100};
  TScopedValue<int> request{CupsRequestMilliseconds, 500};
  TScopedValue<int> unknownAfter{CupsJobUnknownAfterMilliseconds, 2000};
};

TEST_F(JobReports, APrintedJobIsReportedPrinted) {
  const QString out = TestQueueOutput();
  PrintTo("KerflineTestPDF");
  ASSERT_TRUE(WaitFor(joPrinted)) << "no outcome";
  EXPECT_EQ(Seen.front().Outcome, joSent);
  EXPECT_EQ(Said(joPrinted), "Printed on KerflineTestPDF.");
  EXPECT_TRUE(LeftInTemp().isEmpty()) << LeftInTemp().join(" ").toStdString();
}

TEST_F(JobReports, APausedQueueIsWaitingAndPrintsOnceResumed) {
  TTestQueue queue("KerflinePaused");
  RunTool("cupsdisable", {"-r", "Out of paper", "KerflinePaused"});
  PrintTo("KerflinePaused");
  ASSERT_TRUE(WaitFor(joWaiting));
  EXPECT_EQ(Said(joWaiting), "Waiting: the printer KerflinePaused is paused (Out of paper).");
  EXPECT_TRUE(std::none_of(Seen.begin(), Seen.end(),
                           [](const TJobStatus& S) { return S.Outcome == joPrinted; }));
  RunTool("cupsenable", {"KerflinePaused"});
  EXPECT_TRUE(WaitFor(joPrinted));
  EXPECT_TRUE(LeftInTemp().isEmpty()) << LeftInTemp().join(" ").toStdString();
}

TEST_F(JobReports, AFailingBackendGivesThePrintersMessage) {
  PrintTo("KerflineFailing");
  ASSERT_TRUE(WaitFor(joFailed));
  EXPECT_EQ(Said(joFailed), "Printing on KerflineFailing failed: Paper jam in tray 2.");
  EXPECT_TRUE(LeftInTemp().isEmpty()) << LeftInTemp().join(" ").toStdString();
}

TEST_F(JobReports, ARejectingOrDeletedQueueIsSaidInWordsAndLeavesNoFile) {
  // The job is sent on the print server's thread: what it met comes back
  // as the job's outcome.
  {
    TTestQueue queue("KerflineRejecting");
    RunTool("cupsreject", {"KerflineRejecting"});
    PrintTo("KerflineRejecting");
    EXPECT_FALSE(Printer()->Printing());
    ASSERT_TRUE(WaitFor(joFailed));
    EXPECT_EQ(Said(joFailed),
              "The printer KerflineRejecting is not accepting jobs; nothing was printed.");
    EXPECT_FALSE(Saw(Seen, joSent));
    EXPECT_TRUE(LeftInTemp().isEmpty()) << LeftInTemp().join(" ").toStdString();
  }
  Seen.clear();
  {
    // Removed before the job is sent.
    TTestQueue queue("KerflineGone");
    Printer()->LoadSystemPrinters();
  }
  Printer()->SetPrinter("KerflineGone", nullptr);
  {
    TPvPrinter printer;
    printer.BeginDoc();
    printer.Canvas()->Rectangle(1, 1, 2, 2);
    printer.EndDoc();
  }
  ASSERT_TRUE(WaitFor(joFailed));
  EXPECT_EQ(Said(joFailed),
            "The printer KerflineGone is no longer available; nothing was printed.");
  // Removed while the job waits in it.
  {
    TTestQueue queue("KerflineGoing");
    RunTool("cupsdisable", {"KerflineGoing"});
    PrintTo("KerflineGoing");
    ASSERT_TRUE(WaitFor(joWaiting));
  }
  ASSERT_TRUE(WaitFor(joQueueGone));
  EXPECT_EQ(Said(joQueueGone), "The printer KerflineGoing was removed; the job was not printed.");
  EXPECT_TRUE(LeftInTemp().isEmpty()) << LeftInTemp().join(" ").toStdString();
}

// Points libcups (and the tools a test runs) at another server for the scope.
class TScopedCupsServer {
 public:
  explicit TScopedCupsServer(const QByteArray& Socket) : FSaved(qgetenv("CUPS_SERVER")) {
    qputenv("CUPS_SERVER", Socket);
    cupsSetServer(nullptr);  // libcups reads CUPS_SERVER again
  }
  ~TScopedCupsServer() {
    qputenv("CUPS_SERVER", FSaved);
    cupsSetServer(nullptr);
  }
  TScopedCupsServer(const TScopedCupsServer&) = delete;
  TScopedCupsServer& operator=(const TScopedCupsServer&) = delete;

 private:
  QByteArray FSaved;
};

TEST_F(JobReports, AStoppedServerAndNoServerAreSaidInWords) {
  // A second private server, stopped while a job waits in its paused queue.
  QTemporaryDir dir;
  const QString script = KERFLINE_CUPS_SCRIPT;
  const QString sock = RunTool("bash", {script, "start", dir.path()}).trimmed().split('\n').last();
  ASSERT_TRUE(sock.endsWith("cups.sock")) << sock.toStdString();
  {
    TScopedCupsServer second(sock.toUtf8());
    RunTool("cupsdisable", {"KerflineTestPDF"});
    PrintTo("KerflineTestPDF");
    ASSERT_TRUE(WaitFor(joWaiting));
    RunTool("bash", {script, "stop", dir.path()});
    ASSERT_TRUE(WaitFor(joNoServer));
    EXPECT_EQ(Said(joNoServer), "The print server stopped answering; the job may still print.");
    // No server at all: said once, and printing goes to the PDF printer.
    Seen.clear();
    Printer()->LoadSystemPrinters();
    Printer()->LoadSystemPrinters();
    EXPECT_EQ(Printer()->Printers(), std::vector<std::string>{TPdfPrinterDriver::PrinterName});
    ASSERT_EQ(Seen.size(), 1u);
    EXPECT_EQ(Seen[0].Outcome, joToFile);
    EXPECT_EQ(Seen[0].Message, "No print server is running: printing goes to a PDF file.");
  }
  EXPECT_TRUE(LeftInTemp().isEmpty()) << LeftInTemp().join(" ").toStdString();
}

}  // namespace

// ---- Drawing objects on paper ----------------------------------------------------------

#include "../TestPictures.h"
#include "PvObjects.h"

namespace {

struct TThreePageDocument : TPvCaptionProvider {
  std::string ReplaceCaptionTokens(const std::string& Text, int PageNum) override {
    return ::ReplaceCaptionTokens(Text, PageNum, 3);
  }
};

// A Letter portrait page holding one object of most kinds, in whole inches:
// "Page {PAGE}" at (1, 1); a text box (1, 2)-(4, 3); a red rectangle
// (1, 4)-(3, 5); a bitmap (4, 4)-(5, 4.75); a line (1, 6)-(6, 6); a pie in
// (4, 7)-(6, 9); an icon (6, 4)-(7, 5), clear on its left half, over a yellow
// rectangle; and a green ellipse (5, 1)-(7, 3) that is not printable.
void PrintObjectPage() {
  TThreePageDocument document;
  TPvPageList list;
  list.SetPaperSize(Letter);
  TPvPage* page = list.AddPage();
  auto in = [](Extended Inches) { return static_cast<int32_t>(Round(Inches * 2540)); };
  auto place = [&](TPvBaseObject& O, Extended L, Extended T, Extended R, Extended B) {
    O.X = in(L), O.Y = in(T), O.X2 = in(R), O.Y2 = in(B);
    O.Pen = {clBlack, psSolid, 1, 0};
    O.Font = {0, clBlack, "DejaVu Sans", 14, 0};
  };
  auto text = std::make_unique<TPvTextObject>();
  place(*text, 1, 1, 0, 0);
  text->Brush = {clWhite, bsClear};
  text->Text = "Page {PAGE}";
  text->Preview = &document;
  text->PageNum = 2;
  auto box = std::make_unique<TPvTextBoxObject>();
  place(*box, 1, 2, 4, 3);
  box->Brush = {clWhite, bsSolid};
  box->Text = "Boxed words";
  auto rect = std::make_unique<TPvRectangleShape>();
  place(*rect, 1, 4, 3, 5);
  rect->Brush = {clRed, bsSolid};
  auto picture = std::make_unique<TPvGraphicObject>();
  place(*picture, 4, 4, 5, 4.75L);
  // Columns of 16 pixels: the PDF path may compress pictures as JPEG, which
  // blurs colours across the smallest ones.
  auto bitmap = std::make_unique<TBitmap>();
  bitmap->SetSize(64, 48);
  const TColor columns[4] = {clRed, clLime, clBlue, clWhite};
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 64; ++x) bitmap->SetPixel(x, y, columns[x / 16]);
  picture->Graphic = std::move(bitmap);
  auto line = std::make_unique<TPvLineObject>();
  place(*line, 1, 6, 6, 6);
  line->Pen.Width = 8;
  auto pie = std::make_unique<TPvPieShape>();
  place(*pie, 4, 7, 6, 9);
  pie->Brush = {clBlue, bsSolid};
  pie->StartX = in(6), pie->StartY = in(8), pie->EndX = in(5), pie->EndY = in(7);
  auto under = std::make_unique<TPvRectangleShape>();
  place(*under, 5.8L, 3.8L, 7.2L, 5.2L);
  under->Brush = {clYellow, bsSolid};
  auto icon = std::make_unique<TPvGraphicObject>();
  place(*icon, 6, 4, 7, 5);
  icon->Graphic = TestIcon();
  auto hidden = std::make_unique<TPvEllipseShape>();
  place(*hidden, 5, 1, 7, 3);
  hidden->Brush = {clLime, bsSolid};
  hidden->Printable = false;
  page->AddObject(std::move(text));
  page->AddObject(std::move(box));
  page->AddObject(std::move(rect));
  page->AddObject(std::move(picture));
  page->AddObject(std::move(line));
  page->AddObject(std::move(pie));
  page->AddObject(std::move(under));
  page->AddObject(std::move(icon));
  page->AddObject(std::move(hidden));
  TPvPrinter printer;
  printer.ApplyOrientation(pvPortrait);
  printer.BeginDoc();
  ASSERT_TRUE(printer.Printing());
  page->PrintTo(&printer);
  printer.EndDoc();
}

QImage PageImage(const QString& File, int Dpi) {
  const QString base =
      QDir::tempPath() + QString("/kerfline-objects-%1").arg(QCoreApplication::applicationPid());
  RunTool("pdftoppm", {"-r", QString::number(Dpi), "-png", "-singlefile", File, base});
  QImage img(base + ".png");
  QFile::remove(base + ".png");
  return img.convertToFormat(QImage::Format_RGB32);
}

// Near a colour, allowing for the anti-aliasing and colour handling of the
// PDF path.
bool Near(const QColor& A, const QColor& B) {
  return std::abs(A.red() - B.red()) < 40 && std::abs(A.green() - B.green()) < 40 &&
         std::abs(A.blue() - B.blue()) < 40;
}

void CheckObjectPage(const QString& File) {
  TPdf pdf(File);
  ASSERT_EQ(pdf.Pages.size(), 1u);
  EXPECT_EQ(pdf.Pages[0], QSizeF(612, 792));
  EXPECT_TRUE(pdf.Text.contains("Page 2")) << pdf.Text.toStdString();  // the token replaced
  EXPECT_FALSE(pdf.Text.contains("{PAGE}"));
  const QRectF page = WordBox(pdf.Boxes, "Page");
  EXPECT_NEAR(page.left(), 72, 1);
  EXPECT_NEAR(page.top(), 72, 3);
  const QRectF boxed = WordBox(pdf.Boxes, "Boxed");
  EXPECT_TRUE(QRectF(72, 144, 216, 72).contains(boxed)) << boxed.x() << "," << boxed.y();
  const QImage img = PageImage(File, 100);
  ASSERT_EQ(img.size(), QSize(850, 1100));
  auto at = [&](int x, int y) { return img.pixelColor(x, y); };
  EXPECT_TRUE(Near(at(200, 450), Qt::red));   // the rectangle
  EXPECT_TRUE(Near(at(90, 450), Qt::white));  // and left of it
  EXPECT_TRUE(Near(at(412, 437), Qt::red));   // the bitmap's columns
  EXPECT_TRUE(Near(at(437, 437), Qt::green));
  EXPECT_TRUE(Near(at(462, 437), Qt::blue));
  EXPECT_TRUE(Near(at(350, 600), Qt::black));   // the line
  EXPECT_TRUE(Near(at(520, 780), Qt::blue));    // inside the pie's quarter
  EXPECT_TRUE(Near(at(480, 820), Qt::white));   // outside it
  EXPECT_TRUE(Near(at(600, 200), Qt::white));   // the ellipse is not printed
  EXPECT_TRUE(Near(at(625, 450), Qt::yellow));  // through the icon's clear half
  EXPECT_TRUE(Near(at(675, 450), Qt::red));     // its opaque half
}

TEST(ObjectsOnPaper, ThroughThePdfPrinter) {
  const QString file = UseBuiltInPdfPrinter("kerfline-e2e-objects.pdf");
  PrintObjectPage();
  CheckObjectPage(file);
}

TEST(ObjectsOnPaper, ThroughTheCupsQueue) {
  const QString out = TestQueueOutput();
  if (out.isEmpty()) GTEST_SKIP() << "no test CUPS server (scripts/test.sh starts one)";
  Printer()->SetPrinter("KerflineTestPDF", nullptr);
  PrintObjectPage();
  WaitForQueue(out);
  CheckObjectPage(out);
}

}  // namespace

// ---- Every print ends in the truth ---------------------------------------------------

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QPrintDialog>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTimer>

#include <sys/resource.h>
#include <sys/statvfs.h>
#include <csignal>

#include "RichEdit.h"

namespace {

// One portrait Letter page: a 5-inch line at 2 in from the top and a 1-inch
// square at (1, 3)-(2, 4), in a one-point pen: lengths and an asymmetric
// place, so shrinking, tiling and mirroring all show.
void PrintRuler(TPvPrinter& P) {
  P.ApplyOrientation(pvPortrait);
  P.BeginDoc();
  ASSERT_TRUE(P.Printing());
  TPvPrinterCanvas* c = P.Canvas();
  c->Pen()->SetWidth(4);
  c->Pen()->SetColor(clBlack);
  c->Brush()->SetStyle(bsClear);
  c->MoveTo(1, 2);
  c->LineTo(6, 2);
  c->MoveTo(1, 3);
  c->LineTo(2, 3);
  c->LineTo(2, 4);
  c->LineTo(1, 4);
  c->LineTo(1, 3);
  P.EndDoc();
}

// The ruler's ink on the first page of File, at 600 dpi: where the rules lie
// and how long the line is, each within 0.2 mm of what was drawn.
void ExpectRulerOneToOne(const QString& File, const std::string& Where) {
  const TPdf pdf(File);
  ASSERT_EQ(pdf.Pages.size(), 1u) << Where;
  EXPECT_EQ(pdf.Pages[0], QSizeF(612, 792)) << Where;
  const TRules r = FindRules(File, 1, 0.9);
  EXPECT_TRUE(At(Positions(r.Vertical), {1, 2}))
      << Where << ": vertical rules at " << Show(Positions(r.Vertical));
  EXPECT_TRUE(At(Positions(r.Horizontal), {2, 3, 4}))
      << Where << ": horizontal rules at " << Show(Positions(r.Horizontal));
  ASSERT_FALSE(r.Horizontal.empty()) << Where;
  // Square caps add the pen's width (one point) to the line's length.
  EXPECT_NEAR(r.Horizontal[0].Length, 5 + 1.0 / 72, Within) << Where;
}

TEST_F(JobReports, QueuesNamedWithPercentAndAccentPrintAndAreReportedPrinted) {
  // Both lie on the Minus90 PPD, so reading the wrong queue's PPD shows too.
  for (const QString& name : {QString("KFREL%41"), QString::fromUtf8("Atelier\u00e9")}) {
    const std::string where = name.toStdString();
    TTestQueue queue(name, {}, "minus90.ppd");
    const QString out = TTestQueue::Output(name);
    Seen.clear();
    Printer()->LoadSystemPrinters();
    EXPECT_EQ(CupsLandscapeTurn(name.toStdString()), ltMinus90) << where;
    Printer()->SetPrinter(name.toStdString(), nullptr);
    // Paused first, so the queue is looked at while the job waits in it.
    RunTool("cupsdisable", {name});
    {
      TPvPrinter printer;
      PrintRuler(printer);
    }
    ASSERT_TRUE(WaitFor(joWaiting)) << where << ": " << (Seen.empty() ? "" : Seen.back().Message);
    EXPECT_EQ(Said(joWaiting), "Waiting: the printer " + where + " is paused (Paused).");
    RunTool("cupsenable", {name});
    ASSERT_TRUE(WaitFor(joPrinted)) << where << ": " << (Seen.empty() ? "" : Seen.back().Message);
    EXPECT_EQ(Said(joPrinted), "Printed on " + where + ".");
    EXPECT_FALSE(Saw(Seen, joQueueGone) || Saw(Seen, joFailed)) << where;
    WaitForQueue(out, name);
    ExpectRulerOneToOne(out, where);
  }
}

TEST_F(JobReports, AQueuesDefaultsNeitherShrinkTileNorMirrorThePattern) {
  const std::pair<QString, QString> queues[] = {{"KerflineNumberUp", "number-up-default=2"},
                                                {"KerflineMirror", "mirror-default=true"},
                                                {"KerflineFitToPage", "fit-to-page-default=true"}};
  for (const auto& [name, option] : queues) {
    const std::string where = option.toStdString();
    TTestQueue queue(name, {"-o", option});
    const QString out = TTestQueue::Output(name);
    Seen.clear();
    Printer()->LoadSystemPrinters();
    Printer()->SetPrinter(name.toStdString(), nullptr);
    {
      TPvPrinter printer;
      PrintRuler(printer);
    }
    ASSERT_TRUE(WaitFor(joPrinted)) << where;
    WaitForQueue(out, name);
    ExpectRulerOneToOne(out, where);
  }
}

// Answers the next print dialog the way a user would: picks Queue in the
// list of printers and prints.
class TDialogUser {
 public:
  explicit TDialogUser(const QString& Queue) {
    QObject::connect(&FTimer, &QTimer::timeout, [this, Queue] {
      auto* dialog = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget());
      if (!dialog) return;
      FTimer.stop();
      auto* printers = dialog->findChild<QComboBox*>("printers");
      Found = printers && printers->findText(Queue) >= 0;
      if (!Found) {
        dialog->reject();
        return;
      }
      printers->setCurrentIndex(printers->findText(Queue));
      dialog->accept();
    });
    FTimer.start(50);
  }
  bool Found = false;

 private:
  QTimer FTimer;
};

TEST_F(JobReports, AQueueAddedAfterStartIsChosenInTheDialogAndPrints) {
  Printer()->LoadSystemPrinters();  // as the program does when it starts
  TTestQueue late("KerflineLate");  // then the queue is added
  const QString out = TTestQueue::Output("KerflineLate");
  TPrintDialog dialog;
  {
    TDialogUser user("KerflineLate");
    TPvPrinter printer;
    printer.SetPrintDialog(&dialog);
    PrintRuler(printer);
    ASSERT_TRUE(user.Found) << "the dialog does not offer KerflineLate";
  }
  ASSERT_TRUE(WaitFor(joPrinted)) << (Seen.empty() ? "" : Seen.back().Message);
  EXPECT_EQ(Said(joPrinted), "Printed on KerflineLate.");
  WaitForQueue(out, "KerflineLate");
  ExpectRulerOneToOne(out, "the late queue");

  // Two pages a sheet chosen in the dialog stand in place of one page a
  // sheet: each page at 5.5 / 8.5 of its size on the turned sheet.
  QFile::remove(out);
  Seen.clear();
  TScopedValue<std::function<bool(TPrinter&)>> chosen{
      TPrintDialog::Runner, [](TPrinter& P) {
        P.SetPrinter("KerflineLate", nullptr);
        P.Driver()->DialogOptions = {{"number-up", "2"}};
        return true;
      }};
  {
    TPvPrinter printer;
    printer.SetPrintDialog(&dialog);
    PrintRuler(printer);
  }
  ASSERT_TRUE(WaitFor(joPrinted));
  WaitForQueue(out, "KerflineLate");
  const TRules r = FindRules(out, 1, 0.5);
  double longest = 0;
  for (const TRule& rule : r.Horizontal) longest = std::max(longest, rule.Length);
  for (const TRule& rule : r.Vertical) longest = std::max(longest, rule.Length);
  EXPECT_NEAR(longest, (5 + 1.0 / 72) * 5.5 / 8.5, 0.02) << "two a sheet";
}

// Answers the next print dialog with Act (which accepts or rejects it).
class TDialogAnswer {
 public:
  explicit TDialogAnswer(std::function<void(QPrintDialog&)> Act) {
    QObject::connect(&FTimer, &QTimer::timeout, [this, Act] {
      auto* dialog = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget());
      if (!dialog || !dialog->isVisible()) return;
      FTimer.stop();
      Answered = true;
      Act(*dialog);
    });
    FTimer.start(50);
  }
  bool Answered = false;

 private:
  QTimer FTimer;
};

TEST_F(JobReports, TheFilePrinterChosenInTheDialogIsOfferedAgainUnderThePatternsName) {
  QTemporaryDir home;
  TScopedEnvironment homeDir{"HOME", home.path().toUtf8()};
  TScopedEnvironment config{"XDG_CONFIG_HOME", (home.path() + "/.config").toUtf8()};
  TScopedValue<std::string> name{TPdfPrinterDriver::DocumentName, "BARTHOLOMEW"};
  Printer()->LoadSystemPrinters();
  ASSERT_EQ(Printer()->Driver()->Name(), "KerflineTestPDF");
  TPrintDialog dialog;
  const QString first = home.path() + "/first.pdf";
  {
    // The user picks the file printer and names a file.
    TDialogAnswer answer([&first](QPrintDialog& D) {
      auto* printers = D.findChild<QComboBox*>("printers");
      auto* file = D.findChild<QLineEdit*>("filename");
      if (!printers || !file) return D.reject();
      printers->setCurrentIndex(printers->findText(TPdfPrinterDriver::PrinterName));
      file->setText(first);
      D.accept();
    });
    TPvPrinter printer;
    printer.SetPrintDialog(&dialog);
    PrintRuler(printer);
    ASSERT_TRUE(answer.Answered);
  }
  ASSERT_TRUE(WaitFor(joPrinted));
  ExpectRulerOneToOne(first, "the first file");
  // The next print offers the same printer, the file named after the pattern.
  Seen.clear();
  QString offered, offeredFile;
  {
    TDialogAnswer answer([&](QPrintDialog& D) {
      auto* printers = D.findChild<QComboBox*>("printers");
      auto* file = D.findChild<QLineEdit*>("filename");
      if (!printers || !file) return D.reject();
      offered = printers->currentText();
      offeredFile = file->text();
      D.accept();
    });
    TPvPrinter printer;
    printer.SetPrintDialog(&dialog);
    PrintRuler(printer);
    ASSERT_TRUE(answer.Answered);
  }
  const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  ASSERT_TRUE(documents.startsWith(home.path())) << documents.toStdString();
  const QString second = documents + "/BARTHOLOMEW.pdf";
  EXPECT_EQ(offered.toStdString(), TPdfPrinterDriver::PrinterName);
  EXPECT_EQ(offeredFile.toStdString(), second.toStdString());
  ASSERT_TRUE(WaitFor(joPrinted));
  EXPECT_EQ(Said(joPrinted), "Saved as " + second.toStdString() + ".");
  ExpectRulerOneToOne(second, "the file named after the pattern");
}

// Points libcups at a second private server, started for the scope.
class TSecondServer {
 public:
  TSecondServer() {
    FSocket =
        RunTool("bash", {KERFLINE_CUPS_SCRIPT, "start", FDir.path()}).trimmed().split('\n').last();
    if (FSocket.endsWith("cups.sock"))
      FScope = std::make_unique<TScopedCupsServer>(FSocket.toUtf8());
  }
  ~TSecondServer() {
    FScope.reset();
    Signal(SIGCONT);
    RunTool("bash", {KERFLINE_CUPS_SCRIPT, "stop", FDir.path()});
  }
  TSecondServer(const TSecondServer&) = delete;
  TSecondServer& operator=(const TSecondServer&) = delete;
  bool Running() const { return FScope != nullptr; }
  QString Output() const { return FDir.path() + "/out/job.pdf"; }
  // Stops or resumes the server's process.
  void Signal(int Which) const {
    QFile pid(FDir.path() + "/cupsd.pid");
    if (pid.open(QIODevice::ReadOnly)) ::kill(pid.readAll().trimmed().toInt(), Which);
  }

 private:
  // Not in the test's private TMPDIR: the server's filters run as another
  // user and must reach their folder.
  QTemporaryDir FDir{"/tmp/kerfline-second-XXXXXX"};
  QString FSocket;
  std::unique_ptr<TScopedCupsServer> FScope;
};

TEST_F(JobReports, AStalledServerIsNotKnownYetThenUnknownNeverARemovedJob) {
  struct TCase {
    int StallMilliseconds;
    bool ExpectPrinted;  // else the outcome is said unknown
  };
  // A stall shorter than the bounded wait, then one longer.
  const TCase cases[] = {{3000, true}, {4000, false}};
  for (const TCase& c : cases) {
    const std::string where = std::to_string(c.StallMilliseconds) + " ms stalled";
    TScopedValue<int> bound{CupsJobUnknownAfterMilliseconds, c.ExpectPrinted ? 20000 : 1500};
    TSecondServer server;
    ASSERT_TRUE(server.Running());
    Seen.clear();
    RunTool("cupsdisable", {"KerflineTestPDF"});  // the job waits while the server stalls
    Printer()->LoadSystemPrinters();
    Printer()->SetPrinter("KerflineTestPDF", nullptr);
    {
      TPvPrinter printer;
      PrintRuler(printer);
    }
    ASSERT_TRUE(WaitFor(joWaiting)) << where;
    server.Signal(SIGSTOP);
    // Looks at the job keep failing meanwhile (each gives up after 0.5 s).
    for (QElapsedTimer t; !t.isValid() || t.elapsed() < c.StallMilliseconds;) {
      if (!t.isValid()) t.start();
      QCoreApplication::processEvents();
      QThread::msleep(20);
    }
    server.Signal(SIGCONT);
    RunTool("cupsenable", {"KerflineTestPDF"});
    if (c.ExpectPrinted) {
      ASSERT_TRUE(WaitFor(joPrinted)) << where << ": " << Seen.back().Message;
      WaitForQueue(server.Output());
      ExpectRulerOneToOne(server.Output(), where);
    } else {
      ASSERT_TRUE(WaitFor(joNoServer)) << where;
      EXPECT_EQ(Said(joNoServer), "The print server stopped answering; the job may still print.");
      EXPECT_EQ(Seen.back().Outcome, joNoServer) << where << ": said last";
    }
    EXPECT_FALSE(Saw(Seen, joFailed) || Saw(Seen, joQueueGone))
        << where << ": " << Said(joFailed) << Said(joQueueGone);
  }
}

TEST_F(JobReports, AJobTheServerForgetsOnceFinishedEndsAsPrintedAndIsDropped) {
  // A server that keeps no job history, looked at only after it has
  // printed the job and forgotten it.
  TScopedEnvironment noHistory{"KERFLINE_CUPS_HISTORY", "No"};
  TScopedValue<int> slow{CupsJobPollMilliseconds, 4000};
  TScopedValue<int> bound{CupsJobUnknownAfterMilliseconds, 20000};
  TSecondServer server;
  ASSERT_TRUE(server.Running());
  PrintTo("KerflineTestPDF");
  WaitForQueue(server.Output());
  ASSERT_TRUE(WaitFor(joPrinted)) << (Seen.empty() ? "" : Seen.back().Message);
  EXPECT_EQ(Said(joPrinted), "Printed on KerflineTestPDF.");
  EXPECT_FALSE(Saw(Seen, joFailed)) << Said(joFailed);
  for (int i = 0; i < 100 && CupsJobsFollowed() > 0; ++i) {
    QCoreApplication::processEvents();
    QThread::msleep(20);
  }
  EXPECT_EQ(CupsJobsFollowed(), 0) << "a finished job is still followed";
}

TEST_F(JobReports, AServerThatStopsAnsweringEndsTheJobWithAMessageAndHoldsNothingUp) {
  TSecondServer server;
  ASSERT_TRUE(server.Running());
  Printer()->LoadSystemPrinters();
  Printer()->SetPrinter("KerflineTestPDF", nullptr);
  server.Signal(SIGSTOP);  // it takes connections and answers none
  {
    TPvPrinter printer;
    PrintRuler(printer);
  }
  // The job went to the print server's own thread; this one ran on, and
  // what became of the job comes later.
  EXPECT_TRUE(Seen.empty()) << Seen.front().Message;
  EXPECT_FALSE(Printer()->Printing());
  ASSERT_TRUE(WaitFor(joNoServer));
  EXPECT_EQ(Said(joNoServer),
            "The print server did not answer; nothing was sent to KerflineTestPDF.");
  EXPECT_TRUE(LeftInTemp().isEmpty()) << LeftInTemp().join(" ").toStdString();
}

TEST_F(JobReports, ASilentServerIsAskedForItsQueuesWithoutWaitingAndSaidSo) {
  TSilentServer silent;
  ASSERT_TRUE(silent.Listening());
  Printer()->SetDrivers({});
  Printer()->RequestSystemPrinters();
  // The PDF printer stands in while the answer is awaited.
  EXPECT_TRUE(Printer()->SystemPrintersPending());
  EXPECT_EQ(Printer()->Printers(), std::vector<std::string>{TPdfPrinterDriver::PrinterName});
  EXPECT_EQ(Printer()->Driver()->Name(), TPdfPrinterDriver::PrinterName);
  // Each request gives up after its time limit (0.5 s here).
  for (int i = 0; i < 600 && Printer()->SystemPrintersPending(); ++i) {
    QCoreApplication::processEvents();
    QThread::msleep(50);
  }
  EXPECT_FALSE(Printer()->SystemPrintersPending());
  EXPECT_EQ(Printer()->Printers(), std::vector<std::string>{TPdfPrinterDriver::PrinterName});
  EXPECT_FALSE(CupsServerAnswered());
}

// A job started through the engine's printer at once after start-up, the
// queues still being asked for, waits for the server's answer and goes to
// its default queue, not to the PDF printer standing in meanwhile (whose
// save dialog an offscreen test would wait on for ever). Through the
// preview's printer and through the engine's printer itself.
TEST_F(JobReports, AJobStartedBeforeTheQueuesArriveGoesToTheDefaultQueue) {
  const QString out = qEnvironmentVariable("KERFLINE_CUPS_DIR") + "/out/job.pdf";
  for (const bool preview : {true, false}) {
    SCOPED_TRACE(preview ? "the preview's printer" : "the engine's printer");
    QFile::remove(out);
    Seen.clear();
    TScopedValue<int> slow{CupsRequestMilliseconds, 5000};
    Printer()->SetDrivers({});
    Printer()->RequestSystemPrinters();
    ASSERT_TRUE(Printer()->SystemPrintersPending());
    ASSERT_EQ(Printer()->Driver()->Name(), TPdfPrinterDriver::PrinterName);
    if (preview) {
      TPvPrinter printer;
      printer.SetTitle("Kerfline cold start");
      printer.BeginDoc();
      ASSERT_TRUE(printer.Printing());
      printer.Canvas()->Rectangle(1, 1, 2, 2);
      printer.EndDoc();
    } else {
      Printer()->BeginDoc();
      ASSERT_TRUE(Printer()->Printing());
      Printer()->Canvas()->Rectangle(100, 100, 200, 200);
      Printer()->EndDoc();
    }
    EXPECT_FALSE(Printer()->SystemPrintersPending());
    EXPECT_EQ(Printer()->Driver()->Name(), "KerflineTestPDF");
    ASSERT_TRUE(WaitFor(joPrinted)) << "no outcome";
    EXPECT_EQ(Said(joPrinted), "Printed on KerflineTestPDF.");
    WaitForQueue(out);
    EXPECT_TRUE(QFileInfo::exists(out));
  }
}

// Runs Print and gives the message it failed with (empty when it did not).
template <typename F>
std::string FailureOf(F Print) {
  try {
    Print();
  } catch (const Exception& e) {
    return e.Message();
  }
  return {};
}

TEST(FullDisk, ThePdfPrinterSaysSoAndLeavesTheOldFileAsItWas) {
  TFullFolder full;
  const QString file = full.Path() + "/pattern.pdf";
  {
    QFile old(file);  // an earlier pattern of that name
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old");
  }
  Printer()->LoadSystemPrinters();
  Printer()->SetPrinter(TPdfPrinterDriver::PrinterName, nullptr);
  dynamic_cast<TPdfPrinterDriver*>(Printer()->Driver())->OutputFile = file.toStdString();
  std::vector<TJobStatus> seen;
  Printer()->OnJobStatus = [&seen](const TJobStatus& S) { seen.push_back(S); };
  full.Limit();
  const std::string failure = FailureOf([] {
    TPvPrinter printer;
    PrintRuler(printer);
  });
  full.Unlimit();
  Printer()->OnJobStatus = nullptr;
  EXPECT_EQ(failure,
            "The pattern could not be written: " + full.Reason() + " (" + file.toStdString() + ")");
  EXPECT_FALSE(Printer()->Printing());
  EXPECT_FALSE(Saw(seen, joPrinted)) << "said saved";
  EXPECT_EQ(full.Files(), QStringList{"pattern.pdf"});  // no half file beside it
  QFile old(file);
  ASSERT_TRUE(old.open(QIODevice::ReadOnly));
  EXPECT_EQ(old.readAll(), "old");
  old.close();
  // With room again, the same job is saved whole and measures 1:1.
  TPvPrinter printer;
  PrintRuler(printer);
  ExpectRulerOneToOne(file, "with room");
}

TEST_F(JobReports, AFullTemporaryFolderSendsNothingToTheQueue) {
  TFullFolder full;
  const QString out = TestQueueOutput();
  Printer()->SetPrinter("KerflineTestPDF", nullptr);
  {
    TScopedEnvironment where{"TMPDIR", full.Path().toUtf8()};
    full.Limit();
    const std::string failure = FailureOf([] {
      TPvPrinter printer;
      PrintRuler(printer);
    });
    full.Unlimit();
    EXPECT_EQ(failure.rfind("The pattern could not be written: " + full.Reason() + " (" +
                                full.Path().toStdString() + "/kerfline-job-",
                            0),
              0u)
        << failure;
    EXPECT_TRUE(Seen.empty()) << Seen.front().Message;  // not even "Sent to"
    EXPECT_TRUE(RunTool("lpstat", {"-o", "KerflineTestPDF"}).trimmed().isEmpty());
    EXPECT_TRUE(full.Files().isEmpty()) << full.Files().join(" ").toStdString();
    // With room again, the job goes.
    TPvPrinter printer;
    PrintRuler(printer);
  }
  ASSERT_TRUE(WaitFor(joPrinted));
  WaitForQueue(out);
  ExpectRulerOneToOne(out, "with room");
  EXPECT_TRUE(full.Files().isEmpty()) << full.Files().join(" ").toStdString();
}

TEST(PastedPattern, OneLineInTheEditorIsOneLineOnPaper) {
  // The program's pattern editor, with text pasted from elsewhere.
  TRichEdit editor;
  editor.SetPlainText(true);
  editor.SetWantReturns(false);
  editor.SetWordWrap(false);
  editor.SetAlignment(taCenter);
  editor.Font()->SetName("DejaVu Sans");
  editor.Font()->SetSize(60);
  QApplication::clipboard()->setText(QString::fromUtf16(u"AB\u2028CD\u2029EF") + QChar(0) + "G\vH");
  editor.PasteFromClipboard();
  ASSERT_EQ(editor.Text(), "AB CD EFGH");
  std::string rtf;
  editor.StreamOut(SF_RTF, [&](uint8_t* Buffer, int32_t Count, int32_t& Done) {
    rtf.append(reinterpret_cast<char*>(Buffer), Count);
    Done = Count;
    return 0;
  });
  // Printed as the program prints a pattern page, to the PDF printer.
  const QString file = UseBuiltInPdfPrinter("kerfline-e2e-pasted.pdf");
  TPvMargins margins;
  TPvPageList list;
  list.SetMargins(&margins);
  list.SetOrientation(pvLandscape);
  list.SetPaperSize(Letter);
  PrintRtfPage(list, list.AddPage(), rtf);
  const TPdf pdf(file);
  ASSERT_EQ(pdf.Pages.size(), 1u);
  EXPECT_EQ(pdf.Text.simplified(), "AB CD EFGH");
  // Every word on one line, each as tall as the font's line at 60 points.
  const QRectF ab = WordBox(pdf.Boxes, "AB"), cd = WordBox(pdf.Boxes, "CD"),
               efgh = WordBox(pdf.Boxes, "EFGH");
  ASSERT_FALSE(ab.isEmpty() || cd.isEmpty() || efgh.isEmpty()) << pdf.Boxes.toStdString();
  EXPECT_NEAR(cd.top(), ab.top(), 0.5);
  EXPECT_NEAR(efgh.top(), ab.top(), 0.5);
  EXPECT_LT(ab.right(), cd.left());
  EXPECT_LT(cd.right(), efgh.left());
  QFont f("DejaVu Sans");
  f.setPointSizeF(60);
  const QFontMetricsF m(f, nullptr);
  EXPECT_NEAR(ab.height() * 96 / 72, m.height(), 2) << "the font's size, 1:1";
}

// ---- Rich text laid out for one paper, printed through a queue of another ----------------

}  // namespace

#include "Application.h"
#include "PvErrors.h"
#include "PvPreview.h"
#include "PvRtfPreview.h"

namespace {

// A preview holding numbered words (W1 W2 ...) at 20 points over several
// landscape Letter pages, as the rich-text component lays them out.
class TLetterText {
 public:
  static constexpr int Words = 900;
  TLetterText() {
    preview.SetPaperSize(Letter);
    preview.SetOrientation(pvLandscape);
    preview.PvPrinter()->SetPrintDialog(&dialog);
    rtf.SetPreview(&preview);
    std::string text = "{\\rtf1{\\fonttbl{\\f0 DejaVu Sans;}}\\f0\\fs40 ";
    for (int i = 1; i <= Words; ++i) text += "W" + std::to_string(i) + " ";
    text += "\\par}";
    LoadRtfText(editor.get(), text);
    rtf.RichEditToPreview(editor.get());
  }
  TPvPreview preview{nullptr};
  TPvRtfPreview rtf{nullptr};
  TPrintDialog dialog;
  std::unique_ptr<TCustomRichEdit> editor = NewRichEdit();
};

TEST_F(JobReports, TextLaidOutForLetterPrintsWholeOnLetterThroughAnA4Queue) {
  TTestQueue queue("KerflineA4", {"-o", "PageSize=A4"});
  const QString out = TTestQueue::Output("KerflineA4");
  Printer()->LoadSystemPrinters();
  Printer()->SetPrinter("KerflineA4", nullptr);
  TDevMode* mode = nullptr;
  std::string device, driver, port;
  Printer()->GetPrinter(device, driver, port, mode);
  ASSERT_EQ(mode->dmPaperSize, DMPAPER_A4) << "the queue's own paper";
  TLetterText text;
  ASSERT_GE(text.preview.NumPages(), 2);
  int16_t offered = 0;
  TScopedValue<std::function<bool(TPrinter&)>> accept{TPrintDialog::Runner, [&](TPrinter& P) {
                                                        std::string d, r, o;
                                                        TDevMode* m = nullptr;
                                                        P.GetPrinter(d, r, o, m);
                                                        offered = m->dmPaperSize;
                                                        return true;
                                                      }};
  text.preview.Print();
  EXPECT_EQ(offered, DMPAPER_LETTER) << "the dialog offers the pages' paper";
  ASSERT_TRUE(WaitFor(joPrinted));
  WaitForQueue(out, "KerflineA4");
  const TPdf pdf(out);
  ASSERT_EQ(static_cast<int>(pdf.Pages.size()), text.preview.NumPages());
  for (const QSizeF& page : pdf.Pages) EXPECT_EQ(page, QSizeF(612, 792));  // Letter, turned
  // Every word is on paper, each once: none fell between two pages.
  QStringList missing;
  const QStringList words = pdf.Text.split(QRegularExpression("\\s+"), Qt::SkipEmptyParts);
  for (int i = 1; i <= TLetterText::Words; ++i)
    if (words.count("W" + QString::number(i)) != 1) missing << "W" + QString::number(i);
  EXPECT_TRUE(missing.isEmpty()) << missing.join(" ").toStdString();
}

// Cancel taken while the progress handler runs events (as the program's
// progress window does), on a job to the queue: the run ends as cancelled,
// without an error, and nothing reaches the queue.
TEST_F(JobReports, ACancelTakenInTheProgressHandlerSendsNothing) {
  const QString out = TestQueueOutput();
  Printer()->SetPrinter("KerflineTestPDF", nullptr);
  TLetterText text;
  ASSERT_GE(text.preview.NumPages(), 3);
  TScopedValue<std::function<bool(TPrinter&)>> accept{TPrintDialog::Runner,
                                                      [](TPrinter&) { return true; }};
  int progress = 0;
  bool aborted = false;
  text.preview.OnPrintProgress = [&](TObject*, int, int) {
    if (++progress != 1) return;
    QTimer::singleShot(0, [&] { text.preview.PvPrinter()->Abort(); });
    QCoreApplication::processEvents();
  };
  text.preview.OnAbortPrint = [&](TObject*) { aborted = true; };
  EXPECT_NO_THROW(text.preview.Print());
  EXPECT_EQ(progress, 1);
  EXPECT_TRUE(aborted);
  EXPECT_FALSE(Printer()->Printing());
  for (int i = 0; i < 10; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  EXPECT_FALSE(Saw(Seen, joSent)) << "no job went to the queue";
  EXPECT_FALSE(QFileInfo::exists(out));
}

TEST_F(JobReports, APaperTooSmallForThePagesIsSaidAndNothingPrints) {
  const QString out = TestQueueOutput();
  Printer()->SetPrinter("KerflineTestPDF", nullptr);
  TLetterText text;
  std::vector<std::string> boxes;
  TScopedValue<decltype(Application::MessageBoxHook)> hook{
      Application::MessageBoxHook, [&](const std::string&, const std::string&,
                                       const std::string& Text) { boxes.push_back(Text); }};
  // The user picks A5 in the dialog.
  TScopedValue<std::function<bool(TPrinter&)>> smaller{TPrintDialog::Runner, [](TPrinter& P) {
                                                         P.LockDevMode()->dmPaperSize = DMPAPER_A5;
                                                         P.UnlockDevMode();
                                                         return true;
                                                       }};
  bool aborted = false;
  text.preview.OnAbortPrint = [&](TObject*) { aborted = true; };
  text.preview.Print();
  EXPECT_TRUE(aborted);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0],
            ErrorText(&text.preview,
                      "The pages are laid out for Letter paper, and the paper chosen for printing "
                      "is too small for them: the text of page 1 would be cut off. Nothing was "
                      "printed; choose Letter paper (or a larger one) in the print dialog."));
  EXPECT_FALSE(Printer()->Printing());
  EXPECT_FALSE(Saw(Seen, joSent)) << "no job went to the queue";
  EXPECT_FALSE(QFileInfo::exists(out));
}

}  // namespace
