#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>

#include <algorithm>

#include <stdexcept>
#include <string>
#include <vector>

#include "PvPreview.h"
#include "PvPrinter.h"
#include "TestSupport.h"

namespace {

// Three pages, the third landscape; every event of the run and the print
// dialog write into one log.
class PrintRun : public ::testing::Test {
 protected:
  void SetUp() override {
    preview.SetPaperSize(Letter);
    preview.NewPage();
    preview.NewPage();
    preview.GetPage(3)->SetOrientation(pvLandscape);
    preview.PvPrinter()->SetPrintDialog(&dialog);
    preview.BeforePrint = [this](TObject*) { log.push_back("BeforePrint"); };
    preview.BeforePrintPage = [this](TObject*, TPvPage* Page, TDevice* Handle) {
      EXPECT_EQ(Handle, Printer()->Handle());
      log.push_back("B" + std::to_string(Page->PageNum()));
    };
    preview.OnPrintPage = [this](TObject*, TPvPage* Page, TDevice*) {
      log.push_back("O" + std::to_string(Page->PageNum()));
    };
    preview.AfterPrintPage = [this](TObject*, TPvPage* Page, TDevice*) {
      log.push_back("A" + std::to_string(Page->PageNum()));
    };
    preview.OnPrintProgress = [this](TObject*, int Printed, int Total) {
      log.push_back("P" + std::to_string(Printed) + "/" + std::to_string(Total));
    };
    preview.AfterPrint = [this](TObject*) { log.push_back("AfterPrint"); };
    preview.OnAbortPrint = [this](TObject*) { log.push_back("Aborted"); };
  }
  // Sheets of the job: one entry per started sheet, with each turn.
  std::vector<std::string> Sheets() const {
    std::vector<std::string> out;
    for (const auto& call : printers.Job().Log())
      if (call == "StartPage()" || call.rfind("ResetDC", 0) == 0) out.push_back(call);
    return out;
  }
  void ExpectIdle() {
    EXPECT_FALSE(Printer()->Printing());
    EXPECT_FALSE(preview.PvPrinter()->Printing());
  }

