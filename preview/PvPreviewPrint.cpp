// The print run: the preview's pages, one after another, on the printer.
#include <algorithm>

#include "Application.h"
#include "PvErrors.h"
#include "PvPreview.h"
#include "PvPrinter.h"
#include "PvRtfFuncs.h"

namespace {

const char* PaperName(TPvPaperSize Size) {
  static const char* names[] = {"A3", "A4", "A5", "A6", "B5", "C5", "Legal", "Letter", "custom"};
  return names[Size];
}

}  // namespace

void TPvPreview::Print() {
  PrintRange(1, NumPages());
}

int TPvPreview::PageOffSheet(int FromPage, int ToPage) {
  TPvPrinter* p = FPvPrinter.get();
  if (p->PagesPerSheet() != pvOnePage) return 0;  // pages shrink into their cells
  TPvRtfInformation* info = RtfInformation();
  if (!info) return 0;
  // The sheet as it lies for the first page; a page of the other
  // orientation gets it turned.
  const Extended sheetW = p->PhysicalWidth()->AsInches();
  const Extended sheetH = p->PhysicalHeight()->AsInches();
  const TPvOrientation sheetTurn =
      GetPage(FromPage) ? GetPage(FromPage)->Orientation() : pvPortrait;
  constexpr Extended slack = 0.01L;  // a hundredth of an inch: rounding, not text
  for (int j = FromPage; j <= ToPage; ++j) {
    TPvPage* page = GetPage(j);
    TPvRtfOffset* rec = page ? info->FindPage(j) : nullptr;
    if (!rec) continue;
    const bool turned = page->Orientation() != sheetTurn;
    const Extended w = turned ? sheetH : sheetW, h = turned ? sheetW : sheetH;
    const Extended right = page->PageSize()->Width()->AsInches() -
                           (page->Margins() ? page->Margins()->Right()->AsInches() : 0);
    const Extended bottom = page->PageSize()->Height()->AsInches() - rec->BottomMargin;
    if (right > w + slack || bottom > h + slack) return j;
  }
  return 0;
}

void TPvPreview::PrintRange(int FromPage, int ToPage) {
  TPvPrinter* p = FPvPrinter.get();
  p->SetPagesPerSheet(CommonOrientation() == 2 ? pvOnePage : FPagesPerSheet);
  p->ApplyOrientation(GetPage(1)->Orientation());
  // The job asks for the paper the pages were laid out for.
  // A custom paper is asked for at the pages' size.
  const int32_t a = PageWidth()->AsHundredthsMm(), b = PageHeight()->AsHundredthsMm();
  p->ApplyPaperSize(FPaperSize, FPaperSize == Custom ? TSize{std::min(a, b), std::max(a, b)} : TSize{});
  if (BeforePrint) BeforePrint(this);
  p->BeginDoc();
  if (!p->Printing()) return;  // the dialog was cancelled

  // Text measured for a larger paper than the one chosen in the dialog
  // would be cut off at the sheet's edge: nothing is printed, and the user
  // is told so before anything goes to the printer.
  if (const int off = PageOffSheet(FromPage, ToPage)) {
    p->Abort();
    if (OnAbortPrint) OnAbortPrint(this);
    ShowError(this, std::string("The pages are laid out for ") + PaperName(FPaperSize) +
                        " paper, and the paper chosen for printing is too small for them: the "
                        "text of page " +
                        std::to_string(off) + " would be cut off. Nothing was printed; choose " +
                        PaperName(FPaperSize) + " paper (or a larger one) in the print dialog.");
    return;
  }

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
        if (OnPrintProgress) {
          OnPrintProgress(this, j, ToPage - FromPage);
          // The handler may run events too (a progress window does): a
          // Cancel pressed there ends the run as cancelled.
          if (p->Aborted()) return false;
        }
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
