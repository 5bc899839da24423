// Measured values, units, paper sizes and the shared enumerations of the
// preview engine.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Classes.h"
#include "Graphics.h"
#include "Streams.h"
#include "SysBase.h"
#include "WinControls.h"

// ---- Enumerations (ordinal order is stored in forms) ---------------------------

enum TPvOrientation { pvPortrait, pvLandscape };
enum TPvPaperSize { A3, A4, A5, A6, B5, C5, Legal, Letter, Custom };
enum TPvPagesPerSheet { pvOnePage, pvTwoPage, pvFourPage };
enum TPvZoomStyle { pvFixedZoom, pvVariableZoom };
enum TPvCoordsRelative { fromPage, fromPrinterMargins, fromUserMargins, fromHeaderLine };
enum TPvPrintColor { pvColor, pvMonochrome };
enum TPvPrintQuality { pvDraft, pvLow, pvMedium, pvHigh };
// The second value is spelled as stored forms carry it.
enum TPvDitherType { pvNone, pvCourse, pvFine, pvLineArt, pvGrayScale };
enum TPvDuplexType { pvSimplex, pvHorzDuplex, pvVertDuplex };

enum TPvUnit { pvHundredthsMm, pvScreenPixels, pvMillimeters, pvCentimeters, pvInches, pvTwips };

// Resolution, in pixels per inch, of page pictures, band measuring and
// scaled pens.
extern int MetafileDpi;
inline constexpr int DefaultMetafileDpi = 600;

// ---- Float records (inches) ------------------------------------------------------

struct TPvFloatPoint {
  Extended X = 0;
  Extended Y = 0;
};

struct TPvFloatSize {
  Extended Height = 0;
  Extended Width = 0;
};

struct TPvFloatRect {
  Extended Left = 0;
  Extended Top = 0;
  Extended Right = 0;
  Extended Bottom = 0;
};

TPvFloatPoint FloatPoint(Extended X, Extended Y);
// Width first, as callers write it; stored height first.
TPvFloatSize FloatSize(Extended Width, Extended Height);
TPvFloatRect FloatRect(Extended Left, Extended Top, Extended Right, Extended Bottom);

// ---- Values ---------------------------------------------------------------------

// A length in hundredths of a millimetre (2540 to the inch).
class TPvValue : public TObject {
 public:
  TPvValue() = default;
  TPvValue(int32_t Value, TNotifyEvent AOnChange);
  TPvValue(const TPvValue&) = delete;
  TPvValue& operator=(const TPvValue&) = delete;

  int32_t AsHundredthsMm() const { return FValue; }
  void SetAsHundredthsMm(int32_t Value);
  Extended AsInches() const;
  void SetAsInches(Extended Value);
  int32_t AsPixels(int Dpi) const;
  void SetAsPixels(int Dpi, int32_t Pixels);
  void Assign(const TPvValue* Source);
  void Changed();

  TNotifyEvent OnChange;

 private:
  int32_t FValue = 0;
};

class TPvCustomValueSize : public TObject {
 public:
  TPvCustomValueSize();
  TPvCustomValueSize(const TPvCustomValueSize&) = delete;
  TPvCustomValueSize& operator=(const TPvCustomValueSize&) = delete;

  TPvValue* Height() const { return FHeight.get(); }
  TPvValue* Width() const { return FWidth.get(); }
  // Height, then Width; OnChange fires once per member that changed.
  void Assign(const TPvCustomValueSize* Source);

  TNotifyEvent OnChange;

 protected:
  void ValueChanged(TObject* Sender);

 private:
  std::unique_ptr<TPvValue> FHeight;
  std::unique_ptr<TPvValue> FWidth;
};

class TPvValueSize : public TPvCustomValueSize {};

