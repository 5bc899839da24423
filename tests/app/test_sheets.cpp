// A name is one piece at any size: in the main window a name wider than the
// page goes on sheets at its real size, which the pane shows one by one and
// the print button prints in order; the size can be set as a length.
#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QTest>

#include <string>
#include <vector>

#include "Application.h"
#include "MainWindowTest.h"
#include "PatternSheets.h"
#include "PvPrinter.h"
#include "PvRtfFuncs.h"
#include "TestSupport.h"
#include "Unit1.h"

namespace {

class Sheets : public TMainWindowTest {
 protected:
  int Printed() { return static_cast<int>(printers.Job().Log("StartPage").size()); }
};

TEST_F(Sheets, ANameThatFitsStaysOnTheOneLinePath) {
  editor->SetText(".ADAM/");
  EXPECT_FALSE(form1->OnSheets());
  EXPECT_EQ(preview->NumPages(), 1);
  ASSERT_EQ(preview->RtfInformation()->Count(), 1);
  EXPECT_NE(preview->GetPage(1)->RtfPictureData(), nullptr);
  EXPECT_EQ(preview->GetPage(1)->ObjectCount(), 2);  // the scale bar and its label
  EXPECT_FALSE(form1->SheetBar->isVisible());
  EXPECT_EQ(form1->SheetPlan().Count(), 1);
  EXPECT_TRUE(form1->SizeInfo->text().endsWith("\u00b7 1 sheet of Letter")) << form1->SizeInfo->text().toStdString();
}

// The sheets are the chosen printer's paper: A4 when the print server's
// answer makes it the printer's, printed as such, and the paper picked in
// the print dialog once the run is over; the tool bar names a paper that is
// not Letter.
TEST_F(Sheets, TheSheetsFollowThePrintersPaperAndTheToolBarNamesIt) {
  form1->TrackBar2->setValue(200);
  editor->SetText(".BARTHOLOMEW/");
  ASSERT_TRUE(form1->OnSheets());
  EXPECT_EQ(form1->SheetPlan().Frame.PageWidth, 27940);
  EXPECT_TRUE(form1->SizeInfo->text().endsWith(" sheets of Letter")) << form1->SizeInfo->text().toStdString();
  TSimulatedPrinterDriver* driver = printers.Driver();
  TDevMode mode = driver->DefaultDevMode();
  mode.dmPaperSize = DMPAPER_A4;
  driver->SetDefaults(mode);
  ASSERT_TRUE(Printer()->OnPrintersChanged);
  Printer()->OnPrintersChanged();
  const Pattern::TSheetFrame a4 = form1->SheetPlan().Frame;
  EXPECT_NEAR(a4.PageWidth, 29700, 1);
  EXPECT_NEAR(a4.PageHeight, 21000, 1);
  EXPECT_EQ(a4.TextLeft, 2000);
  EXPECT_EQ(preview->NumPages(), form1->SheetPlan().Count());
  EXPECT_TRUE(form1->SizeInfo->text().endsWith(QString("\u00b7 %1 sheets of A4").arg(preview->NumPages())))
      << form1->SizeInfo->text().toStdString();
  // Printed, the job asks for A4, turned.
  form1->SpeedButton1->click();
  ASSERT_FALSE(driver->Jobs.empty());
  EXPECT_EQ(driver->Jobs.back().Mode.dmPaperSize, DMPAPER_A4);
  EXPECT_EQ(driver->Jobs.back().Mode.dmOrientation, DMORIENT_LANDSCAPE);
  // Legal picked in the dialog: the job goes as laid out, the sheets follow after it.
  TScopedValue<std::function<bool(TPrinter&)>> legal{TPrintDialog::Runner, [](TPrinter& P) {
                                                       P.LockDevMode()->dmPaperSize = DMPAPER_LEGAL;
                                                       P.UnlockDevMode();
                                                       return true;
                                                     }};
  form1->SpeedButton1->click();
  EXPECT_NEAR(form1->SheetPlan().Frame.PageWidth, 35560, 1);
  EXPECT_TRUE(form1->SizeInfo->text().endsWith(" of Legal")) << form1->SizeInfo->text().toStdString();
}

TEST_F(Sheets, AWideNameGoesOnSheetsAndEverySheetCanBeSeen) {
  form1->TrackBar2->setValue(200);
  editor->SetText(".BARTHOLOMEW/");
  ASSERT_TRUE(form1->OnSheets());
  const int sheets = form1->SheetPlan().Count();
  ASSERT_GE(sheets, 2);
  EXPECT_EQ(preview->NumPages(), sheets);
  EXPECT_EQ(preview->RtfInformation()->Count(), 0);  // never also as wrapped text
  EXPECT_TRUE(form1->SheetBar->isVisible());
  EXPECT_EQ(form1->SheetInfo->text().toStdString(), "Sheet 1 of " + std::to_string(sheets));
  const std::string status = form1->StatusText().toStdString();
  EXPECT_EQ(status.rfind(".BARTHOLOMEW/ at 200 pt is ", 0), 0u) << status;
  EXPECT_NE(status.find("it prints on " + std::to_string(sheets) + " sheets"), std::string::npos);
  EXPECT_NE(status.find("Fit to one sheet ("), std::string::npos);
  EXPECT_TRUE(form1->SizeInfo->text().endsWith(QString("\u00b7 %1 sheets of Letter").arg(sheets)));

  // The pane turns sheets with the keys, the wheel and the buttons.
  form1->PreviewPane()->setFocus();
  QTest::keyClick(form1->PreviewPane(), Qt::Key_PageDown);
  EXPECT_EQ(preview->CurrentPage(), 2);
  QTest::keyClick(form1->PreviewPane(), Qt::Key_End);
  EXPECT_EQ(preview->CurrentPage(), sheets);
  QTest::keyClick(form1->PreviewPane(), Qt::Key_PageDown);  // held at the last
  EXPECT_EQ(preview->CurrentPage(), sheets);
  EXPECT_FALSE(form1->NextSheet->isEnabled());
  QTest::keyClick(form1->PreviewPane(), Qt::Key_Home);
  EXPECT_EQ(preview->CurrentPage(), 1);
  QWheelEvent down(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, -120), Qt::NoButton,
                   Qt::NoModifier, Qt::NoScrollPhase, false);
  QCoreApplication::sendEvent(form1->PreviewPane(), &down);
  EXPECT_EQ(preview->CurrentPage(), 2);
  form1->PrevSheet->click();
  EXPECT_EQ(preview->CurrentPage(), 1);
  form1->NextSheet->click();
  EXPECT_EQ(form1->SheetInfo->text().toStdString(), "Sheet 2 of " + std::to_string(sheets));

