#include "PvPrinter.h"

#include <algorithm>
#include <cmath>
#include <exception>

// ---- Papers ---------------------------------------------------------------------------------

namespace {

// The engine's sizes that printers know by a paper code, both ways.
constexpr struct {
  int16_t Code;
  TPvPaperSize Size;
} EnginePapers[] = {{DMPAPER_LETTER, Letter}, {DMPAPER_LEGAL, Legal}, {DMPAPER_A3, A3},
                    {DMPAPER_A4, A4},         {DMPAPER_A5, A5},       {DMPAPER_A6, A6}};

}  // namespace

TPvPaper PaperOfMode(const TDevMode& Mode) {
  TPvPaper paper;
  paper.Name = PaperName(Mode);
  // Any other paper is kept at its size.
  for (const auto& e : EnginePapers)
    if (Mode.dmPaperSize == e.Code) {
      paper.Size = e.Size;
      return paper;
    }
  double w, h;
  PaperMillimetres(Mode, w, h);
  paper.Size = Custom;
  paper.Sheet = {static_cast<int32_t>(std::lround(w * 100)), static_cast<int32_t>(std::lround(h * 100))};
  return paper;
}

TPvPaper PrinterPaper() {
  if (Printer()->PrinterIndex() < 0) return {};
  std::string device, driver, port;
  TDevMode* mode = nullptr;
  Printer()->GetPrinter(device, driver, port, mode);
  return mode ? PaperOfMode(*mode) : TPvPaper{};
}

bool PaperNamed(const std::string& Name, TPvPaper& Paper) {
  TDevMode mode;
  if (!SetPaperNamed(mode, Name)) return false;
  Paper = PaperOfMode(mode);
  return true;
}

std::vector<std::string> PaperNames() {
  std::vector<std::string> names;
  for (const TPaperInfo& p : KnownPapers()) names.push_back(p.Name);
  return names;
}

// ---- Unit routines -----------------------------------------------------------------

int PrinterPixelsPerInch() {
  if (Printer()->Printers().empty()) return 600;
  return Printer()->Handle()->GetDeviceCaps(LOGPIXELSX);
}

int32_t InchesToPixels(int Resolution, Extended Value) {
  return static_cast<int32_t>(Round(Resolution * Value));
}

TPoint FloatPointToPixels(const TPvFloatPoint& Point, int ResolutionX, int ResolutionY) {
  return {InchesToPixels(ResolutionX, Point.X), InchesToPixels(ResolutionY, Point.Y)};
}

TRect FloatRectToPixels(const TPvFloatRect& Rect, int ResolutionX, int ResolutionY) {
  return {InchesToPixels(ResolutionX, Rect.Left), InchesToPixels(ResolutionY, Rect.Top),
          InchesToPixels(ResolutionX, Rect.Right), InchesToPixels(ResolutionY, Rect.Bottom)};
}

TPvFloatPoint ScaleFloatPoint(const TPvFloatPoint& Point, Extended Factor) {
  return {Point.X * Factor, Point.Y * Factor};
}

TPvFloatRect ScaleFloatRect(const TPvFloatRect& Rect, Extended Factor) {
  return {Rect.Left * Factor, Rect.Top * Factor, Rect.Right * Factor, Rect.Bottom * Factor};
}

// ---- TPvPrinterCanvas ------------------------------------------------------------------

TPvPrinterCanvas::TPvPrinterCanvas() : SavedBrush(std::make_unique<TBrush>()) {}

TPvPrinterCanvas::~TPvPrinterCanvas() {
  if (RotatedFont) DeleteObject(RotatedFont);
}

TBrush* TPvPrinterCanvas::Brush() const {
  return Canvas ? Canvas->Brush() : nullptr;
}
TFont* TPvPrinterCanvas::Font() const {
  return Canvas ? Canvas->Font() : nullptr;
}
TPen* TPvPrinterCanvas::Pen() const {
  return Canvas ? Canvas->Pen() : nullptr;
}

