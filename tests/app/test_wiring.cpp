// The main window's preview pane and print button: what the editor shows is
// what the preview shows and what prints.
#include <gtest/gtest.h>

#include <QDir>
#include <QProgressBar>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <string>
#include <vector>

#include "Application.h"
#include "MainWindowTest.h"
#include "PvPrinter.h"
#include "PvRtfFuncs.h"
#include "RecordingDevice.h"
#include "Settings.h"
#include "TestSupport.h"
#include "Unit1.h"

namespace {

class Wiring : public TMainWindowTest {
 protected:
  void SetUp() override {
    TMainWindowTest::SetUp();
    // Counts the paginations; the program's own holder is still made.
    preview->OnNeedRichEdit = [this](TObject*, TCustomRichEdit*&) { ++runs; };
  }
  // What the last pagination holds: the text and the face of its first run.
  std::string HolderText() {
    TCustomRichEdit* holder = preview->RtfInformation()->RichEdit();
    return holder ? holder->Content().PlainText() : "";
  }
  std::string HolderFace() {
    TRichContent c = preview->RtfInformation()->RichEdit()->Content();
    return c.Paragraphs.at(0).Runs.at(0).Face;
  }

  int runs = 0;
};

TEST_F(Wiring, ThePaneStartsWithOneEmptyLandscapeLetterPage) {
  EXPECT_EQ(preview->NumPages(), 1);
  EXPECT_EQ(preview->GetPage(1)->Orientation(), pvLandscape);
  EXPECT_EQ(preview->PageWidth()->AsHundredthsMm(), 27940);
  EXPECT_EQ(preview->PageHeight()->AsHundredthsMm(), 21590);
  EXPECT_EQ(preview->RtfInformation()->Count(), 0);
  EXPECT_EQ(preview->Gutter(), 3);
  // The whole sheet as large as the pane holds it, not a fixed 20 %.
  EXPECT_EQ(form1->ZoomMode(), TForm1::zmWholeSheet);
  const TPvPaperImage* paper = preview->PaperImage();
  EXPECT_GE(paper->Left(), 0);
  EXPECT_GE(paper->Top(), 0);
  EXPECT_LE(paper->Left() + paper->Width(), preview->ClientWidth());
  EXPECT_LE(paper->Top() + paper->Height(), preview->ClientHeight());
  const int larger = preview->Zoom() + 2;
  EXPECT_TRUE(11 * 96 * larger / 100 + 2 * preview->Gutter() > preview->ClientWidth() ||
              8.5 * 96 * larger / 100 + 2 * preview->Gutter() > preview->ClientHeight());
  EXPECT_EQ(preview->ZoomIncrement(), 40);
  EXPECT_EQ(preview->ZoomStyle(), pvVariableZoom);
  EXPECT_EQ(preview->CoordsRelativeTo(), fromPrinterMargins);
  EXPECT_EQ(preview->Color(), clSilver);
  EXPECT_EQ(preview->Title(), "<document>");
  EXPECT_EQ(preview->PvPrinter()->PrintDialog(), &form1->PrintDialog1);
  EXPECT_EQ(preview->Margins()->Pen()->Style(), psDot);
  EXPECT_TRUE(preview->Margins()->ShowPrinterMargins());
  EXPECT_EQ(preview->Shadow()->Width(), 3);
  EXPECT_EQ(preview->Header()->CaptionLeft()->Font()->Height(), -16);
  EXPECT_EQ(form1->rtfpreview1->Preview(), preview);
  EXPECT_EQ(form1->rtfpreview1->TextFileFont()->Height(), -16);
  EXPECT_EQ(form1->PreviewPane()->width(), 256);
  EXPECT_EQ(runs, 0);
}

TEST_F(Wiring, TypingTheSliderFontsAndColourEachPaginateAtOnce) {
  QTest::keyClicks(editor, "ADAM");
  EXPECT_EQ(runs, 4);
  EXPECT_EQ(HolderText(), "ADAM");
  EXPECT_NE(preview->GetPage(1)->RtfPictureData(), nullptr);

  form1->TrackBar2->setValue(50);
  form1->TrackBar2->setValue(200);
  EXPECT_EQ(runs, 6);
  EXPECT_EQ(preview->RtfInformation()->RichEdit()->Content().Paragraphs[0].Runs[0].HalfPoints, 400);

  form1->Kerfline031->trigger();
  EXPECT_EQ(runs, 7);
  EXPECT_EQ(HolderFace(), "kerfline03");

  TScopedValue<std::function<std::optional<TColor>(TColor)>> colour(
      TColorDialog::Runner, [](TColor) { return std::optional<TColor>(clRed); });
  form1->SpeedButton3->click();
  EXPECT_EQ(runs, 8);
  EXPECT_EQ(preview->RtfInformation()->RichEdit()->Content().Paragraphs[0].Runs[0].Color, clRed);
}

TEST_F(Wiring, AShorterPatternLeavesNoStaleSheet) {
  form1->TrackBar2->setValue(200);
  editor->SetText("CHRISTOPHER CHRISTOPHER CHRISTOPHER CHRISTOPHER");
  ASSERT_GE(preview->NumPages(), 2);
  EXPECT_EQ(preview->NumPages(), form1->SheetPlan().Count());
  editor->SetText("ADAM");
  EXPECT_EQ(preview->NumPages(), 1);
  EXPECT_EQ(preview->CurrentPage(), 1);

  form1->SpeedButton1->click();
  ASSERT_FALSE(printers.Driver()->Jobs.empty());
  EXPECT_TRUE(printers.Driver()->Jobs.back().Ended);
  EXPECT_EQ(printers.Job().Log("StartPage").size(), 1u);
}

TEST_F(Wiring, TypingDuringARunWaitsForItsEnd) {
  editor->SetText("ADAM");
  const int before = runs;
  bool enabledDuringRun = true;
  preview->BeforePrintPage = [&](TObject*, TPvPage*, TDevice*) {
    enabledDuringRun = form1->SpeedButton1->isEnabled();
    editor->SetText("EVE");  // as if typed while the page prints
    EXPECT_EQ(runs, before);
    EXPECT_EQ(HolderText(), "ADAM");
  };
  form1->SpeedButton1->click();
  EXPECT_FALSE(enabledDuringRun);
  EXPECT_TRUE(form1->SpeedButton1->isEnabled());
  EXPECT_FALSE(form1->PrintRunning());
  EXPECT_EQ(runs, before + 1);
  EXPECT_EQ(HolderText(), "EVE");
}

TEST_F(Wiring, CancelInTheProgressWindowAbortsTheJob) {
  TScopedValue<std::function<bool(const QString&)>> many(TForm1::ConfirmHook,
                                                         [](const QString&) { return true; });
  form1->TrackBar2->setValue(200);
  editor->SetText("CHRISTOPHER CHRISTOPHER CHRISTOPHER CHRISTOPHER CHRISTOPHER CHRISTOPHER");
  ASSERT_GE(preview->NumPages(), 2);
  preview->AfterPrintPage = [&](TObject*, TPvPage* Page, TDevice*) {
    if (Page->PageNum() == 2) {
      ASSERT_NE(form1->PrintProgress(), nullptr);
      EXPECT_EQ(form1->PrintProgress()->labelText().toStdString(),
                "Printing page 1 of " + std::to_string(preview->NumPages()));
      auto* cancel = form1->PrintProgress()->findChild<QPushButton*>();
      ASSERT_NE(cancel, nullptr);
      cancel->click();
    }
  };
  form1->SpeedButton1->click();
  EXPECT_TRUE(printers.Driver()->Jobs.back().Aborted);
  EXPECT_FALSE(printers.Driver()->Jobs.back().Ended);
  EXPECT_EQ(form1->StatusText().toStdString(), "Printing was cancelled; nothing was printed.");
  EXPECT_TRUE(form1->SpeedButton1->isEnabled());
  EXPECT_FALSE(Printer()->Printing());
}

TEST_F(Wiring, CtrlPAndFilePrintPrintThePattern) {
  form1->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(form1.get()));
  editor->SetText("ADAM");
  editor->SetFocus();
  QTest::keyClick(editor, Qt::Key_P, Qt::ControlModifier);
  ASSERT_EQ(printers.Driver()->Jobs.size(), 1u);
  EXPECT_TRUE(printers.Driver()->Jobs.back().Ended);
  EXPECT_EQ(editor->Text(), "ADAM");  // the key typed nothing
  form1->Print1->trigger();
  ASSERT_EQ(printers.Driver()->Jobs.size(), 2u);
  EXPECT_TRUE(printers.Driver()->Jobs.back().Ended);
}

