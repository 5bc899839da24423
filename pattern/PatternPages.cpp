#include "PatternPages.h"

#include <QFileInfo>


#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "PatternFiles.h"
#include "Printers.h"
#include "PvPreview.h"
#include "PvPrinter.h"
#include "PvRtfFuncs.h"
#include "PvRtfPreview.h"
#include "RichText.h"
#include "SysBase.h"

namespace Pattern {

namespace {

// The name as the editor holds it: one centred line in the pattern's face,
// size and colour.
TRichContent EditorContent(const TPatternSpec& Spec) {
  TRichParagraph line;
  line.Alignment = paCenter;
  if (!Spec.Text.empty()) {
    TRichRun run;
    run.Text = Spec.Text;
    run.Face = Spec.Face;
    run.HalfPoints = static_cast<int>(std::lround(Spec.Size * 2));
    run.Color = ColorToRGB(Spec.Color);
    run.Style = Spec.Style;
    line.Runs.push_back(std::move(run));
  }
  TRichContent content;
  content.Paragraphs.push_back(std::move(line));
  return content;
}

// A shorter pattern must not print the sheets of a longer one.
void DropSurplusPages(TPvPreview& Preview) {
  TPvRtfInformation* info = Preview.RtfInformation();
  int last = 0;
  for (int i = 0; i < info->Count(); ++i) last = std::max(last, info->Offsets(i)->Page);
  if (last < 1 || Preview.NumPages() <= last) return;
  Preview.BeginUpdate();
  try {
    while (Preview.NumPages() > last) Preview.DeletePage(Preview.NumPages());
  } catch (...) {
    Preview.EndUpdate();
    throw;
  }
  Preview.EndUpdate();
}

// The paper of a sheet Width x Height (hundredths of a millimetre, either
// way round): the engine's size of it, or a custom one.
TPvPaper PaperOfSheet(double Width, double Height) {
  const auto w = static_cast<int32_t>(std::lround(std::min(Width, Height)));
  const auto h = static_cast<int32_t>(std::lround(std::max(Width, Height)));
  TPvPaper paper;
  paper.Name.clear();  // the job's sheet: no name is read from it
  for (TPvPaperSize size : {A3, A4, A5, A6, B5, C5, Legal, Letter}) {
    const TSize s = PaperSizeHundredthsMm(size);
    if (std::abs(s.cx - w) <= 2 && std::abs(s.cy - h) <= 2) {
      paper.Size = size;
      return paper;
    }
  }
  paper.Size = Custom;
  paper.Sheet = {w, h};
  return paper;
}

}  // namespace

void SetUpPatternPreview(TPvPreview& Preview, TPvRtfPreview& RtfPreview) {
  TPvPreview& p = Preview;
  p.SetAlign(alRight);
  p.SetBorderStyle(bsSingle);
  p.SetColor(clSilver);
  p.SetParentColor(false);
  p.HorzScrollBar()->SetVisible(false);
  p.VertScrollBar()->SetVisible(false);
  p.SetCoordsRelativeTo(fromPrinterMargins);
  p.SetGutter(3);
  p.SetOrientation(pvLandscape);
  p.SetPaperSize(Letter);
  p.SetPrintCopies(1);
  p.SetTitle("<document>");
  p.PvPrinter()->SetTitle("<document>");
  for (TPen* pen : {p.Margins()->Pen(), p.Margins()->PrinterMarginPen()}) {
    pen->SetColor(clSilver);
    pen->SetStyle(psDot);
  }
  p.Margins()->SetShowPrinterMargins(true);
  p.Margins()->SetVisible(true);
  p.Shadow()->SetWidth(3);
  p.SetZoomIncrement(40);
  p.SetZoomStyle(pvVariableZoom);
  // The form's font for the band captions and plain text files.
  TFont formFont;
  formFont.SetName("Arial");
  formFont.SetHeight(-16);
  formFont.SetColor(clWindowText);
  formFont.SetCharSet(1);  // DEFAULT_CHARSET
  for (TPvHeaderFooter* band : {p.Header(), p.Footer()})
    for (TPvHeaderFooterCaption* caption :
         {band->CaptionLeft(), band->CaptionCenter(), band->CaptionRight()})
      caption->Font()->Assign(&formFont);
  p.SetBounds(0, 0, 256, 304);
  RtfPreview.SetPreview(&Preview);
  RtfPreview.SetTextFileFont(&formFont);
}

void SetPatternPaper(TPvPreview& Preview, const TPvPaper& Paper) {
  if (Paper.Size != Custom) {
    Preview.SetPaperSize(Paper.Size);
    return;
  }
  const TSize sheet = Paper.HundredthsMm();
  Preview.PageWidth()->SetAsHundredthsMm(std::max(sheet.cx, sheet.cy));
  Preview.PageHeight()->SetAsHundredthsMm(std::min(sheet.cx, sheet.cy));
}

TJobPages::TJobPages()
    : FOwnPreview(std::make_unique<TPvPreview>(nullptr)),
      FOwnRtf(std::make_unique<TPvRtfPreview>(nullptr)),
      FHolder(NewRichEdit()),
      FPreview(FOwnPreview.get()),
      FRtf(FOwnRtf.get()) {
  SetUpPatternPreview(*FPreview, *FRtf);
  FPreview->PvPrinter()->SetShowPrintDialog(false);
}

TJobPages::TJobPages(TPvPreview& Preview, TPvRtfPreview& RtfPreview)
    : FHolder(NewRichEdit()), FPreview(&Preview), FRtf(&RtfPreview) {}

TJobPages::~TJobPages() {
  // The preview lets go of the rich-text preview before either goes.
  if (FOwnRtf) FOwnRtf->SetPreview(nullptr);
}

TSheetFrame TJobPages::Frame() {
  if (!FPaperSet) {
    const TPvPaper paper = PrinterPaper();
    if (!(paper == FPaper)) {
      SetPatternPaper(*FPreview, paper);
      FPaper = paper;
    }
  }
  return FrameOf(*FPreview, *FRtf);
}

void TJobPages::SetPaper(const TPvPaper& Paper) {
  FPaperSet = true;
  if (Paper == FPaper) return;
  SetPatternPaper(*FPreview, Paper);
  FPaper = Paper;
}

bool TJobPages::PaperStale() const {
  return !FPaperSet && !(PrinterPaper() == FPaper);
}

TJobPages::TPlaced TJobPages::Place(const TPatternJob& Job) {
  TPlaced placed;
  TPvPreview& p = *FPreview;
  const TSheetFrame frame = Frame();
  const TLengthUnit unit = Job.Spec().Unit;
  if (Job.IsList()) {
    PlaceNameSheets(p, Job.Names(), unit, Job.Spec().Mirror);
    placed.Plan.Frame = frame;
    placed.OnSheets = true;
    return placed;
  }
  const TPatternShape& shape = Job.Shape();
  const double size = shape.Spec().Size;
  // A name that fits one line of the page goes the editor's way; the line
  // the holder laid out has the last word, so no name is ever broken. A
  // cut-safe pattern is not the typed text, and the editor's text is never
  // mirrored: they always go on sheets.
  const bool editorExact = size == std::round(size) && size <= MaxEditorSize;
  bool oneLine = false;
  if (editorExact && !shape.Spec().CutSafe.On && !Job.Spec().Mirror &&
      shape.Advance() <= frame.TextWidth() * 1.02) {
    RemoveSheets(p);
    if (p.CurrentPage() != 1) p.SetCurrentPage(1);
    FHolder->SetContent(EditorContent(shape.Spec()));
    FRtf->RichEditToPreview(FHolder.get());
    DropSurplusPages(p);
    oneLine = RtfIsOneLine(p);
  }
  if (oneLine) {
    placed.Plan.Frame = frame;
    // The editor's page is a printed sheet too: it carries the scale check.
    AddScaleBar(*p.GetPage(1), frame, unit);
    return placed;
  }
  placed.Plan = Job.Frame() == frame ? Job.Plan() : PlanSheets(shape, frame);
  PlaceSheets(p, shape, placed.Plan, unit, Job.Spec().Mirror);
  placed.OnSheets = true;
  return placed;
}

void WriteSheetsPdf(const TPatternJob& Job, const std::string& File) {
  if (Printer()->Printing()) throw Exception("Printing in progress");
  // A PDF printer of the run's own, the one Printer() answers while its
  // pages are made and printed: the user's printer is never asked, so its
  // choice, its settings and the reports of its jobs stay as they were.
  TPrinter pdf;
  {
    std::vector<std::unique_ptr<TPrinterDriver>> drivers;
    drivers.push_back(std::make_unique<TPdfPrinterDriver>());
    pdf.SetDrivers(std::move(drivers));
  }
  auto* driver = dynamic_cast<TPdfPrinterDriver*>(pdf.Driver());
  if (!driver) throw Exception("The PDF printer is not installed.");
  WriteWholeVia(File, [&](const std::string& Part) {
    driver->OutputFile = Part;
    TPrinter* const before = SetPrinter(&pdf);
    try {
      TJobPages pages;
      // The paper the job was laid out on, whatever the PDF printer's own.
      if (const TSheetFrame& f = Job.Frame(); f.PageWidth > 0 && f.PageHeight > 0)
        pages.SetPaper(PaperOfSheet(f.PageWidth, f.PageHeight));
      pages.Place(Job);
      pages.Preview().Print();
    } catch (...) {
      SetPrinter(before);
      throw;
    }
    SetPrinter(before);
    if (pdf.Aborted() || QFileInfo(QString::fromStdString(Part)).size() == 0)
      throw Exception("Could not write " + File + ": the sheets were not printed.");
  });
}

std::vector<std::string> WriteJob(const TPatternJob& Job, const TExportChoice& Choice,
                                  const TNamesProgress& Progress) {
  if (Choice.Kind != ekPdf || !Choice.SheetsAsPrinted) return Job.ExportDrawings(Choice, Progress);
  if (Job.IsList() ? Job.Names().Sheets.empty() : !Job.Shape().HasInk())
    throw Exception(Job.IsList() ? "There is no name to export."
                                 : "There is no pattern to export: type a name first.");
  if (const std::string lacked = Job.Lacked(); !lacked.empty()) throw Exception(lacked);
  WriteSheetsPdf(Job, Choice.File);
  return {Choice.File};
}

}  // namespace Pattern