TDevice* TPvPrinterCanvas::Handle() const {
  if (!Canvas) throw EPrinter(PlatformMessages::NotPrinting);
  return Canvas->Handle();
}

void TPvPrinterCanvas::SetActive(bool Value) {
  Handle()->SetWindowOrgEx(OffsetX, OffsetY);
  Active = Value;
}

void TPvPrinterCanvas::Restart() {
  Canvas->Refresh();
  SetActive(true);
}

TPvFloatSize TPvPrinterCanvas::TextExtent(const std::string& Text) {
  TPvFloatSize s;
  s.Height = static_cast<Extended>(Canvas->TextHeight(Text)) / PixelsPerInchY;
  s.Width = static_cast<Extended>(Canvas->TextWidth(Text)) / PixelsPerInchX;
  return s;
}

int32_t TPvPrinterCanvas::TextWidthPixels(const std::string& Text) {
  return static_cast<int32_t>(Round(TextWidth(Text) * PrinterPixelsPerInch()));
}

void TPvPrinterCanvas::ScaleFont() {
  // The point size at a resolution of ppi / Scale, realised at the printer's
  // resolution: text comes out at Scale times its size, in whole points.
  TFont* f = Font();
  f->SetPixelsPerInch(static_cast<int>(Round(f->PixelsPerInch() / Scale)));
  const int size = f->Size();
  f->SetPixelsPerInch(Handle()->GetDeviceCaps(LOGPIXELSY));
  f->SetSize(size);
}

void TPvPrinterCanvas::PreparePen() {
  TPen* pen = Pen();
  const int w = pen->Width();
  if (w * Scale <= 1) {
    pen->SetWidth(1);
    return;
  }
  const Extended k = static_cast<Extended>(PixelsPerInchY) / 72;
  const auto width = static_cast<uint32_t>(Round(w * k / 4 * Scale));
  pen->SetHandle(ExtCreatePen(PS_GEOMETRIC | PS_ENDCAP_SQUARE | PenStyleToPenType(pen->Style()),
                              width, {BS_SOLID, ColorToRGB(pen->Color()), 0}));
}

void TPvPrinterCanvas::SelectRotatedFont(Extended Factor) {
  TLogFont lf = Font()->LogFont();
  lf.lfEscapement = lf.lfOrientation = static_cast<int32_t>(Round(Angle * 10));
  const TFontStyles style = Font()->Style();
  if (style & fsBold) lf.lfWeight = FW_EXTRABOLD;
  if (style & fsItalic) lf.lfItalic = 1;
  if (style & fsUnderline) lf.lfUnderline = 1;
  lf.lfHeight = static_cast<int32_t>(Round(lf.lfHeight * Factor));
  const HFONT font = CreateFontIndirect(lf);
  Handle()->SelectObject(font);
  if (RotatedFont) DeleteObject(RotatedFont);  // only once the new one is in place
  RotatedFont = font;
}