  // The sheet in view stays while the pattern changes, and goes with its sheet.
  editor->SetText(".BARTHOLOMEW/ ");
  EXPECT_EQ(preview->CurrentPage(), 2);
  form1->TrackBar2->setValue(75);
  editor->SetText(".ADAM/");
  EXPECT_FALSE(form1->OnSheets());
  EXPECT_EQ(preview->NumPages(), 1);
  EXPECT_EQ(preview->CurrentPage(), 1);
  EXPECT_EQ(preview->GetPage(1)->ObjectCount(), 2);  // the scale bar and its label
  EXPECT_FALSE(form1->SheetBar->isVisible());
}

TEST_F(Sheets, PrintPrintsEverySheetAndAsksFirstForMany) {
  form1->TrackBar2->setValue(200);
  editor->SetText(".BARTHOLOMEW/");
  const int sheets = form1->SheetPlan().Count();
  form1->SpeedButton1->click();
  EXPECT_EQ(Printed(), sheets);
  EXPECT_TRUE(boxes.empty());

  // A pattern of many sheets asks first; No prints nothing.
  std::vector<QString> asked;
  bool answer = false;
  TScopedValue<std::function<bool(const QString&)>> confirm(
      TForm1::ConfirmHook, [&](const QString& Question) {
        asked.push_back(Question);
        return answer;
      });
  form1->SetPatternSize(2000);
  const int many = preview->NumPages();
  ASSERT_GT(many, TForm1::ManySheets);
  const size_t jobs = printers.Driver()->Jobs.size();
  form1->SpeedButton1->click();
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0], QString("This pattern needs %1 sheets of paper. Print them all?").arg(many));
  EXPECT_EQ(printers.Driver()->Jobs.size(), jobs);
  answer = true;
  form1->SpeedButton1->click();
  EXPECT_EQ(Printed(), many);

  // Fewer sheets: no question.
  asked.clear();
  form1->SetPatternSize(200);
  form1->SpeedButton1->click();
  EXPECT_TRUE(asked.empty());
}

