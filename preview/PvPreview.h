// The preview control: it owns a document's pages and their settings, shows
// the current page on its paper image, brackets mass changes and tells
// associated components what happened.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "PvCanvas.h"
#include "PvTypes.h"
#include "Streams.h"
#include "WinControls.h"

class TCustomRichEdit;
class TPvPrinter;
class TPvRtfInformation;

using TPageChangeEvent = std::function<void(TObject* Sender, int PageNum)>;
using TPageOrientationChanged =
    std::function<void(TObject* Sender, int PageNum, TPvOrientation NewOrientation)>;
using TZoomEvent = std::function<void(TObject* Sender, int OldZoom, int NewZoom)>;
using TNeedRichEditEvent = std::function<void(TObject* Sender, TCustomRichEdit*& ARichEdit)>;
using TPrintPageEvent =
    std::function<void(TObject* Sender, TPvPage* APage, TDevice* PrinterHandle)>;
using TPrintProgressEvent = std::function<void(TObject* Sender, int Printed, int Total)>;
using TFileProgressEvent = std::function<void(TObject* Sender, Extended Percent)>;
using TBeforeLoadEvent = std::function<void(TObject* Sender, Extended FileVersion, bool& LoadFile)>;
using TBeforeReadWriteStream = std::function<void(TObject* Sender, TStream* FileStream)>;

// Messages posted to the associated windowed components.
inline constexpr uint32_t WM_PREVIEW_PAGEREFRESHED = WM_USER + 6000;  // 7024
inline constexpr uint32_t WM_PREVIEW_SETDPI = WM_USER + 6001;
inline constexpr uint32_t WM_PREVIEW_RESETDPI = WM_USER + 6002;
inline constexpr uint32_t WM_PREVIEW_NEWPAGE = WM_USER + 6003;
inline constexpr uint32_t WM_PREVIEW_PAGESPERSHEET = WM_USER + 6004;
inline constexpr uint32_t WM_PREVIEW_ORIENTATION = WM_USER + 6005;
inline constexpr uint32_t WM_PREVIEW_PAGECHANGE = WM_USER + 6006;
inline constexpr uint32_t WM_PREVIEW_BEGINUPDATE = WM_USER + 6007;
inline constexpr uint32_t WM_PREVIEW_ENDUPDATE = WM_USER + 6008;
inline constexpr uint32_t WM_PREVIEW_CLEAR = WM_USER + 6009;  // 7033

// Cursor numbers of the zoom cursors in the screen's cursor table.
inline constexpr TCursor crZoomIn = 101;
inline constexpr TCursor crZoomOut = 102;

class TPvPreview : public TPvScrollingWinControl, public TPvCaptionProvider {
 public:
  explicit TPvPreview(TComponent* AOwner);
  ~TPvPreview() override;

  // ---- Published settings
  TPvCoordsRelative CoordsRelativeTo() const { return FCoordsRelativeTo; }
  void SetCoordsRelativeTo(TPvCoordsRelative Value);
  TPvHeaderFooter* Footer() const { return FFooter.get(); }
  TPvHeaderFooter* Header() const { return FHeader.get(); }
  TPvPrinter* PvPrinter() const { return FPvPrinter.get(); }
  int Gutter() const { return FGutter; }
  void SetGutter(int Value);
  TPvMargins* Margins() const { return FMargins.get(); }
  int MaxZoom() const { return FMaxZoom; }
  void SetMaxZoom(int Value);
  int MinZoom() const { return FMinZoom; }
  void SetMinZoom(int Value);
  TPvOrientation Orientation() const { return FOrientation; }
  void SetOrientation(TPvOrientation Value);
  TPvPagesPerSheet PagesPerSheet() const { return FPagesPerSheet; }
  void SetPagesPerSheet(TPvPagesPerSheet Value);
  TPvPaperSize PaperSize() const { return FPaperSize; }
  void SetPaperSize(TPvPaperSize Value);
  int PrintCopies() const;
  void SetPrintCopies(int Value);
  bool ReversePrintOrder() const { return FReversePrintOrder; }
  void SetReversePrintOrder(bool Value) { FReversePrintOrder = Value; }
  TPvShadow* Shadow() const { return FShadow.get(); }
  std::string Title() const;
  void SetTitle(const std::string& Value);
  // Percent; 100 shows 96 screen pixels per inch of paper.
  int Zoom() const { return FZoom; }
  void SetZoom(int Value);
  int ZoomIncrement() const { return FZoomIncrement; }
  void SetZoomIncrement(int Value) { FZoomIncrement = Value; }
  TPvZoomStyle ZoomStyle() const { return FZoomStyle; }
  void SetZoomStyle(TPvZoomStyle Value) { FZoomStyle = Value; }