void TPvPrinterCanvas::TextOut(TAlignment Alignment, const std::string& Text, Extended X,
                               Extended Y) {
  if (!Active) return;
  const bool black = ColorToRGB(Font()->Color()) == 0;
  // A black text is placed by its width at the unscaled size.
  const int unscaledWidth = black ? Canvas->TextWidth(Text) : 0;
  ScaleFont();
  if (Angle != 0) SelectRotatedFont(Scale);
  const int32_t x = this->X(X);
  const int32_t y = this->Y(Y);
  if (black) {
    const int32_t tw = static_cast<int32_t>(Round(unscaledWidth * Scale));
    const int32_t xs = Alignment == taRightJustify ? x - tw
                       : Alignment == taCenter     ? x - tw / 2
                                                   : x;
    Canvas->TextOut(xs, y, Text);
    return;
  }
  // Coloured text: filled letter outlines, first with the brush, then with
  // the font colour.
  const int32_t w = TextWidthPixels(Text);
  const int32_t xs = Alignment == taRightJustify ? x - w : Alignment == taCenter ? x - w / 2 : x;
  const TColor color = Font()->Color();
  if (Brush()->Style() != bsClear) {
    Handle()->BeginPath();
    Canvas->TextOut(xs, y, Text);
    Handle()->EndPath();
    Handle()->FillPath();
  }
  if (ColorToRGB(color) != clWhite) {
    Handle()->BeginPath();
    Handle()->SetBkMode(TRANSPARENT);
    Canvas->TextOut(xs, y, Text);
    Handle()->EndPath();
    SavedBrush->Assign(Brush());
    Brush()->SetColor(color);
    Brush()->SetStyle(bsSolid);
    Handle()->FillPath();
    Brush()->Assign(SavedBrush.get());
    Handle()->SetBkMode(OPAQUE);
  }
}

void TPvPrinterCanvas::TextBox(const TPvFloatRect& Rect, TAlignment Alignment, TTextLayout Layout,
                               uint8_t WordBreak, const std::string& Text) {
  if (!Active) return;
  ScaleFont();
  TRect r{X(Rect.Left), Y(Rect.Top), X(Rect.Right), Y(Rect.Bottom)};
  PreparePen();
  Handle()->Rectangle(r.Left, r.Top, r.Right, r.Bottom);
  Brush()->SetStyle(bsClear);
  Handle()->DrawText(Text, r,
                     AlignmentToTextFlags(Alignment) + WordBreak + DT_NOPREFIX +
                         LayoutToTextFlags(Layout) + DT_EXPANDTABS);
}

void TPvPrinterCanvas::MoveTo(Extended AX, Extended AY) {
  if (!Active) return;
  Handle()->MoveToEx(X(AX), Y(AY));
  PenPos = FloatPoint(AX, AY);
}

void TPvPrinterCanvas::LineTo(Extended AX, Extended AY) {
  if (!Active) return;
  PreparePen();
  Handle()->Polyline({{X(PenPos.X), Y(PenPos.Y)}, {X(AX), Y(AY)}});
  PenPos = FloatPoint(AX, AY);
}

void TPvPrinterCanvas::Rectangle(Extended X1, Extended Y1, Extended X2, Extended Y2) {
  if (!Active) return;
  PreparePen();
  Handle()->Rectangle(X(X1), Y(Y1), X(X2), Y(Y2));
}

void TPvPrinterCanvas::Ellipse(Extended X1, Extended Y1, Extended X2, Extended Y2) {
  if (!Active) return;
  PreparePen();
  Handle()->Ellipse(X(X1), Y(Y1), X(X2), Y(Y2));
}

void TPvPrinterCanvas::RoundRect(Extended X1, Extended Y1, Extended X2, Extended Y2, Extended X3,
                                 Extended Y3) {
  if (!Active) return;
  PreparePen();
  Handle()->RoundRect(X(X1), Y(Y1), X(X2), Y(Y2), X(X3), Y(Y3));
}

void TPvPrinterCanvas::Arc(const std::array<Extended, 8>& P) {
  if (!Active) return;
  PreparePen();
  Handle()->Arc(X(P[0]), Y(P[1]), X(P[2]), Y(P[3]), X(P[4]), Y(P[5]), X(P[6]), Y(P[7]));
}

void TPvPrinterCanvas::Chord(const std::array<Extended, 8>& P) {
  if (!Active) return;
  PreparePen();
  Handle()->Chord(X(P[0]), Y(P[1]), X(P[2]), Y(P[3]), X(P[4]), Y(P[5]), X(P[6]), Y(P[7]));
}

void TPvPrinterCanvas::Pie(const std::array<Extended, 8>& P) {
  if (!Active) return;
  PreparePen();
  Handle()->Pie(X(P[0]), Y(P[1]), X(P[2]), Y(P[3]), X(P[4]), Y(P[5]), X(P[6]), Y(P[7]));
}

