// The pattern as geometry in the main window: Export Pattern… writes what was
// asked and says so, the sheets' PDF without disturbing the chosen printer,
// and the cut check marks loose letters and narrow joints on the pane only.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ControlPeers.h"
#include "MainWindowTest.h"
#include "PatternExport.h"
#include "PatternFonts.h"
#include "PatternGeometry.h"
#include "Printers.h"
#include "PvPrinter.h"
#include "TestSupport.h"
#include "Unit1.h"

namespace {

using Choice = TForm1::TExportChoice;

class Export : public TMainWindowTest {
 protected:
  void SetUp() override {
    TMainWindowTest::SetUp();
    ASSERT_TRUE(dir.isValid());
  }
  std::string File(const char* Name) const { return dir.filePath(Name).toStdString(); }
  // Exports through the menu item with the prompt answering Answer; the
  // choice the window proposed comes back.
  Choice ExportThroughTheMenu(const std::optional<Choice>& Answer) {
    Choice proposed;
    TScopedValue<decltype(TForm1::ExportPrompt)> prompt{TForm1::ExportPrompt, [&](const Choice& P) {
                                                          proposed = P;
                                                          return Answer;
                                                        }};
    form1->ExportPattern1->trigger();
    return proposed;
  }
  // Red pixels the pane shows over the paper.
  int RedOnThePane() {
    QWidget* paper = PeerWidget(preview->PaperImage());
    if (!paper) return -1;
    const QImage image = paper->grab().toImage();
    int red = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) {
        const QColor c = image.pixelColor(x, y);
        red += c.red() > 150 && c.green() < 100 && c.blue() < 100;
      }
    return red;
  }
  QTemporaryDir dir;
};

TEST_F(Export, MenuProposesTheNameWritesTheFileAndRemembersTheFolder) {
  editor->SetText(".LEO/");
  EXPECT_EQ(form1->ExportPattern1->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_E));
  Choice answer;
  answer.File = File("first.dxf");
  answer.Kind = Pattern::ekDxf;
  const Choice first = ExportThroughTheMenu(answer);
  EXPECT_EQ(QFileInfo(QString::fromStdString(first.File)).fileName().toStdString(),
            Pattern::DefaultExportName(".LEO/", first.Kind));
  ASSERT_TRUE(QFile::exists(QString::fromStdString(answer.File)));
  EXPECT_EQ(form1->StatusText().toStdString(), "Exported " + answer.File + ".");
  EXPECT_TRUE(boxes.empty());
  // The next export starts where the last one went, with its kind.
  const Choice second = ExportThroughTheMenu(std::nullopt);
  EXPECT_EQ(second.File, File("LEO.dxf"));
  EXPECT_EQ(second.Kind, Pattern::ekDxf);
  // Cancelled: nothing written, nothing said.
  EXPECT_FALSE(QFile::exists(dir.filePath("LEO.dxf")));
}

TEST_F(Export, SvgHasThePatternsColourAndSize) {
  form1->TrackBar2->setValue(200);
  editor->SetText(".LEO/");
  Choice svg;
  svg.File = File("leo.svg");
  svg.Kind = Pattern::ekSvg;
  form1->ExportPattern(svg);
  QFile f(QString::fromStdString(svg.File));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QString text = QString::fromUtf8(f.readAll());
  EXPECT_TRUE(text.contains("fill=\"#c0c0c0\"")) << "the editor's silver";
  const Pattern::TPatternGeometry g = Pattern::BuildGeometry(Pattern::TPatternShape(form1->PatternSpec()));
  EXPECT_TRUE(text.contains(QString("width=\"%1mm\"").arg(g.Width() / 1000, 0, 'f', 3)));
}

TEST_F(Export, SheetsPdfIsThePrintRunAndLeavesTheChosenPrinterAlone) {
  // The user's printer and the built-in PDF printer.
  std::vector<std::unique_ptr<TPrinterDriver>> drivers;
  drivers.push_back(std::make_unique<TSimulatedPrinterDriver>("Workshop", TSimulatedPrinterDriver::Letter600(),
                                                              TSimulatedPrinterDriver::AllFields));
  drivers.push_back(std::make_unique<TPdfPrinterDriver>());
  Printer()->SetDrivers(std::move(drivers));
  int dialogs = 0;
  TScopedValue<std::function<bool(TPrinter&)>> counted{TPrintDialog::Runner, [&](TPrinter&) {
                                                         ++dialogs;
                                                         return true;
                                                       }};
  // The preview measures the workshop printer's page, as when it became current.
  preview->PvPrinter()->RefreshPrinter();
  const TPvFloatRect margins = preview->PvPrinter()->PrinterMarginsInches();
  // The user asked the workshop printer for three copies.
  Printer()->LockDevMode()->dmCopies = 3;
  Printer()->UnlockDevMode();
  form1->TrackBar2->setValue(200);
  editor->SetText(".BARTHOLOMEW/");
  ASSERT_TRUE(form1->OnSheets());
  const int sheets = preview->NumPages();
  Choice pdf;
  pdf.File = File("bart.pdf");
  pdf.Kind = Pattern::ekPdf;
  pdf.SheetsAsPrinted = true;
  form1->ExportPattern(pdf);
  QProcess info;
  info.start("pdfinfo", {QString::fromStdString(pdf.File)});
  ASSERT_TRUE(info.waitForFinished(30000));
  const QString out = QString::fromUtf8(info.readAllStandardOutput());
  EXPECT_TRUE(out.contains(QString("Pages:           %1\n").arg(sheets))) << out.toStdString();
  EXPECT_TRUE(out.contains("792 x 612 pts")) << out.toStdString();
  EXPECT_EQ(dialogs, 0) << "an export asks no print dialog";
  EXPECT_EQ(Printer()->Printers().at(Printer()->PrinterIndex()), "Workshop");
  EXPECT_EQ(Printer()->LockDevMode()->dmCopies, 3) << "the printer's settings are kept";
  Printer()->UnlockDevMode();
  EXPECT_FALSE(form1->PrintRunning());
  EXPECT_TRUE(preview->PvPrinter()->ShowPrintDialog());
  // The preview's printable area is the workshop printer's again, not the PDF printer's.
  const TPvFloatRect after = preview->PvPrinter()->PrinterMarginsInches();
  EXPECT_GT(margins.Left, 0);
  EXPECT_DOUBLE_EQ(after.Left, margins.Left);
  EXPECT_DOUBLE_EQ(after.Top, margins.Top);
  EXPECT_DOUBLE_EQ(after.Right, margins.Right);
  EXPECT_DOUBLE_EQ(after.Bottom, margins.Bottom);
  // The run's progress box went with it: no window is left but the main one.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(form1->PrintProgress(), nullptr);
  for (QWidget* w : QApplication::topLevelWidgets())
    EXPECT_TRUE(!w->isVisible() || w == form1.get()) << w->objectName().toStdString();
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"bart.pdf"});
  // An ordinary file, readable by others as any the user makes, not a private temporary one.
  EXPECT_TRUE(QFileInfo(QString::fromStdString(pdf.File)).permissions() & QFileDevice::ReadOther);
}