class TPvValueRect : public TObject {
 public:
  TPvValueRect();
  // Stores the four lengths without an event and gives all four the handler.
  TPvValueRect(const TRect& R, TNotifyEvent OnChange);
  TPvValueRect(const TPvValueRect&) = delete;
  TPvValueRect& operator=(const TPvValueRect&) = delete;

  TPvValue* Left() const { return FLeft.get(); }
  TPvValue* Top() const { return FTop.get(); }
  TPvValue* Right() const { return FRight.get(); }
  TPvValue* Bottom() const { return FBottom.get(); }
  void Assign(const TPvValueRect* Source);

 private:
  std::unique_ptr<TPvValue> FLeft, FTop, FRight, FBottom;
};

// ---- Unit routines ----------------------------------------------------------------

Extended ConvertUnits(Extended Value, TPvUnit FromUnit, TPvUnit ToUnit);
void ConvertUnitArray(std::array<Extended, 8> Source, TPvUnit FromUnit, TPvUnit ToUnit,
                      std::array<Extended, 8>& Dest);
// The portrait size of a named paper in inches; Custom has none and gives 0 x 0.
TPvFloatSize PaperSizeInches(TPvPaperSize PaperSize);
// Width and height in hundredths of a millimetre of a named paper, portrait.
TSize PaperSizeHundredthsMm(TPvPaperSize PaperSize);

uint8_t AlignmentToTextFlags(TAlignment Alignment);
uint8_t LayoutToTextFlags(TTextLayout Layout);
// Turns a pen wider than one into a geometric pen scaled to MetafileDpi
// (widths count quarter points) and gives it to the canvas's pen.
void ApplyScaledPen(TPen* Pen, TCanvas* Canvas);
// Platform pen style of a pen style; unknown styles are solid.
uint32_t PenStyleToPenType(TPenStyle Style);

// ---- Bases with the version text --------------------------------------------------

inline constexpr Extended PvVersion = 2.61L;

class TPvScrollingWinControl : public TScrollingWinControl {
 public:
  using TScrollingWinControl::TScrollingWinControl;
  // "<class name> v2.61"; writing it changes nothing.
  std::string About() const;
  void SetAbout(const std::string&) {}
};

class TPvComponent : public TComponent {
 public:
  using TComponent::TComponent;
  std::string About() const;
  void SetAbout(const std::string&) {}
};

// ---- Pages -------------------------------------------------------------------------

class TPvHeaderFooter;
class TPvMargins;
class TPvPageList;
class TPvPage;
class TPvRtfInformation;
class TPvPrinter;

// Root of the drawing objects a page can hold.
class TPvCustomBaseObject : public TPersistent {
 public:
  virtual void LoadFromStream(TStream& Stream, Extended Version) = 0;
  virtual void SaveToStream(TStream& Stream) = 0;
  // A new object of exactly this object's kind, with default settings.
  virtual std::unique_ptr<TPvCustomBaseObject> NewInstance() const = 0;
  // Onto a page picture at Dpi, inside the clip region.
  virtual void Draw(TCanvas& Canvas, int Dpi, HRGN ClipRegion) {
    (void)Canvas, (void)Dpi, (void)ClipRegion;
  }
  // Onto the printer's current page place, inside the region (0: none).
  virtual void Print(TPvPrinter& Printer, HRGN ClipRegion) { (void)Printer, (void)ClipRegion; }
};

// A new object of Source's kind carrying Source's settings.
std::unique_ptr<TPvCustomBaseObject> CloneObject(const TPvCustomBaseObject* Source);

// The page-record list of a page list.
class TCustomRtfInformation : public TList {};

using TPvPageOrientationEvent =
    std::function<void(TPvPage* Sender, int PageNum, TPvOrientation NewOrientation)>;

class TPvPage : public TObject {
 public:
  TPvPage();
  ~TPvPage() override;
  TPvPage(const TPvPage&) = delete;
  TPvPage& operator=(const TPvPage&) = delete;