void TPvPrinterCanvas::DrawPoly(int Kind, const std::vector<TPvFloatPoint>& Points) {
  if (!Active) return;
  PreparePen();
  std::vector<TPoint> pts;
  for (const auto& p : Points)
    pts.push_back(FloatPointToPixels(ScaleFloatPoint(p, Scale), PixelsPerInchX, PixelsPerInchY));
  TDevice* d = Handle();
  switch (Kind) {
    case 7:
      d->Polygon(pts);
      break;
    case 8:
      d->Polyline(pts);
      break;
    case 13:
      d->PolyBezier(pts);
      break;
    case 19:
      d->PolylineTo(pts);
      break;
    case 20:
      d->PolyBezierTo(pts);
      break;
    default:
      break;  // not a kind of line: nothing is drawn
  }
}

TRect TPvPrinterCanvas::DeviceRect(const TPvFloatRect& Rect) const {
  return FloatRectToPixels(ScaleFloatRect(Rect, Scale), PixelsPerInchX, PixelsPerInchY);
}

void TPvPrinterCanvas::DrawBitmap(const TPvFloatRect& Rect, const TBitmap* Bitmap) {
  const TRect r = DeviceRect(Rect);
  const uint32_t rop = IsNamedRasterOp(CopyMode) ? CopyMode : SRCCOPY;
  Handle()->StretchDIBits(r.Left, r.Top, r.Width(), r.Height(), 0, 0, Bitmap->Width(),
                          Bitmap->Height(), *Bitmap, rop);
}

void TPvPrinterCanvas::DrawJpeg(const TPvFloatRect& Rect, const TJPEGImage* Jpeg) {
  TBitmap bitmap;  // freed on every path
  Jpeg->DrawInto(bitmap);
  DrawBitmap(Rect, &bitmap);
}

void TPvPrinterCanvas::DrawMetafile(const TPvFloatRect& Rect, const TMetafile* Metafile) {
  Handle()->PlayEnhMetaFile(*Metafile, DeviceRect(Rect));
}

void TPvPrinterCanvas::StretchDraw(const TPvFloatRect& Rect, const TGraphic* Graphic) {
  if (auto* b = dynamic_cast<const TBitmap*>(Graphic))
    DrawBitmap(Rect, b);
  else if (auto* j = dynamic_cast<const TJPEGImage*>(Graphic))
    DrawJpeg(Rect, j);
  else if (auto* m = dynamic_cast<const TMetafile*>(Graphic))
    DrawMetafile(Rect, m);
  else if (Graphic && !Graphic->Empty() && Handle())
    Graphic->Draw(*Canvas, DeviceRect(Rect));  // icons draw themselves
}

void TPvPrinterCanvas::BeginPath() {
  if (Active) Handle()->BeginPath();
}
void TPvPrinterCanvas::EndPath() {
  if (Active) Handle()->EndPath();
}
void TPvPrinterCanvas::FillPath() {
  if (Active) Handle()->FillPath();
}

// ---- TPvPrinter ----------------------------------------------------------------------------

TPvPrinter::TPvPrinter()
    : FCanvas(std::make_unique<TPvPrinterCanvas>()), FResultValue(std::make_unique<TPvValue>()) {
  RefreshPrinter();
  FDitherType = pvGrayScale;
  FDuplex = pvSimplex;
  FPrintColor = pvColor;
  FPrintCopies = 1;
  FPrintQuality = pvMedium;
  FReversePrintOrder = true;
  FShowPrintDialog = true;
  FTitle = "<document>";
  FOrientation = pvPortrait;
  FPagesPerSheet = pvOnePage;
}

TPvPrinter::~TPvPrinter() = default;

void TPvPrinter::SetTitle(const std::string& Value) {
  if (Value != FTitle) FTitle = Value;
}

