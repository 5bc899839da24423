// A pattern job on the print engine's pages: the window's preview pane, or
// pages of the job's own with no window, printed on a queue or written as a
// PDF through a printer of their own.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "PatternJob.h"
#include "PatternSheets.h"
#include "PvPrinter.h"

class TCustomRichEdit;
class TPvPreview;
class TPvRtfPreview;

namespace Pattern {

// A preview set up as the program lays its patterns out: landscape Letter
// pages (until pages follow a printer's paper), the margins and bands the
// editor's page has.
void SetUpPatternPreview(TPvPreview& Preview, TPvRtfPreview& RtfPreview);

// The preview's pages made landscape sheets of Paper; the margins stay, so
// the text rectangle grows or shrinks with the sheet and every mark keeps
// its place from the rectangle's edges.
void SetPatternPaper(TPvPreview& Preview, const TPvPaper& Paper);

class TJobPages {
 public:
  // Pages of their own: a preview with no window.
  TJobPages();
  // The window's pages.
  TJobPages(TPvPreview& Preview, TPvRtfPreview& RtfPreview);
  ~TJobPages();
  TJobPages(const TJobPages&) = delete;
  TJobPages& operator=(const TJobPages&) = delete;

  TPvPreview& Preview() { return *FPreview; }
  // The page and text rectangle the pages give a pattern, on the paper of
  // the printer chosen now (its paper followed first) or the paper set.
  TSheetFrame Frame();

  // The sheets are Paper whatever the printer (the command line's --paper,
  // the sheets of a job written as a PDF).
  void SetPaper(const TPvPaper& Paper);
  // The paper the pages are laid out on.
  const TPvPaper& Paper() const { return FPaper; }
  // True when the pages follow the printer and its paper is not theirs
  // (another printer, or paper, chosen in the print dialog).
  bool PaperStale() const;

  // Puts the job on the pages (all of them replaced). One name that the
  // editor's page holds on one line goes there as the editor's text;
  // otherwise its sheets (a cut-safe or mirrored pattern always). A list's sheets.
  // Returns the sheets the pages show; OnSheets is false for the editor's page.
  struct TPlaced {
    TSheetPlan Plan;
    bool OnSheets = false;
  };
  TPlaced Place(const TPatternJob& Job);

 private:
  std::unique_ptr<TPvPreview> FOwnPreview;
  std::unique_ptr<TPvRtfPreview> FOwnRtf;
  std::unique_ptr<TCustomRichEdit> FHolder;
  TPvPreview* FPreview;
  TPvRtfPreview* FRtf;
  TPvPaper FPaper;  // as SetUpPatternPreview leaves the pages
  bool FPaperSet = false;
};

// The job's sheets as printed, as a PDF file written whole or not at all,
// through pages and a PDF printer of their own: the user's printer, its
// settings and the reports of its jobs are left as they were. Throws
// Exception with the reason.
void WriteSheetsPdf(const TPatternJob& Job, const std::string& File);

// The one way a job is written: the sheets as printed through pages of
// their own, drawings by the job itself. Returns the files written (empty
// when Progress stopped it); throws Exception with the reason.
std::vector<std::string> WriteJob(const TPatternJob& Job, const TExportChoice& Choice,
                                  const TNamesProgress& Progress = {});

}  // namespace Pattern
