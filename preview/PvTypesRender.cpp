// A page's two cached pictures and its printing.
#include "Printers.h"
#include "PvPrinter.h"
#include "PvRtfFuncs.h"
#include "PvTypes.h"

namespace {

// Clears the page's flags however drawing ends.
struct TDrawGuard {
  // References to the page's own flags: Stale is that of the picture being drawn, while Drawing is
  // shared by both pictures.
  bool& Stale;
  bool& Drawing;
  // Runs on early returns and exceptions too. A drawing that ended without a result therefore
  // counts as current and is not tried again until the page is marked stale.
  ~TDrawGuard() {
    Stale = false;
    Drawing = false;
  }
};

struct TRegion {
  // 0 means that no region was made, and nothing is deleted.
  HRGN Handle = 0;
  ~TRegion() {
    if (Handle) DeleteObject(Handle);
  }
};

}  // namespace

TMetafile* TPvPage::Picture() {
  // Drawn on demand: the first read after a change pays for the drawing, later ones return the
  // cached picture.
  if (FPictureStale) DrawPicture(MetafileDpi);
  return FPicture.get();
}

// May return null, when the page has no rich text, so callers must test the result.
TMetafile* TPvPage::RtfPicture() {
  if (FRtfPictureStale) DrawRtfPicture();
  return FRtfPicture.get();
}

bool TPvPage::Refresh() {
  // Read before drawing, because both draw calls clear their flags. The result tells whether
  // anything was out of date.
  const bool stale = FPictureStale || FRtfPictureStale;
  DrawPicture(MetafileDpi);
  DrawRtfPicture();
  return stale;
}

void TPvPage::DrawPicture(int Dpi) {
  // FDrawing stops a nested call, for instance from an object that asks for the picture while it
  // is being drawn.
  if (FDrawing || !FPictureStale) return;
  FDrawing = true;
  // Declared before the canvas and so destroyed after it: the flags are cleared only once the
  // canvas has finished with the metafile.
  TDrawGuard guard{FPictureStale, FDrawing};
  const TPvFloatSize size =
      FloatSize(FPageSize->Width()->AsInches(), FPageSize->Height()->AsInches());
  FPicture = std::make_unique<TMetafile>();
  FPicture->SetWidth(static_cast<int>(Round(size.Width * Dpi)));
  FPicture->SetHeight(static_cast<int>(Round(size.Height * Dpi)));
  TMetafileCanvas canvas(FPicture.get(), nullptr);
  const int32_t w = FPageSize->Width()->AsPixels(Dpi);
  const int32_t h = FPageSize->Height()->AsPixels(Dpi);
  TRegion region;
  // Clips to the area inside the margins or else to the whole page. At 100 dpi, 8.5 by 11 inches
  // with margins of 1 inch give the corners (100, 100) and (750, 1000).
  if (FMargins && FMargins->ClipMargins())
    region.Handle =
        CreateRectRgn(FMargins->Left()->AsPixels(Dpi), FMargins->Top()->AsPixels(Dpi),
                      w - FMargins->Right()->AsPixels(Dpi), h - FMargins->Bottom()->AsPixels(Dpi));
  else
    region.Handle = CreateRectRgn(0, 0, w, h);
  if (FShowHeader && FHeader) {
    // The band works out its right and bottom positions from this size, so it must be set before
    // Draw.
    FHeader->PageSizeInches = size;
    FHeader->Draw(&canvas, Dpi, FPageNum, region.Handle);
  }
  if (FShowFooter && FFooter) {
    FFooter->PageSizeInches = size;
    FFooter->Draw(&canvas, Dpi, FPageNum, region.Handle);
  }
  // Objects are drawn in list order, so a later one covers an earlier one and all of them cover
  // the bands.
  for (auto& object : FObjects) object->Draw(canvas, Dpi, region.Handle);
}

