#include "PatternSheets.h"

#include "PatternNames.h"

#include <QPainter>
#include <QPen>
#include <QPicture>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "PainterDevice.h"
#include "Printers.h"
#include "PvObjects.h"
#include "PvPrinter.h"
#include "PvPreview.h"
#include "PvRtfFuncs.h"
#include "PvRtfPreview.h"
#include "QtBridge.h"
#include "RichText.h"

namespace Pattern {

namespace {

// Joining marks: red, so they are never taken for the pattern's own ink.
constexpr TColor MarkColor = 0x000000CC;
constexpr double MarkArm = 300;      // half a cross, 3 mm
constexpr double MarkWidth = 20;     // 0.2 mm
constexpr double TrimWidth = 15;     // 0.15 mm
// A sheet's ink reaches this far past the start of the strip it shares with
// the sheet it lies over: under the whole trim line and the printer's
// rounding of its clip, so a cut anywhere on the line leaves no white.
constexpr int32_t TrimBleed = 20;
constexpr double MarkDistance = 1200;  // from the text rectangle to a cross's centre
// The label's lines under the text rectangle, and the scale bar below them.
constexpr int32_t LabelTop = 250, LabelLine = 450;
constexpr double BarTop = 1350, BarHeight = 120, BarLabelGap = 200;

// Something drawn with Qt in page coordinates (hundredths of a millimetre)
// inside the box X..X2, Y..Y2: straight onto painter devices (the page
// picture, the printer), so a keystroke records no picture of its own; as a
// recorded picture of the box where a device has no painter and when the
// object's record is written.
class TDrawnObject : public TPvGraphicObject {
 public:
  using TDraw = std::function<void(QPainter&)>;
  TDrawnObject(const TRect& Box, TDraw Drawing) : FDraw(std::move(Drawing)) {
    X = Box.Left, Y = Box.Top, X2 = Box.Right, Y2 = Box.Bottom;
  }
  std::unique_ptr<TPvCustomBaseObject> NewInstance() const override {
    return std::make_unique<TDrawnObject>(TRect{}, FDraw);
  }
  void Assign(const TPersistent* Source) override {
    TPvGraphicObject::Assign(Source);
    if (auto* drawn = dynamic_cast<const TDrawnObject*>(Source)) FDraw = drawn->FDraw;
  }
  void Draw(TCanvas& Canvas, int Dpi, HRGN ClipRegion) override {
    auto* device = dynamic_cast<TPainterDevice*>(Canvas.Handle());
    if (!device || !device->Painter()) {
      RecordPicture();
      return TPvGraphicObject::Draw(Canvas, Dpi, ClipRegion);
    }
    SelectClip(Canvas, Dpi, ClipRegion);
    Paint(*device->Painter(), Dpi, Dpi);
  }
  void Print(TPvPrinter& Printer, HRGN ClipRegion) override {
    if (!Printable) return;
    auto* device = dynamic_cast<TPainterDevice*>(Printer.Canvas()->Handle());
    if (!device || !device->Painter()) {
      RecordPicture();
      return TPvGraphicObject::Print(Printer, ClipRegion);
    }
    SelectClip(Printer, ClipRegion);
    // In the printer canvas's own units, as its other drawing is.
    const TPvPrinterCanvas& c = *Printer.Canvas();
    Paint(*device->Painter(), c.PixelsPerInchX * c.Scale, c.PixelsPerInchY * c.Scale);
  }

 protected:
  void SaveBlocks(TStream& Stream) override {
    RecordPicture();
    TPvGraphicObject::SaveBlocks(Stream);
  }