std::vector<std::string> TPvPrinter::Printers() const {
  return Printer()->Printers();
}
bool TPvPrinter::HasPrinters() const {
  return !Printers().empty();
}
TDevice* TPvPrinter::Handle() const {
  return HasPrinters() ? Printer()->Handle() : nullptr;
}
bool TPvPrinter::Aborted() const {
  return Printer()->Aborted();
}

TPvOrientation TPvPrinter::Orientation() const {
  if (Printer()->Printing()) return FOrientation;
  return Printer()->Orientation() == poPortrait ? pvPortrait : pvLandscape;
}

int TPvPrinter::Caps(int Index) const {
  TDevice* d = Handle();
  return d ? d->GetDeviceCaps(Index) : 0;
}

int TPvPrinter::PixelsPerInchX() {
  FCanvas->PixelsPerInchX = Caps(LOGPIXELSX);
  return FCanvas->PixelsPerInchX;
}

int TPvPrinter::PixelsPerInchY() {
  FCanvas->PixelsPerInchY = Caps(LOGPIXELSY);
  return FCanvas->PixelsPerInchY;
}

int TPvPrinter::PhysicalOffsetX() {
  if (FOffsetX < 0) FOffsetX = Caps(PHYSICALOFFSETX);
  return FOffsetX;
}

int TPvPrinter::PhysicalOffsetY() {
  if (FOffsetY < 0) FOffsetY = Caps(PHYSICALOFFSETY);
  return FOffsetY;
}

TPoint TPvPrinter::PhysicalOffset() {
  return {PhysicalOffsetX(), PhysicalOffsetY()};
}

TPvFloatPoint TPvPrinter::PhysicalOffsetInches() {
  const Extended x = static_cast<Extended>(PhysicalOffsetX()) / PixelsPerInchX();
  const Extended y = static_cast<Extended>(PhysicalOffsetY()) / PixelsPerInchY();
  return FloatPoint(x, y);
}

int TPvPrinter::PhysicalWidthPixels() const {
  return Caps(PHYSICALWIDTH);
}
int TPvPrinter::PhysicalHeightPixels() const {
  return Caps(PHYSICALHEIGHT);
}
int TPvPrinter::PrintableWidthPixels() const {
  return Caps(HORZRES);
}
int TPvPrinter::PrintableHeightPixels() const {
  return Caps(VERTRES);
}

TPvValue* TPvPrinter::CachedInches(Extended& Cache, int CapsIndex, bool Vertical) {
  if (Cache < 0)
    Cache =
        static_cast<Extended>(Caps(CapsIndex)) / (Vertical ? PixelsPerInchY() : PixelsPerInchX());
  FResultValue->SetAsInches(Cache);
  return FResultValue.get();
}

TPvValue* TPvPrinter::PhysicalWidth() {
  return CachedInches(FPhysicalWidth, PHYSICALWIDTH, false);
}
TPvValue* TPvPrinter::PhysicalHeight() {
  return CachedInches(FPhysicalHeight, PHYSICALHEIGHT, true);
}
TPvValue* TPvPrinter::PrintableWidth() {
  return CachedInches(FPrintableWidth, HORZRES, false);
}
TPvValue* TPvPrinter::PrintableHeight() {
  return CachedInches(FPrintableHeight, VERTRES, true);
}

TPvFloatRect TPvPrinter::PrinterMarginsInches() {
  TPvFloatRect r;
  r.Left = static_cast<Extended>(PhysicalOffsetX()) / PixelsPerInchX();
  r.Top = static_cast<Extended>(PhysicalOffsetY()) / PixelsPerInchY();
  // Each result is read before the next query overwrites it.
  const Extended physicalWidth = PhysicalWidth()->AsInches();
  const Extended printableWidth = PrintableWidth()->AsInches();
  r.Right = physicalWidth - printableWidth - r.Left;
  const Extended physicalHeight = PhysicalHeight()->AsInches();
  const Extended printableHeight = PrintableHeight()->AsInches();
  r.Bottom = physicalHeight - printableHeight - r.Top;
  return r;
}