TEST_F(Export, FailuresAreShownAndAnEmptyPatternIsNotExported) {
  editor->SetText("");
  ExportThroughTheMenu(std::nullopt);
  EXPECT_EQ(form1->StatusText().toStdString(), "Type a name first.");
  editor->SetText("LEO");
  Choice nowhere;
  nowhere.File = File("no/such/folder/leo.svg");
  // Run as the menu runs it, inside the error boundary.
  Application::Guarded([&] { ExportThroughTheMenu(nowhere); })();
  QCoreApplication::processEvents();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].find("Could not write " + nowhere.File), std::string::npos) << boxes[0];
}

TEST_F(Export, CutCheckMarksLooseLettersOnThePaneOnlyAndClearsWhenMended) {
  // The pattern face missing: the face standing in for it has no joins at all.
  QFontDatabase::removeAllApplicationFonts();
  editor->SetText("LEO");
  // The check follows the change a moment later, by itself.
  EXPECT_TRUE(form1->CutCheckPending());
  EXPECT_TRUE(QTest::qWaitFor([&] { return !form1->CutCheckPending(); }, 2000));
  EXPECT_TRUE(form1->StatusText().startsWith("The pattern falls into 3 pieces"));
  const Pattern::TCutCheck& cut = form1->CutCheck();
  EXPECT_EQ(cut.Fault, Pattern::cfLoosePieces);
  EXPECT_EQ(cut.Pieces, 3);
  EXPECT_EQ(form1->MarksOnPage(1).size(), 2u);
  EXPECT_TRUE(form1->StatusText().startsWith("The pattern falls into 3 pieces"))
      << form1->StatusText().toStdString();
  EXPECT_GT(RedOnThePane(), 50);
  // Never on the page itself: the page holds the text and the scale bar only.
  EXPECT_EQ(preview->GetPage(1)->ObjectCount(), 2);
  RegisterPatternFonts();
  form1->Kerfline1->trigger();
  EXPECT_TRUE(form1->CutCheck().Ok());
  EXPECT_TRUE(form1->MarksOnPage(1).empty());
  EXPECT_EQ(RedOnThePane(), 0);
}

TEST_F(Export, NarrowestBridgeDecidesWhatTheCheckMarks) {
  form1->Kerfline031->trigger();
  form1->TrackBar2->setValue(50);
  editor->SetText(".WILLIAM/");
  ASSERT_EQ(form1->NarrowestBridge(), Pattern::DefaultBridge);
  // Every shipped face holds the default bridge at the slider's smallest size.
  EXPECT_TRUE(form1->CutCheck().Ok());
  const struct {
    double Asked;  // millimetres
    double Set;
    bool Ok;
  } cases[] = {{2.5, 250, false}, {10, Pattern::MaxBridge, false}, {0.1, Pattern::MinBridge, true}};
  form1->SetLengthUnit(Pattern::luMillimetres);
  for (const auto& c : cases) {
    TScopedValue<decltype(TForm1::BridgePrompt)> prompt{
        TForm1::BridgePrompt, [&](double, Pattern::TLengthUnit) { return std::optional<double>(c.Asked); }};
    form1->NarrowestBridge1->trigger();
    EXPECT_EQ(form1->NarrowestBridge(), c.Set) << c.Asked;
    EXPECT_EQ(form1->CutCheck().Ok(), c.Ok) << c.Asked;
    if (c.Ok) continue;
    // Each letter by its place: the name holds two I's and two L's.
    const std::string said = form1->StatusText().toStdString();
    EXPECT_EQ(said.rfind("A joint narrower than " + Pattern::FormatLength(c.Set, Pattern::luMillimetres) + " near the ", 0),
              0u)
        << said;
    EXPECT_EQ(said.find("near the 'L'"), std::string::npos) << said;
    ASSERT_FALSE(form1->MarksOnPage(1).empty());
    for (const Pattern::TCutMark& m : form1->MarksOnPage(1)) {
      EXPECT_GT(m.X, form1->SheetPlan().Frame.TextLeft);
      EXPECT_LT(m.X, form1->SheetPlan().Frame.TextRight);
    }
  }
  form1->SetNarrowestBridge(Pattern::DefaultBridge);
}

}  // namespace
