// One pattern job for every way in: the command line makes no widget at
// all, the window's export leaves the user's printer and its reports alone,
// and the window and the command line lay the same job out the same way.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QEvent>
#include <QWidget>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "CommandLine.h"
#include "MainWindowTest.h"
#include "PatternPages.h"
#include "Printers.h"
#include "PvPreview.h"
#include "PvPrinter.h"
#include "RichText.h"

namespace {

// Counts every widget made while it lives: each one is sent Create as it is
// constructed, and the application sees every event first.
class TWidgetCount : public QObject {
 public:
  TWidgetCount() { qApp->installEventFilter(this); }
  ~TWidgetCount() override { qApp->removeEventFilter(this); }
  int Made() const { return FMade; }

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override {
    if (Event->type() == QEvent::Create && Watched->isWidgetType()) ++FMade;
    return false;
  }

 private:
  int FMade = 0;
};

int RunKerfline(const QStringList& Args) {
  return RunCommandLine(QStringList{"kerfline"} + Args);
}

TEST(CommandLineJob, ExportsAndPrintsWithoutMakingAWidget) {
  RegisterPatternFonts();
  // The counter itself is seen to work: a widget made is counted.
  {
    TWidgetCount count;
    QWidget probe;
    ASSERT_EQ(count.Made(), 1);
  }
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString svg = dir.filePath("adam.svg"), sheets = dir.filePath("bart.pdf"),
                names = dir.filePath("names.pdf"), drawings = dir.filePath("{name}.dxf");
  TWidgetCount count;
  EXPECT_EQ(RunKerfline({"--export", svg, "ADAM"}), 0);
  EXPECT_EQ(RunKerfline({"--export", sheets, "--size", "200", ".BARTHOLOMEW/"}), 0);
  EXPECT_EQ(RunKerfline({"--export", names, "--pack", "ADAM", "EVE", "LEO"}), 0);
  EXPECT_EQ(RunKerfline({"--export", drawings, "ADAM", "EVE"}), 0);
  if (!qEnvironmentVariableIsEmpty("CUPS_SERVER")) {
    // A queue of its own: the print tests read the default queue's output.
    EXPECT_EQ(RunKerfline({"--print", "--printer", "KerflineTestJobs", "LEO"}), 0);
  }
  EXPECT_EQ(count.Made(), 0) << "the command line made a widget";
  for (const QString& f : {svg, sheets, names, dir.filePath("ADAM.dxf"), dir.filePath("EVE.dxf")})
    EXPECT_GT(QFileInfo(f).size(), 0) << f.toStdString();
}

class WindowJob : public TMainWindowTest {};

TEST_F(WindowJob, SheetsExportLeavesThePrintersChoiceSettingsAndReports) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  // The user chose the second printer and asked it for copies; its jobs are reported.
  printers.Install(TSimulatedPrinterDriver::Letter600(), TSimulatedPrinterDriver::AllFields,
                   {"Simulated", "Workshop"});
  Printer()->SetPrinterIndex(1);
  preview->PvPrinter()->RefreshPrinter();
  Printer()->LockDevMode()->dmCopies = 2;
  Printer()->UnlockDevMode();
  preview->SetPrintCopies(2);
  int reports = 0;
  const auto heard = Printer()->OnJobStatus;
  Printer()->OnJobStatus = [&](const TJobStatus& Status) {
    ++reports;
    if (heard) heard(Status);
  };
  form1->TrackBar2->setValue(200);
  editor->SetText(".BARTHOLOMEW/");
  const QString status = form1->StatusText();
  TForm1::TExportChoice pdf;
  pdf.File = dir.filePath("bart.pdf").toStdString();
  pdf.Kind = Pattern::ekPdf;
  pdf.SheetsAsPrinted = true;
  form1->ExportPattern(pdf);
  QCoreApplication::processEvents();
  EXPECT_GT(QFileInfo(QString::fromStdString(pdf.File)).size(), 0);
  EXPECT_EQ(Printer()->PrinterIndex(), 1);
  EXPECT_EQ(Printer()->LockDevMode()->dmCopies, 2);
  Printer()->UnlockDevMode();
  EXPECT_EQ(preview->PrintCopies(), 2);
  EXPECT_EQ(reports, 0) << "the export's own run reported as the user's printer's job";
  EXPECT_EQ(form1->StatusText(), status);
  Printer()->OnJobStatus = heard;
}