  // ---- Pages
  int NumPages() const;
  int CurrentPage() const { return FCurrentPage; }
  // −1 keeps the number and runs the change steps again. Any other number
  // outside 1..NumPages fails with the list index error before anything changes.
  void SetCurrentPage(int Value);
  // The page numbered Num, or nullptr outside 1..NumPages.
  TPvPage* GetPage(int Num) const;
  TPvValue* PageWidth() const;
  TPvValue* PageHeight() const;
  // The first page from FromPage to ToPage whose text would not lie on the
  // printer's current sheet (0 when all do).
  int PageOffSheet(int FromPage, int ToPage);
  TPvRtfInformation* RtfInformation() const;
  uint8_t CommonOrientation() const;
  TPvCanvas* Canvas() const { return FCanvas.get(); }
  TPvPaperImage* PaperImage() const { return FPaperImage.get(); }
  bool IsUpdating() const { return FUpdateCount != 0; }
  Extended ZoomFactor() const { return static_cast<Extended>(FZoom) / 100; }

  virtual TPvPage* NewPage();
  virtual void Clear();
  // Frees page Num (the list's index error outside 1..NumPages); the last
  // remaining page is emptied instead. The current page stays where it was,
  // or becomes the new last page. Fires OnDeletePage.
  void DeletePage(int Num);
  void NextPage();
  void LastPage();
  void BeginUpdate();
  void EndUpdate();

  // The print run over the pages (built with the printing of the program).
  void Print();
  void PrintRange(int FromPage, int ToPage);

  std::string ReplaceCaptionTokens(const std::string& Text, int PageNum) override;
  void AddListener(TComponent* C);
  void RemoveListener(TComponent* C);
  // Fails with the invalid-typecast error, before anything changes, unless
  // Source is a preview.
  void Assign(const TPersistent* Source) override;

  void LayoutPaperImage();
  void PageChanged();
  void NotifyListeners(uint32_t Msg, intptr_t WParam, intptr_t LParam);
  void ForceNotifyListeners(uint32_t Msg, intptr_t WParam, intptr_t LParam);
  void PageSizeChanged(TObject* Sender);
  void HeaderFooterChanged(TObject* Sender);
  void PrinterChanged(TObject* Sender);
  void CanvasChanged(TObject* Sender);
  void PageOrientationChanged(TPvPage* Page, int PageNum, TPvOrientation NewOrientation);

  void WndProc(TMessage& Message) override;

  // ---- Events
  TNotifyEvent AfterPrint;
  TPrintPageEvent AfterPrintPage;
  TBeforeLoadEvent BeforeLoad;
  TNotifyEvent BeforePrint;
  TPrintPageEvent BeforePrintPage;
  TBeforeReadWriteStream BeforeReadStream;
  TBeforeReadWriteStream BeforeWriteStream;
  TNotifyEvent OnAbortPrint;
  TNotifyEvent OnCanvasChange;
  TNotifyEvent OnChangeMargins;
  TNotifyEvent OnChangeOrientation;
  TPageOrientationChanged OnChangePageOrientation;
  TNotifyEvent OnChangePrinter;
  TNotifyEvent OnClear;
  TNotifyEvent OnDeletePage;
  TFileProgressEvent OnLoadProgress;
  TNeedRichEditEvent OnNeedRichEdit;
  TNotifyEvent OnNewPage;
  TPageChangeEvent OnPageChange;
  TPageChangeEvent OnPageChanging;
  TPageDragDropEvent OnPageDragDrop;
  TPageDragOverEvent OnPageDragOver;
  TPageMouseEvent OnPageMouseDown;
  TPageMouseMoveEvent OnPageMouseMove;
  TPageMouseEvent OnPageMouseUp;
  TNotifyEvent OnPageSizeChange;
  TPrintPageEvent OnPrintPage;
  TPrintProgressEvent OnPrintProgress;
  TFileProgressEvent OnSaveProgress;
  TZoomEvent OnZoom;

 private:
  void MarginsChanged(TObject* Sender);

  std::vector<TComponent*> FListeners;
  std::unique_ptr<TPvPrinter> FPvPrinter;
  std::unique_ptr<TPvPageList> FPageList;
  std::unique_ptr<TPvCanvas> FCanvas;
  std::unique_ptr<TPvHeaderFooter> FHeader;
  std::unique_ptr<TPvHeaderFooter> FFooter;
  std::unique_ptr<TPvMargins> FMargins;
  std::unique_ptr<TPvShadow> FShadow;
  std::unique_ptr<TPvPaperImage> FPaperImage;

  TPvCoordsRelative FCoordsRelativeTo = fromPage;
  int FCurrentPage = 0;
  int FGutter = 30;
  int FMaxZoom = 200;
  int FMinZoom = 10;
  TPvOrientation FOrientation = pvPortrait;
  TPvPagesPerSheet FPagesPerSheet = pvOnePage;
  TPvPaperSize FPaperSize = A4;
  bool FReversePrintOrder = false;
  int FZoom = 20;
  int FZoomIncrement = 10;
  TPvZoomStyle FZoomStyle = pvFixedZoom;
  int FUpdateCount = 0;
  int FUpdatePageCount = 0;  // NumPages at the most recent BeginUpdate
};