TPvValueRect* TPvPrinter::PrinterMargins() {
  if (!FResultRect) FResultRect = std::make_unique<TPvValueRect>();
  const TPvFloatRect m = PrinterMarginsInches();
  FResultRect->Left()->SetAsInches(m.Left);
  FResultRect->Top()->SetAsInches(m.Top);
  FResultRect->Right()->SetAsInches(m.Right);
  FResultRect->Bottom()->SetAsInches(m.Bottom);
  return FResultRect.get();
}

// ---- Device mode -----------------------------------------------------------------------------

void TPvPrinter::RefreshPrinter() {
  std::string device, driver, port;
  TDevMode* mode = nullptr;
  Printer()->GetPrinter(device, driver, port, mode);
  FDevice = device.substr(0, 80);
  FDriver = driver.substr(0, 80);
  FPort = port.substr(0, 80);
  Printer()->SetPrinter(device, nullptr);  // the driver's defaults again
  Printer()->GetPrinter(device, driver, port, mode);
  FDeviceMode = mode;
  ForgetGeometry();
  FPrintCopies = 1;
}

TDevMode* TPvPrinter::LockDeviceMode() {
  FDeviceMode = Printer()->LockDevMode();
  return FDeviceMode;
}

void TPvPrinter::UnlockDeviceMode() {
  Printer()->UnlockDevMode();
}

template <typename F>
void TPvPrinter::WriteDevMode(F Write) {
  if (Printer()->Printing()) throw EPrinter(PlatformMessages::PrintingInProgress);
  TDevMode* mode = LockDeviceMode();
  try {
    if (mode) Write(*mode);
  } catch (...) {
    UnlockDeviceMode();
    throw;
  }
  UnlockDeviceMode();
}

void TPvPrinter::ApplyDitherType(TPvDitherType Value) {
  static const uint32_t codes[] = {DMDITHER_NONE, DMDITHER_COARSE, DMDITHER_FINE, DMDITHER_LINEART,
                                   DMDITHER_GRAYSCALE};
  WriteDevMode([&](TDevMode& m) { m.dmDitherType = codes[Value]; });
}

void TPvPrinter::ApplyDuplex(TPvDuplexType Value) {
  static const int16_t codes[] = {DMDUP_SIMPLEX, DMDUP_HORIZONTAL, DMDUP_VERTICAL};
  WriteDevMode([&](TDevMode& m) { m.dmDuplex = codes[Value]; });
}

void TPvPrinter::ApplyPrintQuality(TPvPrintQuality Value) {
  static const int16_t codes[] = {DMRES_DRAFT, DMRES_LOW, DMRES_MEDIUM, DMRES_HIGH};
  WriteDevMode([&](TDevMode& m) {
    if (!(m.dmFields & DM_PRINTQUALITY)) return;
    m.dmPrintQuality = codes[Value];
    FPrintQuality = Value;
  });
}

void TPvPrinter::ApplyPrintColor(TPvPrintColor Value) {
  WriteDevMode([&](TDevMode& m) {
    FPrintColor = pvMonochrome;
    m.dmColor = DMCOLOR_MONOCHROME;
    if (Value == pvColor && (m.dmFields & DM_COLOR)) {
      m.dmColor = DMCOLOR_COLOR;
      FPrintColor = pvColor;
    }
  });
}

void TPvPrinter::ApplyOrientation(TPvOrientation Value) {
  WriteDevMode([&](TDevMode& m) {
    FOrientation = Value;
    if (m.dmFields & DM_ORIENTATION)
      m.dmOrientation = Value == pvPortrait ? DMORIENT_PORTRAIT : DMORIENT_LANDSCAPE;
  });
}