// A run that lasts longer than half a second shows its progress window, and
// Cancel pressed there, while the window runs events, ends the run as
// cancelled: no error, nothing printed.
TEST_F(Wiring, ALongRunShowsItsProgressAndItsCancelIsHonoured) {
  TScopedValue<std::function<bool(const QString&)>> many(TForm1::ConfirmHook,
                                                         [](const QString&) { return true; });
  form1->TrackBar2->setValue(200);
  editor->SetText("CHRISTOPHER CHRISTOPHER CHRISTOPHER CHRISTOPHER CHRISTOPHER CHRISTOPHER");
  const int pages = preview->NumPages();
  ASSERT_GE(pages, 8);
  // Each page takes a while, as on a slow printer: the run lasts well over
  // half a second.
  const int pageMs = 1500 / pages + 1;
  int shownAt = 0;
  preview->AfterPrintPage = [&](TObject*, TPvPage* Page, TDevice*) {
    QThread::msleep(static_cast<unsigned long>(pageMs));
    if (!shownAt && form1->PrintProgress() && form1->PrintProgress()->isVisible())
      shownAt = Page->PageNum();
  };
  form1->SpeedButton1->click();
  EXPECT_GT(shownAt, 0) << "no progress window in " << pages * pageMs << " ms";
  EXPECT_LT(shownAt, pages);
  ASSERT_TRUE(printers.Driver()->Jobs.back().Ended);
  EXPECT_TRUE(boxes.empty());

  // Cancel taken while the window itself runs events, as it moves on.
  boxes.clear();
  bool cancelled = false;
  preview->AfterPrintPage = [&](TObject*, TPvPage*, TDevice*) {
    QThread::msleep(static_cast<unsigned long>(pageMs));
    QProgressDialog* progress = form1->PrintProgress();
    if (cancelled || !progress || !progress->isVisible()) return;
    cancelled = true;
    auto* button = progress->findChild<QPushButton*>();
    auto* bar = progress->findChild<QProgressBar*>();
    ASSERT_TRUE(button && bar);
    QObject::connect(
        bar, &QProgressBar::valueChanged, button, [button] { button->click(); },
        Qt::SingleShotConnection);
  };
  form1->SpeedButton1->click();
  ASSERT_TRUE(cancelled);
  QTest::qWait(50);  // a queued error box would open now
  EXPECT_TRUE(boxes.empty()) << boxes.front();
  EXPECT_TRUE(printers.Driver()->Jobs.back().Aborted);
  EXPECT_FALSE(printers.Driver()->Jobs.back().Ended);
  EXPECT_EQ(form1->StatusText().toStdString(), "Printing was cancelled; nothing was printed.");
  EXPECT_FALSE(Printer()->Printing());
}