  TPvHeaderFooter* Footer() const { return FFooter; }
  TPvHeaderFooter* Header() const { return FHeader; }
  TPvMargins* Margins() const { return FMargins; }
  TPvPageList* PageList() const { return FPageList; }
  int PageNum() const { return FPageNum; }
  TPvValueSize* PageSize() const { return FPageSize.get(); }

  bool PictureStale() const { return FPictureStale; }
  void SetPictureStale(bool Value) { FPictureStale = Value; }
  bool RtfPictureStale() const { return FRtfPictureStale; }
  void SetRtfPictureStale(bool Value) { FRtfPictureStale = Value; }
  // Both stale flags at once.
  void SetStale(bool Value);
  bool Drawing() const { return FDrawing; }

  bool ShowFooter() const { return FShowFooter; }
  void SetShowFooter(bool Value) { FShowFooter = Value; }
  bool ShowHeader() const { return FShowHeader; }
  void SetShowHeader(bool Value) { FShowHeader = Value; }

  TPvOrientation Orientation() const { return FOrientation; }
  // Always swaps width and height; tells the list when it now differs.
  void SetOrientation(TPvOrientation Value);

  // The page picture (header, footer, objects) at MetafileDpi, redrawn first
  // when stale; never null.
  TMetafile* Picture();
  // The page's rich text at the printer's resolution, rebuilt first when
  // stale; null when the page has no range.
  TMetafile* RtfPicture();
  // The cached pictures as they stand, drawing nothing.
  TMetafile* PictureData() const { return FPicture.get(); }
  TMetafile* RtfPictureData() const { return FRtfPicture.get(); }
  // Rebuilds what is stale; true when anything was.
  bool Refresh();
  void DrawPicture(int Dpi);
  void DrawRtfPicture();
  // The page on the printer's current page place, during a job.
  void PrintTo(TPvPrinter* Printer);

  int ObjectCount() const { return static_cast<int>(FObjects.size()); }
  // Fail with "List index out of bounds (%d)" outside 0..ObjectCount-1.
  TPvCustomBaseObject* Objects(int Index) const;
  void DeleteObject(int Index);
  void AddObject(std::unique_ptr<TPvCustomBaseObject> Object);
  // Frees every object and empties both pictures; the stale flags stay.
  void Clear();
  void Assign(const TPvPage* Source);

  TPvPageOrientationEvent OnOrientationChanged;

 private:
  friend class TPvPageList;
  void CheckObjectIndex(int Index) const;

  TPvHeaderFooter* FFooter = nullptr;
  bool FPictureStale = true;
  bool FRtfPictureStale = false;
  TPvHeaderFooter* FHeader = nullptr;
  bool FDrawing = false;
  TPvMargins* FMargins = nullptr;
  std::unique_ptr<TMetafile> FPicture;
  std::unique_ptr<TMetafile> FRtfPicture;
  std::vector<std::unique_ptr<TPvCustomBaseObject>> FObjects;
  TPvOrientation FOrientation = pvPortrait;
  TPvPageList* FPageList = nullptr;
  int FPageNum = 0;
  std::unique_ptr<TPvValueSize> FPageSize;
  bool FShowFooter = true;
  bool FShowHeader = true;
};

class TPvPageList : public TObject {
 public:
  TPvPageList();
  ~TPvPageList() override;
  TPvPageList(const TPvPageList&) = delete;
  TPvPageList& operator=(const TPvPageList&) = delete;

  TPvHeaderFooter* Footer() const { return FFooter; }
  void SetFooter(TPvHeaderFooter* Value) { FFooter = Value; }
  TPvHeaderFooter* Header() const { return FHeader; }
  void SetHeader(TPvHeaderFooter* Value) { FHeader = Value; }
  TPvMargins* Margins() const { return FMargins; }
  void SetMargins(TPvMargins* Value) { FMargins = Value; }