  TSimulatedPrinters printers;
  TPvPreview preview{nullptr};
  TPrintDialog dialog;
  std::vector<std::string> log;
  TScopedValue<std::function<bool(TPrinter&)>> answer{TPrintDialog::Runner, [this](TPrinter&) {
                                                        log.push_back("dialog");
                                                        return true;
                                                      }};
};

TEST_F(PrintRun, ForwardAndReverse) {
  preview.Print();
  EXPECT_EQ(log,
            (std::vector<std::string>{"BeforePrint", "dialog", "B1", "O1", "A1", "P1/2", "B2", "O2",
                                      "A2", "P2/2", "B3", "O3", "A3", "P3/2", "AfterPrint"}));
  // Page 3 turns its sheet; the job ends after it without a further sheet.
  EXPECT_EQ(Sheets(),
            (std::vector<std::string>{"StartPage()", "StartPage()", "ResetDC(2)", "StartPage()"}));
  EXPECT_TRUE(printers.Driver()->Jobs.back().Ended);
  ExpectIdle();

  log.clear();
  preview.SetReversePrintOrder(true);
  preview.Print();
  EXPECT_EQ(log,
            (std::vector<std::string>{"BeforePrint", "dialog", "B3", "O3", "A3", "P3/2", "B2", "O2",
                                      "A2", "P2/2", "B1", "O1", "A1", "P1/2", "AfterPrint"}));
  // The first sheet takes page 1's orientation; pages 2 and 1 need no turn.
  EXPECT_EQ(Sheets(), (std::vector<std::string>{"StartPage()", "StartPage()", "StartPage()"}));
  EXPECT_EQ(printers.Driver()->Jobs.back().Mode.dmOrientation, DMORIENT_PORTRAIT);
}

TEST_F(PrintRun, OnePageRangesAndCopies) {
  preview.PrintRange(2, 2);
  EXPECT_EQ(log, (std::vector<std::string>{"BeforePrint", "dialog", "B2", "O2", "A2", "P2/0",
                                           "AfterPrint"}));
  EXPECT_EQ(Sheets(), std::vector<std::string>{"StartPage()"});

  // A copy count set beforehand is reset when the job opens: one pass.
  log.clear();
  preview.SetPrintCopies(2);
  preview.PrintRange(1, 2);
  EXPECT_EQ(log, (std::vector<std::string>{"BeforePrint", "dialog", "B1", "O1", "A1", "P1/1", "B2",
                                           "O2", "A2", "P2/1", "AfterPrint"}));
}

TEST_F(PrintRun, MixedOrientationPrintsOnePageASheet) {
  preview.SetPagesPerSheet(pvTwoPage);
  preview.Print();
  EXPECT_EQ(preview.PvPrinter()->PagesPerSheet(), pvOnePage);
  EXPECT_EQ(Sheets().size(), 4u);  // three sheets and one turn

  // Of one orientation, two pages share a sheet.
  preview.GetPage(3)->SetOrientation(pvPortrait);
  preview.Print();
  EXPECT_EQ(preview.PvPrinter()->PagesPerSheet(), pvTwoPage);
  const std::vector<std::string> sheets = Sheets();
  EXPECT_EQ(std::count(sheets.begin(), sheets.end(), "StartPage()"), 2);
}

TEST_F(PrintRun, ACancelledDialogFiresOnlyBeforePrint) {
  TScopedValue<std::function<bool(TPrinter&)>> cancel(TPrintDialog::Runner,
                                                      [](TPrinter&) { return false; });
  preview.Print();
  EXPECT_EQ(log, std::vector<std::string>{"BeforePrint"});
  EXPECT_TRUE(printers.Driver()->Jobs.empty());
  ExpectIdle();
}

// Pages go while the run lets messages through: the run prints on while the
// next number has a page, then closes the job as usual.
TEST_F(PrintRun, PagesRemovedWhileMessagesRun) {
  preview.BeforePrint = [this](TObject*) {
    QTimer::singleShot(0, [this] { preview.DeletePage(3); });
  };
  preview.Print();
  EXPECT_EQ(log, (std::vector<std::string>{"dialog", "B1", "O1", "A1", "P1/2", "B2", "O2", "A2",
                                           "AfterPrint"}));
  EXPECT_TRUE(printers.Driver()->Jobs.back().Ended);
  ExpectIdle();
}

TEST_F(PrintRun, AbortWhileMessagesRunFiresOnAbortPrintAndLeavesThePrinterReady) {
  preview.AfterPrintPage = [this](TObject*, TPvPage* Page, TDevice*) {
    log.push_back("A" + std::to_string(Page->PageNum()));
    if (Page->PageNum() == 2) QTimer::singleShot(0, [this] { preview.PvPrinter()->Abort(); });
  };
  preview.Print();
  EXPECT_EQ(log, (std::vector<std::string>{"BeforePrint", "dialog", "B1", "O1", "A1", "P1/2", "B2",
                                           "O2", "A2", "Aborted"}));
  EXPECT_TRUE(printers.Driver()->Jobs.back().Aborted);
  EXPECT_FALSE(printers.Driver()->Jobs.back().Ended);
  ExpectIdle();

  // A handler that aborts at once starts no further sheet.
  log.clear();
  preview.AfterPrintPage = [this](TObject*, TPvPage*, TDevice*) { preview.PvPrinter()->Abort(); };
  preview.Print();
  EXPECT_EQ(log, (std::vector<std::string>{"BeforePrint", "dialog", "B1", "O1", "Aborted"}));
  EXPECT_EQ(Sheets(), std::vector<std::string>{"StartPage()"});
  ExpectIdle();

  // A progress handler that runs events, as a progress window does: a
  // Cancel taken there ends the run as cancelled, not with an error.
  log.clear();
  preview.AfterPrintPage = nullptr;
  preview.OnPrintProgress = [this](TObject*, int Printed, int Total) {
    log.push_back("P" + std::to_string(Printed) + "/" + std::to_string(Total));
    QTimer::singleShot(0, [this] { preview.PvPrinter()->Abort(); });
    QCoreApplication::processEvents();
  };
  EXPECT_NO_THROW(preview.Print());
  EXPECT_EQ(log,
            (std::vector<std::string>{"BeforePrint", "dialog", "B1", "O1", "P1/2", "Aborted"}));
  EXPECT_TRUE(printers.Driver()->Jobs.back().Aborted);
  EXPECT_FALSE(printers.Driver()->Jobs.back().Ended);
  ExpectIdle();
}

TEST_F(PrintRun, AFailingPageClosesTheJobThenPassesOn) {
  preview.OnPrintPage = [this](TObject*, TPvPage* Page, TDevice*) {
    log.push_back("O" + std::to_string(Page->PageNum()));
    if (Page->PageNum() == 2) throw std::runtime_error("page failed");
  };
  EXPECT_THROW(preview.Print(), std::runtime_error);
  EXPECT_EQ(log, (std::vector<std::string>{"BeforePrint", "dialog", "B1", "O1", "A1", "P1/2", "B2",
                                           "O2", "AfterPrint"}));
  EXPECT_TRUE(printers.Driver()->Jobs.back().Ended);
  ExpectIdle();

  // A failure to open the job passes on, and no job was opened.
  printers.Driver()->FailStart = true;
  log.clear();
  EXPECT_THROW(preview.Print(), EPrinter);
  EXPECT_EQ(log, (std::vector<std::string>{"BeforePrint", "dialog"}));
  ExpectIdle();
}

}  // namespace