TEST_F(Wiring, WhereTheJobWentIsSaidAndFailuresAreNeverQuiet) {
  editor->SetText("ADAM");
  form1->SpeedButton1->click();
  EXPECT_EQ(form1->StatusText().toStdString(), "Printed.");
  EXPECT_TRUE(boxes.empty());

  struct {
    TJobOutcome Outcome;
    bool Box;
  } cases[] = {{joSent, false},     {joPrinted, false}, {joWaiting, true}, {joFailed, true},
               {joQueueGone, true}, {joNoServer, true}, {joToFile, false}};
  for (const auto& c : cases) {
    boxes.clear();
    const std::string text = "Report " + std::to_string(c.Outcome) + ".";
    Printer()->ReportJobStatus({c.Outcome, "Queue", text});
    EXPECT_EQ(form1->StatusText().toStdString(), text);
    EXPECT_TRUE(boxes.empty()) << text << ": a box opened inside the report";
    QTest::qWait(20);  // the box opens from the event loop
    EXPECT_EQ(boxes.size(), c.Box ? 1u : 0u) << text;
  }
  EXPECT_EQ(editor->Text(), "ADAM");  // nothing typed is lost

  // One box for each outcome of a job: a waiting job that says more, or
  // says the same again, says it in the status line only.
  struct {
    int Job;
    TJobOutcome Outcome;
    const char* Text;
    bool Box;
  } reports[] = {{7, joWaiting, "Waiting: paused.", true},
                 {7, joWaiting, "Waiting: paused (Out of paper).", false},
                 {7, joSent, "Sent to Queue.", false},
                 {7, joWaiting, "Waiting: paused.", false},
                 {7, joFailed, "Printing on Queue failed.", true},
                 {8, joWaiting, "Waiting: paused.", true},
                 {8, joNoServer, "The print server stopped answering.", true}};
  for (const auto& r : reports) {
    boxes.clear();
    TJobStatus status{r.Outcome, "Queue", r.Text};
    status.Job = r.Job;
    Printer()->ReportJobStatus(status);
    QTest::qWait(20);
    EXPECT_EQ(form1->StatusText().toStdString(), r.Text);
    EXPECT_EQ(boxes.size(), r.Box ? 1u : 0u) << "job " << r.Job << ": " << r.Text;
  }

  // While a print run is open the status line carries a report: no box
  // over the run.
  boxes.clear();
  std::string carried;
  TScopedValue<std::function<bool(TPrinter&)>> during{
      TPrintDialog::Runner, [&carried](TPrinter&) {
        TJobStatus s{joFailed, "Queue", "An earlier job failed."};
        s.Job = 9;
        Printer()->ReportJobStatus(s);
        carried = Form1->StatusText().toStdString();
        return true;
      }};
  form1->SpeedButton1->click();
  QTest::qWait(20);
  EXPECT_TRUE(boxes.empty()) << boxes.front();
  EXPECT_EQ(carried, "An earlier job failed.");

  // A job the print system refuses is an error box, not a success.
  TPrintDialog::Runner = [](TPrinter&) { return true; };
  printers.Driver()->FailEnd = true;
  boxes.clear();
  form1->SpeedButton1->click();
  QTest::qWait(50);  // the box opens from the event loop
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].find("The simulated printer failed to end the job"), std::string::npos);
  EXPECT_TRUE(form1->SpeedButton1->isEnabled());
  EXPECT_EQ(editor->Text(), "ADAM");
}