  int Count() const { return static_cast<int>(FPages.size()); }
  // 1-based; fails with "List index out of bounds (%d)" (0-based index).
  TPvPage* Pages(int N) const;
  TPvPage* AddPage();
  void DeletePage(int N);
  void Clear();

  TPvOrientation Orientation() const { return FOrientation; }
  void SetOrientation(TPvOrientation Value);
  void SetPaperSize(TPvPaperSize PaperSize);
  // The default page size.
  TPvValueSize* PageSize() const { return FPageSize.get(); }
  void ApplyPageSize();
  void Renumber();
  void InvalidateAll();
  void Assign(const TPvPageList* Source);
  // The list's orientation when every page has it, otherwise 2.
  uint8_t CommonOrientation() const;
  TPvRtfInformation* RtfInformation() const;

  TNotifyEvent OnChange;
  TPvPageOrientationEvent OnPageOrientationChanged;

 private:
  void CheckPageNumber(int N) const;
  void PageSizeChanged();

  TPvHeaderFooter* FFooter = nullptr;
  TPvHeaderFooter* FHeader = nullptr;
  TPvMargins* FMargins = nullptr;
  TPvOrientation FOrientation = pvPortrait;
  std::vector<std::unique_ptr<TPvPage>> FPages;
  std::unique_ptr<TPvValueSize> FPageSize;
  std::unique_ptr<TCustomRtfInformation> FRtfInformation;
};

// ---- Margins, bands and shadow ----------------------------------------------------------

// Replaces "{DATE}" (dd-mmm-yyyy), "{TIME}" (hh:nn), "{PAGE}" and
// "{NUMPAGES}", every occurrence, case-sensitive; the clock is read for each.
std::string ReplaceCaptionTokens(const std::string& Text, int PageNum, int NumPages);

// What a band asks of the preview it belongs to.
class TPvCaptionProvider {
 public:
  virtual ~TPvCaptionProvider() = default;
  virtual std::string ReplaceCaptionTokens(const std::string& Text, int PageNum) = 0;
};

class TPvMargins : public TPersistent {
 public:
  TPvMargins();
  ~TPvMargins() override;

  bool ClipMargins() const { return FClipMargins; }
  void SetClipMargins(bool Value);
  bool Visible() const { return FVisible; }
  void SetVisible(bool Value);
  bool ShowPrinterMargins() const { return FShowPrinterMargins; }
  // Ignored while no printer is linked.
  void SetShowPrinterMargins(bool Value);
  TPen* Pen() const { return FPen.get(); }
  void SetPen(const TPen* Value) { FPen->Assign(Value); }
  TPen* PrinterMarginPen() const { return FPrinterMarginPen.get(); }
  void SetPrinterMarginPen(const TPen* Value) { FPrinterMarginPen->Assign(Value); }
  TPvPrinter* Printer() const { return FPrinter; }
  void SetPrinter(TPvPrinter* Value) { FPrinter = Value; }

  TPvValue* Left() const { return FUser->Left(); }
  TPvValue* Top() const { return FUser->Top(); }
  TPvValue* Right() const { return FUser->Right(); }
  TPvValue* Bottom() const { return FUser->Bottom(); }
  TPvFloatRect GetInches() const;
  // Refilled from the linked printer, then returned.
  TPvValueRect* PrinterMargins();
  void UpdatePrinterMargins();

  void Assign(const TPersistent* Source) override;
  void Changed();
  TNotifyEvent OnChange;

 private:
  bool FClipMargins = false;
  std::unique_ptr<TPvValueRect> FUser;
  std::unique_ptr<TPvValueRect> FPrinterMargins;
  std::unique_ptr<TPen> FPen;
  TPvPrinter* FPrinter = nullptr;
  std::unique_ptr<TPen> FPrinterMarginPen;
  bool FShowPrinterMargins = false;
  bool FVisible = false;
};