void TPvPrinter::ApplyPaperSize(TPvPaperSize Value, TSize Sheet) {
  WriteDevMode([&](TDevMode& m) {
    FPaperSize = Value;
    FCustomSheet = Value == Custom ? Sheet : TSize{};
    if (Value == Custom && Sheet.cx > 0 && Sheet.cy > 0 && (m.dmFields & DM_PAPERSIZE))
      SetPaperMillimetres(m, Sheet.cx / 100.0, Sheet.cy / 100.0);
    int16_t code = 0;
    for (const auto& e : EnginePapers)
      if (e.Size == Value) code = e.Code;
    if (code && (m.dmFields & DM_PAPERSIZE)) {
      m.dmPaperSize = code;
      m.dmPaperWidth = m.dmPaperLength = 0;
    }
  });
  ForgetGeometry();
}

void TPvPrinter::ToggleOrientation() {
  Printer()->SetOrientation(Printer()->Orientation() == poPortrait ? poLandscape : poPortrait);
}

// ---- The job ----------------------------------------------------------------------------------

void TPvPrinter::DropPlatformJob() {
  try {
    if (Printer()->Printing()) Printer()->Abort();
  } catch (...) {
    // The first failure is the one to report; the job is closed either way.
  }
}

void TPvPrinter::ForgetGeometry() {
  FOffsetX = FOffsetY = -1;
  FPhysicalWidth = FPhysicalHeight = FPrintableWidth = FPrintableHeight = -1;
}

void TPvPrinter::BindSheet() {
  FCanvas->PixelsPerInchX = PixelsPerInchX();
  FCanvas->PixelsPerInchY = PixelsPerInchY();
  FCanvas->OffsetX = PhysicalOffsetX();
  FCanvas->OffsetY = PhysicalOffsetY();
}

void TPvPrinter::BeginDoc() {
  if (Printer()->Printing()) throw EPrinter(PlatformMessages::PrintingInProgress);
  // Without a dialog to choose in, the job goes to the system's default
  // printer: its answer is awaited when it has not come yet.
  if (!(FPrintDialog && FShowPrintDialog)) Printer()->AwaitSystemPrinters();
  RefreshPrinter();
  ApplyDitherType(FDitherType);
  ApplyDuplex(FDuplex);
  ApplyPrintQuality(FPrintQuality);
  ApplyPrintColor(FPrintColor);
  ApplyOrientation(FOrientation);
  ApplyPaperSize(FPaperSize, FCustomSheet);
  if (FPrintDialog && FShowPrintDialog && !FPrintDialog->Execute()) return;
  const int ph = PhysicalHeightPixels();
  const int pw = PhysicalWidthPixels();
  switch (FPagesPerSheet) {
    case pvOnePage:
      FCanvas->Scale = 1.0L;
      break;
    case pvTwoPage: {
      // The sheet turns, and each page takes half of its long side: the
      // largest scale at which the whole page fits that cell (on A4 this is
      // the shorter side over the longer one; on Letter it is less).
      const Extended cellAcross = static_cast<Extended>(std::max(ph, pw)) / 2;
      const Extended cellAlong = std::min(ph, pw);
      FCanvas->Scale = std::min(cellAcross / std::min(ph, pw), cellAlong / std::max(ph, pw));
      break;
    }
    case pvFourPage:
      FCanvas->Scale = 0.5L;
      break;
  }
  FOrientationSwapped = false;
  if (FPagesPerSheet == pvTwoPage) {
    ToggleOrientation();
    FOrientationSwapped = true;
  }
  FPagesStarted = 0;
  // Every way out that opens no job leaves the sheet as it was.
  auto undoTurn = [this] {
    if (FOrientationSwapped) ToggleOrientation();
    FOrientationSwapped = false;
  };
  try {
    Printer()->SetTitle(FTitle);
    Printer()->BeginDoc();
    if (!Printer()->Printing()) {  // the platform declined the job
      undoTurn();
      return;
    }
    FCanvas->Canvas = Printer()->Canvas();
    FCanvas->Canvas->Font()->SetPixelsPerInch(Caps(LOGPIXELSY));
    BindSheet();
    FCanvas->SetActive(true);
  } catch (...) {
    FCanvas->Active = false;
    DropPlatformJob();
    undoTurn();
    throw;
  }
  FPrinting = true;
}

