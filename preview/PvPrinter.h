// The engine's link to the printer: job settings, the device mode, the job
// with one, two or four pages a sheet, page geometry, and the canvas that
// turns drawing in inches into printer pixels.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "Graphics.h"
#include "Printers.h"
#include "PvTypes.h"

// ---- Unit routines -----------------------------------------------------------------

// LOGPIXELSX of the current printer; 600 without printers.
int PrinterPixelsPerInch();
int32_t InchesToPixels(int Resolution, Extended Value);
TPoint FloatPointToPixels(const TPvFloatPoint& Point, int ResolutionX, int ResolutionY);
TRect FloatRectToPixels(const TPvFloatRect& Rect, int ResolutionX, int ResolutionY);
TPvFloatPoint ScaleFloatPoint(const TPvFloatPoint& Point, Extended Factor);
TPvFloatRect ScaleFloatRect(const TPvFloatRect& Rect, Extended Factor);

// ---- Papers ---------------------------------------------------------------------------

// A paper pages are laid out on: one of the engine's sizes, or Custom with
// its portrait sheet (hundredths of a millimetre); Name as a maker reads it.
struct TPvPaper {
  TPvPaperSize Size = Letter;
  TSize Sheet;  // Custom's
  std::string Name = "Letter";
  // The portrait sheet in hundredths of a millimetre.
  TSize HundredthsMm() const { return Size == Custom ? Sheet : PaperSizeHundredthsMm(Size); }
  friend bool operator==(const TPvPaper&, const TPvPaper&) = default;
};
// The paper of a device mode: the engine's size of it, or Custom.
TPvPaper PaperOfMode(const TDevMode& Mode);
// The paper of the current printer as it is set now (Letter without printers).
TPvPaper PrinterPaper();
// The named paper, in any case ("a4", "Tabloid"); false when none has the name.
bool PaperNamed(const std::string& Name, TPvPaper& Paper);
// The names PaperNamed knows.
std::vector<std::string> PaperNames();

// ---- The printer canvas ----------------------------------------------------------------

class TPvPrinterCanvas : public TObject {
 public:
  TPvPrinterCanvas();
  ~TPvPrinterCanvas() override;

  bool Active = false;
  uint32_t CopyMode = SRCCOPY;
  Extended Angle = 0;  // degrees, counter-clockwise
  HFONT RotatedFont = 0;
  int OffsetX = 0, OffsetY = 0;
  TPvFloatPoint PenPos;
  int PixelsPerInchX = 0, PixelsPerInchY = 0;
  TCanvas* Canvas = nullptr;  // the platform printer's canvas, bound by BeginDoc
  Extended Scale = 0.5L;

  TBrush* Brush() const;
  TFont* Font() const;
  TPen* Pen() const;
  // The device, with the canvas's current objects selected; fails with
  // "Printer is not currently printing" outside a job.
  TDevice* Handle() const;

  void SetActive(bool Value);
  void Restart();

  TPvFloatSize TextExtent(const std::string& Text);
  Extended TextHeight(const std::string& Text) { return TextExtent(Text).Height; }
  Extended TextWidth(const std::string& Text) { return TextExtent(Text).Width; }
  int32_t TextWidthPixels(const std::string& Text);

  void TextOut(TAlignment Alignment, const std::string& Text, Extended X, Extended Y);
  void TextBox(const TPvFloatRect& Rect, TAlignment Alignment, TTextLayout Layout,
               uint8_t WordBreak, const std::string& Text);
  void MoveTo(Extended X, Extended Y);
  void LineTo(Extended X, Extended Y);
  void Rectangle(Extended X1, Extended Y1, Extended X2, Extended Y2);
  void Ellipse(Extended X1, Extended Y1, Extended X2, Extended Y2);
  void RoundRect(Extended X1, Extended Y1, Extended X2, Extended Y2, Extended X3, Extended Y3);
  void Arc(const std::array<Extended, 8>& Points);
  void Chord(const std::array<Extended, 8>& Points);
  void Pie(const std::array<Extended, 8>& Points);
  void DrawPoly(int Kind, const std::vector<TPvFloatPoint>& Points);
  void Polyline(const std::vector<TPvFloatPoint>& Points) { DrawPoly(8, Points); }
  // These four draw whether or not the canvas is active.
  void StretchDraw(const TPvFloatRect& Rect, const TGraphic* Graphic);
  void DrawBitmap(const TPvFloatRect& Rect, const TBitmap* Bitmap);
  void DrawJpeg(const TPvFloatRect& Rect, const TJPEGImage* Jpeg);
  void DrawMetafile(const TPvFloatRect& Rect, const TMetafile* Metafile);
  void BeginPath();
  void EndPath();
  void FillPath();

  void PreparePen();
  void SelectRotatedFont(Extended Factor);

 private:
  int32_t X(Extended V) const { return InchesToPixels(PixelsPerInchX, Scale * V); }
  int32_t Y(Extended V) const { return InchesToPixels(PixelsPerInchY, Scale * V); }
  void ScaleFont();
  TRect DeviceRect(const TPvFloatRect& Rect) const;
  std::unique_ptr<TBrush> SavedBrush;
};

// ---- The printer object ------------------------------------------------------------------

class TPvPrinter : public TPersistent {
 public:
  TPvPrinter();
  ~TPvPrinter() override;