class TPvHeaderFooterCaption : public TPersistent {
 public:
  TPvHeaderFooterCaption();
  const std::string& Caption() const { return FCaption; }
  void SetCaption(const std::string& Value);
  TFont* Font() const { return FFont.get(); }
  // Copies the font's settings, then reports.
  void SetFont(const TFont* Value);
  void Assign(const TPersistent* Source) override;
  void Changed();
  TNotifyEvent OnChange;

 private:
  std::string FCaption;
  std::unique_ptr<TFont> FFont;
};

class TPvHeaderFooter : public TPersistent {
 public:
  TPvHeaderFooter();
  ~TPvHeaderFooter() override;

  TPvHeaderFooterCaption* Captions(int Index) const { return FCaptions[Index].get(); }
  TPvHeaderFooterCaption* CaptionLeft() const { return Captions(0); }
  TPvHeaderFooterCaption* CaptionCenter() const { return Captions(1); }
  TPvHeaderFooterCaption* CaptionRight() const { return Captions(2); }
  void SetCaptionLeft(const TPvHeaderFooterCaption* Value) { FCaptions[0]->Assign(Value); }
  void SetCaptionCenter(const TPvHeaderFooterCaption* Value) { FCaptions[1]->Assign(Value); }
  void SetCaptionRight(const TPvHeaderFooterCaption* Value) { FCaptions[2]->Assign(Value); }
  TPvFloatSize PageSizeInches;
  TPen* Pen() const { return FPen.get(); }
  void SetPen(const TPen* Value) { FPen->Assign(Value); }
  TPvMargins* Margins() const { return FMargins; }
  void SetMargins(TPvMargins* Value) { FMargins = Value; }
  TPvCaptionProvider* Preview() const { return FPreview; }
  void SetPreview(TPvCaptionProvider* Value) { FPreview = Value; }
  bool ShowLine() const { return FShowLine; }
  void SetShowLine(bool Value);
  bool Visible() const { return FVisible; }
  void SetVisible(bool Value);

  // The font of the caption with the largest point size; ties keep the earlier.
  TFont* LargestFont() const;
  // The height of a space in the largest font at MetafileDpi, measured anew.
  TPvValue* BandHeight();
  // Onto a page picture at Dpi in whole pixels.
  virtual void Draw(TCanvas* Canvas, int Dpi, int PageNum, HRGN ClipRegion) = 0;
  // On paper, in inches rounded to printer pixels.
  virtual void Print(TPvPrinter* Printer, int PageNum) = 0;

  void Assign(const TPersistent* Source) override;
  void Changed();
  TNotifyEvent OnChange;

 protected:
  // The band's line: the header's captions stand on it, the footer's hang from it.
  void DrawBand(TCanvas* Canvas, int Dpi, int PageNum, HRGN ClipRegion, bool IsHeader);
  void PrintBand(TPvPrinter* Printer, int PageNum, bool IsHeader);

 private:
  std::unique_ptr<TPvHeaderFooterCaption> FCaptions[3];
  std::unique_ptr<TPen> FPen;
  TPvMargins* FMargins = nullptr;
  TPvCaptionProvider* FPreview = nullptr;
  bool FShowLine = true;
  std::unique_ptr<TPvValue> FBandHeight;
  bool FVisible = false;
};

class TPvHeader : public TPvHeaderFooter {
 public:
  void Draw(TCanvas* Canvas, int Dpi, int PageNum, HRGN ClipRegion) override {
    DrawBand(Canvas, Dpi, PageNum, ClipRegion, true);
  }
  void Print(TPvPrinter* Printer, int PageNum) override { PrintBand(Printer, PageNum, true); }
};

class TPvFooter : public TPvHeaderFooter {
 public:
  void Draw(TCanvas* Canvas, int Dpi, int PageNum, HRGN ClipRegion) override {
    DrawBand(Canvas, Dpi, PageNum, ClipRegion, false);
  }
  void Print(TPvPrinter* Printer, int PageNum) override { PrintBand(Printer, PageNum, false); }
};