void TPvPrinter::NewPage(TPvOrientation PageOrientation) {
  ++FPagesStarted;
  const bool newSheet = FPagesPerSheet == pvOnePage ||
                        (FPagesPerSheet == pvTwoPage && FPagesStarted % 2 == 0) ||
                        (FPagesPerSheet == pvFourPage && FPagesStarted % 4 == 0);
  if (newSheet) {
    if (PageOrientation == Orientation())
      Printer()->NewPage();
    else
      ChangeSheetOrientation(PageOrientation);
  }
  PositionPage();
}

void TPvPrinter::ChangeSheetOrientation(TPvOrientation PageOrientation) {
  TDevMode* mode = LockDeviceMode();
  mode->dmFields |= DM_ORIENTATION;
  mode->dmOrientation = PageOrientation == pvPortrait ? DMORIENT_PORTRAIT : DMORIENT_LANDSCAPE;
  TDevice* device = Printer()->Handle();
  device->EndPage();
  device->ResetDC(*mode);
  UnlockDeviceMode();
  device->StartPage();
  Printer()->Canvas()->Refresh();
  FOrientation = PageOrientation;
  // The turned sheet has its own unprintable edges and sizes: logical (0, 0)
  // must land on its physical corner too.
  ForgetGeometry();
  BindSheet();
}

void TPvPrinter::PositionPage() {
  FCanvas->Restart();
  int dx = 0, dy = 0;
  const int pw = PhysicalWidthPixels();
  const int ph = PhysicalHeightPixels();
  if (FPagesPerSheet == pvTwoPage) {
    // Each page sits at its cell's corner; on a sheet other than root-two the
    // page is shorter than its cell and the rest of the cell stays blank.
    if (FPagesStarted % 2 == 1) {
      if (Printer()->Orientation() == poLandscape)
        dx = pw / 2;
      else
        dy = ph / 2;
    }
  } else if (FPagesPerSheet == pvFourPage) {
    const int cell = FPagesStarted % 4;
    if (cell == 1 || cell == 3) dx = pw / 2;
    if (cell == 2 || cell == 3) dy = ph / 2;
  } else {
    return;
  }
  FCanvas->Handle()->SetWindowOrgEx(FCanvas->OffsetX - dx, FCanvas->OffsetY - dy);
}

void TPvPrinter::EndDoc() {
  // Whatever fails on the way, the object ends idle with the sheet turned back.
  std::exception_ptr failure;
  try {
    FCanvas->SetActive(false);
    Printer()->EndDoc();
  } catch (...) {
    failure = std::current_exception();
    FCanvas->Active = false;
    DropPlatformJob();
  }
  FPrinting = false;
  if (FOrientationSwapped) {
    FOrientationSwapped = false;
    ToggleOrientation();
    ForgetGeometry();  // the cache held the turned sheet
  }
  if (failure) std::rethrow_exception(failure);
}

void TPvPrinter::Abort() {
  DropPlatformJob();
  JobAborted();
}

void TPvPrinter::JobAborted() {
  FCanvas->Active = false;
  FPrinting = false;
  if (FOrientationSwapped) {
    FOrientationSwapped = false;
    ToggleOrientation();
    ForgetGeometry();
  }
}

void TPvPrinter::Assign(const TPersistent* Source) {
  auto* src = dynamic_cast<const TPvPrinter*>(Source);
  if (!src) throw EInvalidCast("Invalid class typecast");
  FPagesPerSheet = src->FPagesPerSheet;
  FPrintColor = src->FPrintColor;
}