TEST_F(WindowJob, TheCommandLinesPagesAreTheWindows) {
  // The one-line page, a name on sheets and a list: the pages a job of its
  // own lays out hold what the window's pane holds, page for page.
  form1->TrackBar2->setValue(120);
  for (const char* text : {"LEO", ".CHRISTOPHER/"}) {
    editor->SetText(text);
    Pattern::TJobPages own;
    own.Place(form1->Job());
    ASSERT_EQ(own.Preview().NumPages(), preview->NumPages()) << text;
    EXPECT_EQ(own.Frame().TextRight, form1->SheetPlan().Frame.TextRight);
    for (int page = 1; page <= preview->NumPages(); ++page)
      EXPECT_EQ(own.Preview().GetPage(page)->ObjectCount(), preview->GetPage(page)->ObjectCount())
          << text << " page " << page;
  }
  // The editor's page: its text as the editor holds it.
  editor->SetText("LEO");
  const TRichContent shown = editor->Content();
  ASSERT_EQ(shown.Paragraphs.size(), 1u);
  ASSERT_EQ(shown.Paragraphs[0].Runs.size(), 1u);
  const TRichRun& run = shown.Paragraphs[0].Runs[0];
  const Pattern::TPatternSpec& spec = form1->Job().Shape().Spec();
  EXPECT_EQ(run.Text, spec.Text);
  EXPECT_EQ(run.Face, spec.Face);
  EXPECT_EQ(run.HalfPoints, static_cast<int>(spec.Size * 2));
  EXPECT_EQ(shown.Paragraphs[0].Alignment, paCenter);
}

TEST_F(WindowJob, FitToBoardAndAKerfOnTheExport) {
  editor->SetText("ADAM");
  // Fit to Board…: the largest pattern whose ink fits 600 × 150 mm.
  form1->SetLengthUnit(Pattern::luMillimetres);
  TScopedValue<decltype(TForm1::BoardPrompt)> board{
      TForm1::BoardPrompt, [](double, double, Pattern::TLengthUnit) {
        return std::optional<std::pair<double, double>>(std::make_pair(600.0, 150.0));
      }};
  form1->FitToBoard1->trigger();
  const Pattern::TExtent ink = form1->PatternShape().Ink();
  EXPECT_LE(ink.Width(), 60000 + 0.1);
  EXPECT_LE(ink.Height(), 15000 + 0.1);
  EXPECT_TRUE(60000 - ink.Width() <= 30 || 15000 - ink.Height() <= 30) << ink.Width() << " x " << ink.Height();
  // The export with a 0.2 mm kerf: the drawing 0.2 mm longer and taller.
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  auto drawn = [&](double Kerf) {
    TForm1::TExportChoice svg;
    svg.File = dir.filePath(Kerf > 0 ? "kerf.svg" : "plain.svg").toStdString();
    svg.Kerf = Kerf;
    form1->ExportPattern(svg);
    QFile f(QString::fromStdString(svg.File));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());
    const QRegularExpressionMatch m = QRegularExpression(R"(width="([0-9.]+)mm" height="([0-9.]+)mm")").match(text);
    return std::make_pair(m.captured(1).toDouble(), m.captured(2).toDouble());
  };
  const auto plain = drawn(0), kerf = drawn(20);
  EXPECT_NEAR(kerf.first - plain.first, 0.2, 0.02);
  EXPECT_NEAR(kerf.second - plain.second, 0.2, 0.02);
}

}  // namespace