class TPvShadow : public TPersistent {
 public:
  int Width() const { return FWidth; }
  void SetWidth(int Value);
  TColor Color() const { return FColor; }
  void SetColor(TColor Value);
  bool Visible() const { return FVisible; }
  void SetVisible(bool Value);
  void Assign(const TPersistent* Source) override;
  void Changed();
  TNotifyEvent OnChange;

 private:
  int FWidth = 5;
  TColor FColor = clBlack;
  bool FVisible = true;
};

// ---- Paper image --------------------------------------------------------------------------

// Page events: positions are lengths on the paper from its top-left corner.
// X and Y belong to the paper image and are reused for every event.
using TPageMouseEvent = std::function<void(TObject* Sender, TMouseButton Button, TShiftState Shift,
                                           TPvValue* X, TPvValue* Y)>;
using TPageMouseMoveEvent =
    std::function<void(TObject* Sender, TShiftState Shift, TPvValue* X, TPvValue* Y)>;
using TPageDragOverEvent = std::function<void(TObject* Sender, TObject* Source, TPvValue* X,
                                              TPvValue* Y, TDragState State, bool& Accept)>;
using TPageDragDropEvent =
    std::function<void(TObject* Sender, TObject* Source, TPvValue* X, TPvValue* Y)>;

// Shows one page as a sheet of paper (white, framed, with its pictures, an
// optional shadow and margin lines) and turns mouse and drag positions over
// the paper into page coordinates.
class TPvPaperImage : public TPaintBox {
 public:
  explicit TPvPaperImage(TComponent* AOwner);
  ~TPvPaperImage() override;

  bool DrawContent() const { return FDrawContent; }
  void SetDrawContent(bool Value) { FDrawContent = Value; }
  // Screen pixels between the image's edge and the paper.
  int Gutter() const { return FGutter; }
  void SetGutter(int Value) { FGutter = Value; }
  TPvMargins* Margins() const { return FMargins; }
  TPvPage* Page() const { return FPage; }
  void SetPage(TPvPage* Value) { FPage = Value; }
  TPvShadow* Shadow() const { return FShadow; }
  TPvValue* PageX() const { return FPageX.get(); }
  TPvValue* PageY() const { return FPageY.get(); }
  int Zoom() const { return FZoom; }
  void SetZoom(int Value) { FZoom = Value; }

  // The paper in the image's pixels, right and bottom exclusive.
  TRect PaperRect() const;
  Extended ZoomFactor() const;
  // Strictly inside the paper.
  bool IsOnPaper(int X, int Y) const;
  // These take over the single change notification of the margins (shadow):
  // any earlier binding is replaced by Changed.
  void SetMargins(TPvMargins* M);
  void SetShadow(TPvShadow* S);
  // Repaints the image when it has a parent.
  void Changed(TObject* Sender);

  void Paint() override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseMove(TShiftState Shift, int X, int Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void DragOver(TObject* Source, int X, int Y, TDragState State, bool& Accept) override;
  void DragDrop(TObject* Source, int X, int Y) override;

  TPageDragDropEvent OnPageDragDrop;
  TPageDragOverEvent OnPageDragOver;
  TPageMouseEvent OnPageMouseDown;
  TPageMouseEvent OnPageMouseUp;
  TPageMouseMoveEvent OnPageMouseMove;

 private:
  // Stores the page position of an image position in PageX and PageY.
  void SetPagePosition(int X, int Y);
  void DrawMarginOutline(TCanvas* C, const TRect& P, Extended Z, int32_t L, int32_t T, int32_t R,
                         int32_t B);

  bool FDrawContent = true;
  int FGutter = 30;
  TPvMargins* FMargins = nullptr;
  TPvPage* FPage = nullptr;
  TPvShadow* FShadow = nullptr;
  std::unique_ptr<TPvValue> FPageX;
  std::unique_ptr<TPvValue> FPageY;
  int FZoom = 20;
};
