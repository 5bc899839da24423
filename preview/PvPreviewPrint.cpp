// The print run: the preview's pages, one after another, on the printer.
#include "Application.h"
#include "PvPreview.h"
#include "PvPrinter.h"

void TPvPreview::Print() {
  PrintRange(1, NumPages());
}

void TPvPreview::PrintRange(int FromPage, int ToPage) {
  TPvPrinter* p = FPvPrinter.get();
  p->SetPagesPerSheet(CommonOrientation() == 2 ? pvOnePage : FPagesPerSheet);
  p->ApplyOrientation(GetPage(1)->Orientation());
  if (BeforePrint) BeforePrint(this);
  p->BeginDoc();
  if (!p->Printing()) return;  // the dialog was cancelled

  // The job is closed however the run ends; a failure on the way passes on
  // after that.
  auto end = [this, p] {
    if (!p->Aborted()) {
      p->EndDoc();
      if (AfterPrint) AfterPrint(this);
    } else {
      p->JobAborted();
      if (OnAbortPrint) OnAbortPrint(this);
    }
  };
  try {
    const int step = FReversePrintOrder ? -1 : 1;
    const int first = FReversePrintOrder ? ToPage : FromPage;
    auto inRange = [&](int J) { return FReversePrintOrder ? J >= FromPage : J <= ToPage; };
    // One pass over the range; false when the run ends early: pages went
    // while messages ran, or the job was aborted.
    auto printPass = [&] {
      for (int j = first; inRange(j); j += step) {
        TPvPage* page = GetPage(j);
        if (!page) return false;
        if (BeforePrintPage) BeforePrintPage(this, page, p->Handle());
        if (OnPrintPage) OnPrintPage(this, page, p->Handle());
        page->PrintTo(p);
        if (AfterPrintPage) AfterPrintPage(this, page, p->Handle());
        if (p->Aborted()) return false;  // a handler aborted: no further sheet
        if (inRange(j + step)) {
          TPvPage* next = GetPage(j + step);
          if (!next) return false;
          p->NewPage(next->Orientation());
        }
        Application::ProcessMessages();
        if (p->Aborted()) return false;
        if (OnPrintProgress) OnPrintProgress(this, j, ToPage - FromPage);
      }
      return true;
    };
    const int passes = p->PrintCopies();
    for (int pass = 0; pass < passes; ++pass) {
      if (pass > 0) {  // a further copy starts on a sheet of its own
        TPvPage* again = GetPage(first);
        if (!again) break;
        p->NewPage(again->Orientation());
      }
      if (!printPass()) break;
    }
  } catch (...) {
    try {
      end();
    } catch (...) {
      // The page's failure is the one to report.
    }
    throw;
  }
  end();
}