 private:
  // In the device's logical pixels at DpiX × DpiY.
  void Paint(QPainter& P, double DpiX, double DpiY) const {
    P.save();
    P.scale(DpiX / 2540, DpiY / 2540);
    FDraw(P);
    P.restore();
  }
  void RecordPicture() {
    if (Graphic) return;
    auto metafile = std::make_unique<TMetafile>();
    metafile->SetWidth(X2 - X);
    metafile->SetHeight(Y2 - Y);
    TMetafile::TData& data = TPictureAccess::Data(*metafile);
    QPainter painter(&data.Picture);
    painter.translate(-X, -Y);
    FDraw(painter);
    painter.end();
    data.Recorded = true;
    Graphic = std::move(metafile);
  }
  TDraw FDraw;
};

void Cross(QPainter& P, double X, double Y) {
  P.drawLine(QPointF(X - MarkArm, Y), QPointF(X + MarkArm, Y));
  P.drawLine(QPointF(X, Y - MarkArm), QPointF(X, Y + MarkArm));
}

// The trim lines and registration marks of sheet Index, in page coordinates.
void DrawMarks(QPainter& P, const TSheetPlan& Plan, int Index) {
  const TSheetFrame& f = Plan.Frame;
  const int c = Plan.ColumnOf(Index), r = Plan.RowOf(Index);
  const bool left = Plan.SheetAt(c - 1, r) >= 0, right = Plan.SheetAt(c + 1, r) >= 0;
  const bool above = Plan.SheetAt(c, r - 1) >= 0, below = Plan.SheetAt(c, r + 1) >= 0;
  const QColor colour = ToQColor(MarkColor);
  P.setRenderHint(QPainter::Antialiasing, true);
  QPen mark(colour, MarkWidth, Qt::SolidLine, Qt::FlatCap);
  QPen trim(colour, TrimWidth, Qt::DashLine, Qt::FlatCap);
  // Crosses at both ends of each overlap strip, outside the text rectangle,
  // so they never touch the pattern and line up when the sheets are joined.
  P.setPen(mark);
  // The ends of the strips this sheet shares: at its low edge when a sheet
  // lies before it, at its high edge when one lies after it.
  auto stripEnds = [](bool Before, bool After, double Low, double High) {
    std::vector<double> ends;
    if (After) ends.insert(ends.end(), {High - SheetOverlap, High});
    if (Before) ends.insert(ends.end(), {Low, Low + SheetOverlap});
    return ends;
  };
  for (double x : stripEnds(left, right, f.TextLeft, f.TextRight)) {
    Cross(P, x, f.TextTop - MarkDistance);
    Cross(P, x, f.TextBottom + MarkDistance);
  }
  for (double y : stripEnds(above, below, f.TextTop, f.TextBottom)) {
    Cross(P, f.TextLeft - MarkDistance, y);
    Cross(P, f.TextRight + MarkDistance, y);
  }
  // Exactly where the strip this sheet shares with the one it lies over
  // begins. The sheet's ink reaches under the whole line (SheetClip), so cut
  // anywhere on it the sheet leaves no white between its ink and the ink
  // underneath. Drawn across the margins too, to cut the paper through.
  P.setPen(trim);
  const double reach = MarkDistance + MarkArm;
  if (left)
    P.drawLine(QPointF(f.TextLeft, f.TextTop - reach), QPointF(f.TextLeft, f.TextBottom + reach));
  if (above)
    P.drawLine(QPointF(f.TextLeft - reach, f.TextTop), QPointF(f.TextRight + reach, f.TextTop));
}

// A drawing of a sheet, turned over left to right about the middle of the
// frame's text rectangle when Mirror asks, its box and clip with it.
void AddSheetDrawing(TPvPage& Page, const TSheetFrame& Frame, bool Mirror, const TRect& Box,
                     std::function<void(QPainter&)> Draw, const TRect* Clip = nullptr) {
  if (!Mirror) return AddDrawing(Page, Box, std::move(Draw), Clip);
  const int32_t axis = Frame.TextLeft + Frame.TextRight;
  auto turned = [axis](const TRect& R) { return Rect(axis - R.Right, R.Top, axis - R.Left, R.Bottom); };
  const TRect clip = Clip ? turned(*Clip) : TRect{};
  AddDrawing(
      Page, turned(Box),
      [axis, Draw = std::move(Draw)](QPainter& P) {
        P.translate(axis, 0);
        P.scale(-1, 1);
        Draw(P);
      },
      Clip ? &clip : nullptr);
}

}  // namespace

TSheetFrame FrameOf(const TPvPreview& Preview, const TPvRtfPreview& RtfPreview) {
  TSheetFrame f;
  f.PageWidth = Preview.PageWidth()->AsHundredthsMm();
  f.PageHeight = Preview.PageHeight()->AsHundredthsMm();
  f.TextLeft = Preview.Margins()->Left()->AsHundredthsMm();
  f.TextRight = f.PageWidth - Preview.Margins()->Right()->AsHundredthsMm();
  f.TextTop = RtfPreview.TopMargin()->AsHundredthsMm();
  f.TextBottom = f.PageHeight - RtfPreview.BottomMargin()->AsHundredthsMm();
  return f;
}

bool RtfIsOneLine(TPvPreview& Preview) {
  TPvRtfInformation* info = Preview.RtfInformation();
  if (!info || info->Count() == 0 || !info->RichEdit()) return true;
  if (info->Count() > 1) return false;
  TCustomRichEdit* holder = info->RichEdit();
  const int32_t length = holder->GetTextLength();
  // A rectangle one twip high takes exactly one line: the first.
  TFormatRange request;
  request.hdcTarget = Printer()->Handle();
  request.hdc = request.hdcTarget;
  request.rc = info->Offsets(0)->TextRect;
  request.rc.Bottom = request.rc.Top + 1;
  request.rcPage = request.rc;
  request.chrg = {0, length};
  const int32_t end = holder->FormatRange(false, &request);
  holder->FormatRange(false, nullptr);
  return end < 0 || end >= length;
}

void RemoveSheets(TPvPreview& Preview) {
  for (int n = 1; n <= Preview.NumPages(); ++n) {
    TPvPage* page = Preview.GetPage(n);
    if (page->ObjectCount() == 0) continue;
    while (page->ObjectCount() > 0) page->DeleteObject(page->ObjectCount() - 1);
    page->SetStale(true);
  }
}

void FillSheets(TPvPreview& Preview, int Count, const std::function<void(int, TPvPage&)>& Fill) {
  const int keep = Preview.CurrentPage();
  Preview.BeginUpdate();
  try {
    Preview.RtfInformation()->Clear();
    while (Preview.NumPages() > Count) Preview.DeletePage(Preview.NumPages());
    while (Preview.NumPages() < Count) Preview.NewPage();
    for (int i = 0; i < Count; ++i) {
      TPvPage* page = Preview.GetPage(i + 1);
      while (page->ObjectCount() > 0) page->DeleteObject(page->ObjectCount() - 1);
      Fill(i, *page);
      page->SetStale(true);
    }
    Preview.SetCurrentPage(keep >= 1 && keep <= Preview.NumPages() ? keep : 1);
  } catch (...) {
    Preview.EndUpdate();
    throw;
  }
  Preview.EndUpdate();
}

void PlaceSheets(TPvPreview& Preview, const TPatternShape& Shape, const TSheetPlan& Plan,
                 TLengthUnit Unit, bool Mirror) {
  const TSheetFrame& f = Plan.Frame;
  const TExtent ink = Shape.HasInk() ? Shape.Ink() : TExtent{};
  // The pattern's box in the joined area, a little larger than its ink.
  const double left = Plan.LineX + ink.Left - InkPad, top = Plan.LineY + ink.Top - InkPad;
  const double right = Plan.LineX + ink.Right + InkPad, bottom = Plan.LineY + ink.Bottom + InkPad;
  FillSheets(Preview, Plan.Count(), [&](int i, TPvPage& page) {
    const double dx = f.TextLeft - Plan.WindowX(i), dy = f.TextTop - Plan.WindowY(i);
    // The marks go under the pattern: a trim line crossing a letter is
    // covered by its ink, so the cut edge carries no red into the letters.
    if (Plan.Count() > 1) AddJoinMarks(page, Plan, i, Mirror);
    if (Shape.HasInk()) {
      const auto x = static_cast<int32_t>(std::floor(left + dx));
      const auto y = static_cast<int32_t>(std::floor(top + dy));
      const auto w = static_cast<int32_t>(std::ceil(right + dx)) - x;
      const auto h = static_cast<int32_t>(std::ceil(bottom + dy)) - y;
      const TRect clip = SheetClip(Plan, i);
      AddSheetDrawing(
          page, f, Mirror, Rect(x, y, x + w, y + h),
          [Shape, lineX = Plan.LineX + dx, lineY = Plan.LineY + dy,
           window = TExtent{double(f.TextLeft), double(f.TextTop), double(f.TextRight),
                            double(f.TextBottom)}](QPainter& P) {
            // Only the glyphs that reach this sheet: the rest is clipped away.
            Shape.Paint(P, lineX, lineY, &window);
          },
          &clip);
    }
    if (Plan.Count() > 1) AddSheetLabel(page, f, SheetLabel(Plan, i, Shape, Unit));
    AddScaleBar(page, f, Unit);
  });
}

TRect SheetClip(const TSheetPlan& Plan, int Index) {
  const TSheetFrame& f = Plan.Frame;
  const int c = Plan.ColumnOf(Index), r = Plan.RowOf(Index);
  return Rect(f.TextLeft - (Plan.SheetAt(c - 1, r) >= 0 ? TrimBleed : 0),
              f.TextTop - (Plan.SheetAt(c, r - 1) >= 0 ? TrimBleed : 0), f.TextRight, f.TextBottom);
}

void AddDrawing(TPvPage& Page, const TRect& Box, std::function<void(QPainter&)> Draw, const TRect* Clip) {
  auto object = std::make_unique<TDrawnObject>(Box, std::move(Draw));
  if (Clip) {
    object->ClipToRect = true;
    object->ClipRect = *Clip;
  }
  Page.AddObject(std::move(object));
}

void AddJoinMarks(TPvPage& Page, const TSheetPlan& Plan, int Index, bool Mirror) {
  const TSheetFrame& f = Plan.Frame;
  AddSheetDrawing(Page, f, Mirror, Rect(0, 0, f.PageWidth, f.PageHeight),
                  [Plan, Index](QPainter& P) { DrawMarks(P, Plan, Index); });
}

void AddSheetLabel(TPvPage& Page, const TSheetFrame& Frame, const std::vector<std::string>& Lines) {
  for (size_t i = 0; i < Lines.size(); ++i) {
    auto label = std::make_unique<TPvTextObject>();
    label->Text = Lines[i];
    label->Font.Name = "Arial";
    label->Font.Size = 10;
    label->Font.Color = clBlack;
    label->Brush.Style = bsClear;
    label->Alignment = 2;  // centred on X
    label->X = (Frame.TextLeft + Frame.TextRight) / 2;
    label->Y = Frame.TextBottom + LabelTop + static_cast<int32_t>(i) * LabelLine;
    Page.AddObject(std::move(label));
  }
}

void AddScaleBar(TPvPage& Page, const TSheetFrame& Frame, TLengthUnit Unit) {
  const double length = ScaleBarLength(Unit);
  // Centred across the text rectangle, between the crosses under it; a whole
  // number of hundredths, so the bar is its length to the device's pixel.
  const double left = std::round((Frame.TextLeft + Frame.TextRight - length) / 2);
  const double top = Frame.TextBottom + BarTop;
  AddDrawing(Page,
             Rect(static_cast<int32_t>(left), static_cast<int32_t>(top),
                  static_cast<int32_t>(left + length), static_cast<int32_t>(top + BarHeight)),
             [left, top, length](QPainter& P) {
               P.fillRect(QRectF(left, top, length, BarHeight), ToQColor(MarkColor));
             });
  auto label = std::make_unique<TPvTextObject>();
  label->Text = ScaleBarLabel(Unit);
  label->Font.Name = "Arial";
  label->Font.Size = 8;
  label->Font.Color = clBlack;  // the printer's coloured text is outlines, not text
  label->Brush.Style = bsClear;
  label->X = static_cast<int32_t>(left + length + BarLabelGap);
  label->Y = static_cast<int32_t>(top + BarHeight / 2 - 150);
  Page.AddObject(std::move(label));
}

void PlaceNameSheets(TPvPreview& Preview, const TNamesLayout& Layout, TLengthUnit Unit, bool Mirror) {
  const TSheetFrame& f = Layout.Frame;
  const TRect clip = Rect(f.TextLeft, f.TextTop, f.TextRight, f.TextBottom);
  const int count = std::max<int>(1, static_cast<int>(Layout.Sheets.size()));
  // The drawing's box: the ink and a little round it.
  auto add = [&](TPvPage& Page, const TPatternShape& Shape, double X, double Y, const TRect& Clip) {
    const TExtent& ink = Shape.Ink();
    const auto l = static_cast<int32_t>(std::floor(X + ink.Left - InkPad));
    const auto t = static_cast<int32_t>(std::floor(Y + ink.Top - InkPad));
    const auto r = static_cast<int32_t>(std::ceil(X + ink.Right + InkPad));
    const auto b = static_cast<int32_t>(std::ceil(Y + ink.Bottom + InkPad));
    AddSheetDrawing(
        Page, f, Mirror, Rect(l, t, r, b), [Shape, X, Y](QPainter& P) { PaintName(P, Shape, X, Y); },
        &Clip);
  };
  FillSheets(Preview, count, [&](int i, TPvPage& page) {
    if (i >= static_cast<int>(Layout.Sheets.size())) return;
    const TNamesSheet& sheet = Layout.Sheets[i];
    if (sheet.Shape >= 0) {
      const TSheetPlan& plan = sheet.Plan;
      if (plan.Count() > 1) AddJoinMarks(page, plan, sheet.Index, Mirror);  // under the ink
      add(page, Layout.Shapes[sheet.Shape], f.TextLeft - plan.WindowX(sheet.Index) + plan.LineX,
          f.TextTop - plan.WindowY(sheet.Index) + plan.LineY, SheetClip(plan, sheet.Index));
    } else {
      for (const TNamePlace& place : sheet.Places)
        add(page, Layout.Shapes[place.Shape], place.X, place.Y, clip);
    }
    AddSheetLabel(page, f, NamesSheetLabel(Layout, i));
    AddScaleBar(page, f, Unit);
  });
}

}  // namespace Pattern
