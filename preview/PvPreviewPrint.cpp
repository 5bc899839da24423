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
    const int passes = p->PrintCopies();
    bool stop = false;
    for (int pass = 0; pass < passes && !stop; ++pass) {
      if (pass > 0) {  // a further copy starts on a sheet of its own
        TPvPage* again = GetPage(first);
        if (!again) break;
        p->NewPage(again->Orientation());
      }
      for (int j = first; inRange(j);) {
        TPvPage* page = GetPage(j);
        if (!page) {  // pages went while messages ran
          stop = true;
          break;
        }
        if (BeforePrintPage) BeforePrintPage(this, page, p->Handle());
        if (OnPrintPage) OnPrintPage(this, page, p->Handle());
        page->PrintTo(p);
        if (AfterPrintPage) AfterPrintPage(this, page, p->Handle());
        if (p->Aborted()) {  // a handler aborted: no further sheet
          stop = true;
          break;
        }
        if (inRange(j + step)) {
          TPvPage* next = GetPage(j + step);
          if (!next) {
            stop = true;
            break;
          }
          p->NewPage(next->Orientation());
        }
        Application::ProcessMessages();
        if (p->Aborted()) {
          stop = true;
          break;
        }
        if (OnPrintProgress) OnPrintProgress(this, j, ToPage - FromPage);
        j += step;
        if (inRange(j) && (j < 1 || j > NumPages())) {
          stop = true;
          break;
        }
      }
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