TEST_F(Sheets, AnEmptyPatternDoesNotPrint) {
  for (const char* text : {"", "   "}) {
    editor->SetText(text);
    const size_t jobs = printers.Driver()->Jobs.size();
    form1->SpeedButton1->click();
    EXPECT_EQ(printers.Driver()->Jobs.size(), jobs) << '"' << text << '"';
    EXPECT_EQ(form1->StatusText().toStdString(), "Type a name first.");
  }
}

TEST_F(Sheets, SizeAsALengthAndFitToOneSheet) {
  editor->SetText(".BARTHOLOMEW/");
  std::optional<double> answer = 1000.0;
  double offered = 0;
  TScopedValue<std::function<std::optional<double>(double, Pattern::TLengthUnit)>> prompt(
      TForm1::LengthPrompt, [&](double Current, Pattern::TLengthUnit) {
        offered = Current;
        return answer;
      });
  form1->SetLengthUnit(Pattern::luMillimetres);
  form1->Length1->trigger();
  EXPECT_GT(offered, 0);
  const Pattern::TPatternShape shape(form1->PatternSpec());
  EXPECT_NEAR(shape.Ink().Width(), 100000, 20);
  EXPECT_GT(form1->PatternSize(), 200);
  // The slider shows its end, the label the real size, the editor at most 200 pt.
  EXPECT_EQ(form1->TrackBar2->value(), 200);
  EXPECT_EQ(form1->Label1->text().toStdString(), Pattern::FormatPoints(form1->PatternSize()));
  EXPECT_EQ(editor->Font()->Size(), 200);
  EXPECT_TRUE(form1->OnSheets());
  EXPECT_TRUE(form1->SizeInfo->text().startsWith("1000.0 \u00d7 "))
      << form1->SizeInfo->text().toStdString();

  // In inches, the same way.
  form1->SetLengthUnit(Pattern::luInches);
  answer = 10.0;
  form1->Length1->trigger();
  EXPECT_NEAR(Pattern::TPatternShape(form1->PatternSpec()).Ink().Width(), 25400, 20);
  EXPECT_TRUE(form1->SizeInfo->text().startsWith("10.00 \u00d7 "));
  answer.reset();  // cancelled: nothing changes
  const double before = form1->PatternSize();
  form1->Length1->trigger();
  EXPECT_EQ(form1->PatternSize(), before);

  form1->FitToSheet1->trigger();
  EXPECT_EQ(form1->SheetPlan().Count(), 1);
  EXPECT_EQ(preview->NumPages(), 1);
  EXPECT_LE(form1->PatternSize(), 200);
  EXPECT_EQ(form1->PatternSize(), std::floor(form1->PatternSize()));
  EXPECT_EQ(form1->TrackBar2->value(), std::max(50, static_cast<int>(form1->PatternSize())));
}

TEST_F(Sheets, SmallSizesFromALengthStayAboveTheSlidersStart) {
  editor->SetText("AL");
  TScopedValue<std::function<std::optional<double>(double, Pattern::TLengthUnit)>> prompt(
      TForm1::LengthPrompt, [](double, Pattern::TLengthUnit) { return std::optional<double>(5.0); });
  form1->SetLengthUnit(Pattern::luMillimetres);
  form1->Length1->trigger();
  EXPECT_EQ(form1->PatternSize(), Pattern::MinSize);  // the smallest a pattern may be
  EXPECT_EQ(form1->TrackBar2->value(), 50);
  EXPECT_EQ(form1->Label1->text(), "20");
  EXPECT_EQ(editor->Font()->Size(), 20);
  EXPECT_NE(form1->StatusText().indexOf("can be"), -1);
}

}  // namespace