TEST_F(Wiring, AFileIsOfferedUnderThePatternsNameInTheDocumentsFolder) {
  TScopedValue<std::string> name{TPdfPrinterDriver::DocumentName, ""};
  QTemporaryDir home;
  TScopedEnvironment homeDir{"HOME", home.path().toUtf8()};
  TScopedEnvironment config{"XDG_CONFIG_HOME", (home.path() + "/.config").toUtf8()};
  const std::string documents =
      QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation).toStdString();
  ASSERT_EQ(documents.rfind(home.path().toStdString(), 0), 0u) << documents;
  struct {
    const char* Pattern;
    std::string File;
  } cases[] = {{".BARTHOLOMEW/", documents + "/BARTHOLOMEW.pdf"},
               {"ADAM", documents + "/ADAM.pdf"},
               {"./ANNA LENA/.", documents + "/ANNA LENA.pdf"}};
  for (const auto& c : cases) {
    editor->SetText(c.Pattern);
    form1->SpeedButton1->click();
    EXPECT_EQ(TPdfPrinterDriver::DefaultFile(), c.File) << c.Pattern;
  }
  // Scripts name the file themselves.
  TScopedEnvironment given{"KERFLINE_PDF_FILE", "/somewhere/else.pdf"};
  EXPECT_EQ(TPdfPrinterDriver::DefaultFile(), "/somewhere/else.pdf");
}

TEST(StartFolder, TheSavedFolderElseDocumentsElseHome) {
  QTemporaryDir home;
  TScopedEnvironment homeDir{"HOME", home.path().toUtf8()};
  TScopedEnvironment config{"XDG_CONFIG_HOME", (home.path() + "/.config").toUtf8()};
  const QString documents = home.path() + "/Documents", saved = home.path() + "/cuts";
  const QString key = "test/startFolder";
  KerflineSettings().remove(key);
  EXPECT_EQ(StartFolder(key), home.path()) << "no Documents folder";
  ASSERT_TRUE(QDir().mkdir(documents));
  EXPECT_EQ(StartFolder(key), documents);
  KerflineSettings().setValue(key, saved);
  EXPECT_EQ(StartFolder(key), documents) << "the saved folder is gone";
  ASSERT_TRUE(QDir().mkdir(saved));
  EXPECT_EQ(StartFolder(key), saved);
  KerflineSettings().remove(key);
}

}  // namespace