  // Settings.
  TPvDitherType DitherType() const { return FDitherType; }
  void SetDitherType(TPvDitherType Value) { FDitherType = Value; }
  TPvDuplexType Duplex() const { return FDuplex; }
  void SetDuplex(TPvDuplexType Value) { FDuplex = Value; }
  TPvPrintColor PrintColor() const { return FPrintColor; }
  void SetPrintColor(TPvPrintColor Value) { FPrintColor = Value; }
  int PrintCopies() const { return FPrintCopies; }
  void SetPrintCopies(int Value) { FPrintCopies = Value; }
  TPrintDialog* PrintDialog() const { return FPrintDialog; }
  void SetPrintDialog(TPrintDialog* Value) { FPrintDialog = Value; }
  TPvPrintQuality PrintQuality() const { return FPrintQuality; }
  void SetPrintQuality(TPvPrintQuality Value) { FPrintQuality = Value; }
  bool ReversePrintOrder() const { return FReversePrintOrder; }
  void SetReversePrintOrder(bool Value) { FReversePrintOrder = Value; }
  bool ShowPrintDialog() const { return FShowPrintDialog; }
  void SetShowPrintDialog(bool Value) { FShowPrintDialog = Value; }
  const std::string& Title() const { return FTitle; }
  void SetTitle(const std::string& Value);

  TPvPrinterCanvas* Canvas() const { return FCanvas.get(); }
  const std::string& Device() const { return FDevice; }
  const std::string& Driver() const { return FDriver; }
  const std::string& Port() const { return FPort; }
  TDevMode* DeviceModeHandle() const { return FDeviceMode; }
  TPvPagesPerSheet PagesPerSheet() const { return FPagesPerSheet; }
  void SetPagesPerSheet(TPvPagesPerSheet Value) { FPagesPerSheet = Value; }
  bool Printing() const { return FPrinting; }
  int PagesStarted() const { return FPagesStarted; }
  bool OrientationSwapped() const { return FOrientationSwapped; }

  std::vector<std::string> Printers() const;
  bool HasPrinters() const;
  // The printer's device, or nullptr without printers.
  TDevice* Handle() const;
  bool Aborted() const;
  TPvOrientation Orientation() const;

  // Geometry.
  int PixelsPerInchX();
  int PixelsPerInchY();
  int PhysicalOffsetX();
  int PhysicalOffsetY();
  TPoint PhysicalOffset();
  TPvFloatPoint PhysicalOffsetInches();
  int PhysicalWidthPixels() const;
  int PhysicalHeightPixels() const;
  int PrintableWidthPixels() const;
  int PrintableHeightPixels() const;
  // These four overwrite and return the one result value.
  TPvValue* PhysicalWidth();
  TPvValue* PhysicalHeight();
  TPvValue* PrintableWidth();
  TPvValue* PrintableHeight();
  TPvFloatRect PrinterMarginsInches();
  // Overwrites and returns the one result rectangle.
  TPvValueRect* PrinterMargins();

  // Device-mode writers; each fails with "Printing in progress" during a job.
  void ApplyDitherType(TPvDitherType Value);
  void ApplyDuplex(TPvDuplexType Value);
  void ApplyPrintQuality(TPvPrintQuality Value);
  void ApplyPrintColor(TPvPrintColor Value);
  void ApplyOrientation(TPvOrientation Value);
  // The paper the jobs ask for, kept for the next jobs (the print dialog
  // offers it); Custom, or a size the device mode has no code for, leaves
  // the printer's own.
  // Sheet, the portrait sheet in hundredths of a millimetre, is Custom's.
  void ApplyPaperSize(TPvPaperSize Value, TSize Sheet = {});
  TPvPaperSize PaperSize() const { return FPaperSize; }
  void RefreshPrinter();
  TDevMode* LockDeviceMode();
  void UnlockDeviceMode();
  void ToggleOrientation();

  void BeginDoc();
  void NewPage(TPvOrientation PageOrientation);
  void EndDoc();
  // Aborts the open job: nothing of it is printed.
  void Abort();
  // After the platform's job was aborted: this object goes idle and turns
  // the sheet back; the platform's job is left as the abort left it.
  void JobAborted();
  void ChangeSheetOrientation(TPvOrientation PageOrientation);
  void PositionPage();

  // Copies PagesPerSheet and PrintColor.
  void Assign(const TPersistent* Source) override;

  // Filled by the preview; nothing here fires it.
  TNotifyEvent OnPrinterChanged;

 private:
  int Caps(int Index) const;
  void ForgetGeometry();
  // Drops an open platform job after a failure, quietly.
  void DropPlatformJob();
  // The canvas takes the current sheet's resolutions and offsets.
  void BindSheet();
  // A size in inches from a device size in pixels, kept in Cache until the
  // next job; answered through the shared result value.
  TPvValue* CachedInches(Extended& Cache, int CapsIndex, bool Vertical);
  template <typename F>
  void WriteDevMode(F Write);

  TPvDitherType FDitherType = pvGrayScale;
  TPvDuplexType FDuplex = pvSimplex;
  TPvPrintColor FPrintColor = pvColor;
  int FPrintCopies = 1;
  TPrintDialog* FPrintDialog = nullptr;
  TPvPrintQuality FPrintQuality = pvMedium;
  bool FReversePrintOrder = true;
  bool FShowPrintDialog = true;
  std::string FTitle = "<document>";

  std::unique_ptr<TPvPrinterCanvas> FCanvas;
  std::string FDevice, FDriver, FPort;
  TDevMode* FDeviceMode = nullptr;
  TPvOrientation FOrientation = pvPortrait;
  TPvPaperSize FPaperSize = Custom;
  TSize FCustomSheet;
  TPvPagesPerSheet FPagesPerSheet = pvOnePage;
  bool FPrinting = false;
  int FPagesStarted = 0;
  bool FOrientationSwapped = false;
  int FOffsetX = -1, FOffsetY = -1;
  Extended FPhysicalWidth = -1, FPhysicalHeight = -1, FPrintableWidth = -1, FPrintableHeight = -1;
  std::unique_ptr<TPvValue> FResultValue;
  std::unique_ptr<TPvValueRect> FResultRect;
};