void TPvPage::DrawRtfPicture() {
  if (FDrawing || !FRtfPictureStale) return;
  FDrawing = true;
  TDrawGuard guard{FRtfPictureStale, FDrawing};
  const TPvFloatSize size =
      FloatSize(FPageSize->Width()->AsInches(), FPageSize->Height()->AsInches());
  TPvRtfInformation* info = FPageList ? FPageList->RtfInformation() : nullptr;
  TPvRtfOffset* rec = info ? info->FindPage(FPageNum) : nullptr;
  // No list, no rich text or no range for this page: the old picture is dropped, so that
  // RtfPicture() gives null and no outdated text is shown.
  if (!rec) {
    FRtfPicture.reset();
    return;
  }
  TDevice* printer = ::Printer()->Handle();
  const int d = printer->GetDeviceCaps(LOGPIXELSX);
  // The metafile is kept and cleared rather than replaced, so a pointer to it survives a redraw
  // that has text.
  if (!FRtfPicture) FRtfPicture = std::make_unique<TMetafile>();
  FRtfPicture->Clear();
  FRtfPicture->SetWidth(static_cast<int>(Round(size.Width * d)));
  FRtfPicture->SetHeight(static_cast<int>(Round(size.Height * d)));
  // The printer is the reference device, so text is measured with its metrics and not the
  // screen's.
  TMetafileCanvas canvas(FRtfPicture.get(), printer);
  TPvFloatRect margins = FMargins ? FMargins->GetInches() : TPvFloatRect{};
  // Left and right come from the page margins, or are zero without them; top and bottom come from
  // the record of the page's range.
  margins.Top = rec->TopMargin;
  margins.Bottom = rec->BottomMargin;
  DrawRtfRange(&canvas, info->RichEdit(), rec->StartPos, rec->EndPos, margins, size);
}

void TPvPage::PrintTo(TPvPrinter* APrinter) {
  // Each query reuses one result object: read them one at a time.
  const Extended sheetWidth = APrinter->PhysicalWidth()->AsInches();
  const Extended sheetHeight = APrinter->PhysicalHeight()->AsInches();
  const TPvFloatSize sheet = FloatSize(sheetWidth, sheetHeight);
  // A single page gets its rich text drawn directly on the printer's canvas. Any other layout
  // stretches the cached picture over the sheet instead.
  if (APrinter->PagesPerSheet() == pvOnePage) {
    TPvRtfInformation* info = FPageList ? FPageList->RtfInformation() : nullptr;
    if (TPvRtfOffset* rec = info ? info->FindPage(FPageNum) : nullptr) {
      TPvFloatRect margins = FMargins ? FMargins->GetInches() : TPvFloatRect{};
      margins.Top = rec->TopMargin;
      margins.Bottom = rec->BottomMargin;
      // In the rectangle the range was measured for (the page's, not the
      // sheet's): on another paper the same lines fill it, none is lost.
      DrawRtfRange(::Printer()->Canvas(), info->RichEdit(), rec->StartPos, rec->EndPos, margins,
                   FloatSize(FPageSize->Width()->AsInches(), FPageSize->Height()->AsInches()));
    }
  } else if (TMetafile* picture = RtfPicture()) {
    APrinter->Canvas()->StretchDraw(FloatRect(0, 0, sheet.Width, sheet.Height), picture);
  }
  const int dx = APrinter->PixelsPerInchX();
  const int dy = APrinter->PixelsPerInchY();
  // Without clipping at the margins the handle stays 0, and that is what the objects receive.
  TRegion region;
  if (FMargins && FMargins->ClipMargins()) {
    // Margins count from the corner of the paper, printer coordinates from the printable area,
    // hence the offset. At 600 dpi a left margin of 1 inch with an offset of 100 dots gives 500.
    const TPoint o = APrinter->PhysicalOffset();
    const Extended w = FPageSize->Width()->AsInches();
    const Extended h = FPageSize->Height()->AsInches();
    const Extended l = FMargins->Left()->AsInches(), t = FMargins->Top()->AsInches();
    const Extended r = FMargins->Right()->AsInches(), b = FMargins->Bottom()->AsInches();
    region.Handle = CreateRectRgn(static_cast<int32_t>(Round(dx * l)) - o.X,
                                  static_cast<int32_t>(Round(dy * t)) - o.Y,
                                  static_cast<int32_t>(Round(w * dx - r * dx)) - o.X,
                                  static_cast<int32_t>(Round(h * dy - b * dy)) - o.Y);
  }
  for (auto& object : FObjects) object->Print(*APrinter, region.Handle);
  // The page's own size, not the sheet's, so the bands are placed as in the preview.
  const TPvFloatSize size =
      FloatSize(FPageSize->Width()->AsInches(), FPageSize->Height()->AsInches());
  if (FHeader) {
    FHeader->PageSizeInches = size;
    FHeader->Print(APrinter, FPageNum);
  }
  if (FFooter) {
    FFooter->PageSizeInches = size;
    FFooter->Print(APrinter, FPageNum);
  }
}
