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

#include "PvPrinter.h"
#include "PvRtfFuncs.h"
#include "PvTypes.h"
#include "RichText.h"

namespace {

QString Run(const QString& Program, const QStringList& Args) {
  QProcess p;
  p.start(Program, Args);
  p.waitForFinished(120000);
  return QString::fromUtf8(p.readAllStandardOutput());
}

// Size in points of each page, and the text, as poppler reads them.
struct TPdf {
  std::vector<QSizeF> Pages;
  QString Text;
  QString Boxes;  // pdftotext -bbox output
  explicit TPdf(const QString& File) {
    const QString info = Run("pdfinfo", {"-f", "1", "-l", "99", File});
    for (const QString& line : info.split('\n')) {
      const auto m = QRegularExpression(R"(^Page\s+\d+ size:\s+([\d.]+) x ([\d.]+))").match(line);
      if (m.hasMatch()) Pages.emplace_back(m.captured(1).toDouble(), m.captured(2).toDouble());
    }
    // Ligatures (the "fl" of Kerfline) read back as their letters.
    Text = Run("pdftotext", {"-layout", File, "-"}).normalized(QString::NormalizationForm_KC);
    Boxes = Run("pdftotext", {"-bbox", File, "-"});
  }
};

// Lengths, in pixels at 600 dpi, of the long straight runs of ink on a page:
// horizontal and vertical runs of at least 300 pixels.
std::vector<int> LongRuns(const QString& File, int Page) {
  const QString base =
      QDir::tempPath() +
      QString("/kerfline-measure-%1-%2").arg(QCoreApplication::applicationPid()).arg(Page);
  Run("pdftoppm", {"-r", "600", "-gray", "-f", QString::number(Page), "-l", QString::number(Page),
                   "-singlefile", File, base});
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

// The file the test CUPS queue writes, emptied, with the system's printers
// loaded; empty when no test server runs.
QString TestQueueOutput() {
  const QString dir = qEnvironmentVariable("KERFLINE_CUPS_DIR");
  if (dir.isEmpty() || qEnvironmentVariableIsEmpty("CUPS_SERVER")) return {};
  const QString out = dir + "/out/job.pdf";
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
void WaitForQueue(const QString& Out) {
  for (int i = 0; i < 240; ++i) {
    if (Run("lpstat", {"-o", "KerflineTestPDF"}).trimmed().isEmpty() && QFileInfo::exists(Out))
      return;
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
  EXPECT_EQ(Printer()->Driver()->Name(), "KerflineTestPDF");  // the server's default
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
  TPvRtfInformation* info = list.RtfInformation();
  info->AdoptRichEdit(NewRichEdit());
  LoadRtfText(info->RichEdit(), "{\\rtf1{\\fonttbl{\\f0 DejaVu Sans;}}\\qc\\f0\\fs240 .ADAM/\\par}");
  info->AddOffset({}, 1, 0, -1, 1, 1);
  TPvPrinter printer;
  printer.ApplyOrientation(pvLandscape);
  printer.BeginDoc();
  ASSERT_TRUE(printer.Printing());
  page->PrintTo(&printer);
  printer.EndDoc();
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
