#include "PvPreview.h"

#include <algorithm>

#include "PvPrinter.h"
#include "PvRtfFuncs.h"

// ---- Creation and destruction -------------------------------------------------------------

TPvPreview::TPvPreview(TComponent* AOwner) : TPvScrollingWinControl(AOwner) {
  ++FUpdateCount;  // nothing below lays out or posts

  FPvPrinter = std::make_unique<TPvPrinter>();
  FPageList = std::make_unique<TPvPageList>();
  FCanvas = std::make_unique<TPvCanvas>(this);
  FHeader = std::make_unique<TPvHeader>();
  FFooter = std::make_unique<TPvFooter>();
  FMargins = std::make_unique<TPvMargins>();
  FShadow = std::make_unique<TPvShadow>();
  FPaperImage = std::make_unique<TPvPaperImage>(this);

  for (TPvHeaderFooter* band : {FHeader.get(), FFooter.get()}) {
    band->OnChange = [this](TObject* Sender) { HeaderFooterChanged(Sender); };
    band->SetMargins(FMargins.get());
    band->SetPreview(this);
  }
  FPageList->OnChange = [this](TObject* Sender) { PageSizeChanged(Sender); };
  FPageList->OnPageOrientationChanged = [this](TPvPage* Page, int PageNum, TPvOrientation O) {
    PageOrientationChanged(Page, PageNum, O);
  };
  FPageList->SetHeader(FHeader.get());
  FPageList->SetFooter(FFooter.get());
  FPageList->SetMargins(FMargins.get());

  // Page relays: the preview's event of the same name, with the preview as Sender.
  FPaperImage->OnPageMouseDown = [this](TObject*, TMouseButton B, TShiftState S, TPvValue* X,
                                        TPvValue* Y) {
    if (OnPageMouseDown) OnPageMouseDown(this, B, S, X, Y);
  };
  FPaperImage->OnPageMouseMove = [this](TObject*, TShiftState S, TPvValue* X, TPvValue* Y) {
    if (OnPageMouseMove) OnPageMouseMove(this, S, X, Y);
  };
  FPaperImage->OnPageMouseUp = [this](TObject*, TMouseButton B, TShiftState S, TPvValue* X,
                                      TPvValue* Y) {
    if (OnPageMouseUp) OnPageMouseUp(this, B, S, X, Y);
  };
  FPaperImage->OnPageDragOver = [this](TObject*, TObject* Source, TPvValue* X, TPvValue* Y,
                                       TDragState State, bool& Accept) {
    if (OnPageDragOver) OnPageDragOver(this, Source, X, Y, State, Accept);
  };
  FPaperImage->OnPageDragDrop = [this](TObject*, TObject* Source, TPvValue* X, TPvValue* Y) {
    if (OnPageDragDrop) OnPageDragDrop(this, Source, X, Y);
  };
  // Plain relays: the preview's mouse events with the paper image as Sender
  // and the position in the preview's client coordinates. A move is reported
  // once, like a press or a release.
  FPaperImage->OnMouseDown = [this](TObject* Sender, TMouseButton B, TShiftState S, int X, int Y) {
    if (OnMouseDown) OnMouseDown(Sender, B, S, X + FPaperImage->Left(), Y + FPaperImage->Top());
  };
  FPaperImage->OnMouseMove = [this](TObject* Sender, TShiftState S, int X, int Y) {
    if (OnMouseMove) OnMouseMove(Sender, S, X + FPaperImage->Left(), Y + FPaperImage->Top());
  };
  FPaperImage->OnMouseUp = [this](TObject* Sender, TMouseButton B, TShiftState S, int X, int Y) {
    if (OnMouseUp) OnMouseUp(Sender, B, S, X + FPaperImage->Left(), Y + FPaperImage->Top());
  };
  FPaperImage->SetShadow(FShadow.get());
  FPaperImage->SetMargins(FMargins.get());
  // A change of the margins repaints the paper image and is announced too.
  FMargins->OnChange = [this, repaint = FMargins->OnChange](TObject* Sender) {
    repaint(Sender);
    MarginsChanged(Sender);
  };
  FPvPrinter->OnPrinterChanged = [this](TObject* Sender) { PrinterChanged(Sender); };
  FCanvas->OnChange = [this](TObject* Sender) { CanvasChanged(Sender); };
  FMargins->SetPrinter(FPvPrinter.get());

  Screen::SetCursors(crZoomIn, LoadCursor("ZoomIn"));
  Screen::SetCursors(crZoomOut, LoadCursor("ZoomOut"));

  SetColor(clGray);
  SetBounds(Left(), Top(), 234, 304);
  SetDoubleBuffered(true);
  SetControlStyle(csCaptureMouse | csClickEvents | csSetCaption | csDoubleClicks);
  SetBorderStyle(bsSingle);

  TPvPage* first = FPageList->AddPage();
  FCurrentPage = 1;
  FCanvas->SetPage(first);

  FGutter = 30;
  FOrientation = pvPortrait;
  FPaperSize = A4;
  FPaperImage->SetParent(this);

  FMaxZoom = 200;
  FMinZoom = 10;
  FZoom = 20;
  FZoomIncrement = 10;
  FZoomStyle = pvFixedZoom;
  FPagesPerSheet = pvOnePage;
  FReversePrintOrder = false;

  --FUpdateCount;
}

TPvPreview::~TPvPreview() {
  // The on-screen side goes first, so nothing is painted from freed objects.
  DestroyPeer();
  FCanvas.reset();
  FMargins.reset();
  FPageList.reset();
  FHeader.reset();
  FFooter.reset();
  FPvPrinter.reset();
  FShadow.reset();
  FPaperImage.reset();
  FListeners.clear();
}

// ---- Settings ------------------------------------------------------------------------------

void TPvPreview::SetGutter(int Value) {
  if (Value == FGutter) return;
  FGutter = Value;
  FPaperImage->SetGutter(Value);
  LayoutPaperImage();
}

void TPvPreview::SetMaxZoom(int Value) {
  if (Value == FMaxZoom) return;
  FMaxZoom = Value > FMinZoom ? Value : FMinZoom;
}

void TPvPreview::SetMinZoom(int Value) {
  if (Value == FMinZoom) return;
  FMinZoom = Value < FMaxZoom ? Value : FMaxZoom;
}

void TPvPreview::SetZoom(int Value) {
  const int v = Value < 5 ? 5 : Value;
  if (v == FZoom) return;
  FZoom = v;
  LayoutPaperImage();
}

void TPvPreview::SetPagesPerSheet(TPvPagesPerSheet Value) {
  if (Value == FPagesPerSheet) return;
  FPagesPerSheet = Value;
  NotifyListeners(WM_PREVIEW_PAGESPERSHEET, 0, 0);
}

int TPvPreview::PrintCopies() const {
  return FPvPrinter->PrintCopies();
}

void TPvPreview::SetPrintCopies(int Value) {
  FPvPrinter->SetPrintCopies(Value);
}

std::string TPvPreview::Title() const {
  return FPvPrinter->Title();
}

void TPvPreview::SetTitle(const std::string& Value) {
  FPvPrinter->SetTitle(Value);
}

void TPvPreview::SetOrientation(TPvOrientation Value) {
  if (Value == FOrientation) return;
  const TPvPaperSize remembered = FPaperSize;
  FOrientation = Value;
  // Turning the pages announces each changed dimension, which makes the
  // paper size Custom; the named size is put back afterwards.
  auto closing = [&] {
    FPaperSize = remembered;
    NotifyListeners(WM_PREVIEW_ORIENTATION, 0, 0);
    if (OnChangeOrientation) OnChangeOrientation(this);
  };
  try {
    FPageList->SetOrientation(Value);
  } catch (...) {
    closing();
    throw;
  }
  closing();
}

void TPvPreview::SetPaperSize(TPvPaperSize Value) {
  auto closing = [&] {
    FPaperSize = Value;
    if (OnPageSizeChange) OnPageSizeChange(this);
  };
  if (Value != Custom && Value != FPaperSize) {
    try {
      FPageList->SetPaperSize(Value);
    } catch (...) {
      closing();
      throw;
    }
  }
  closing();
}

void TPvPreview::SetCoordsRelativeTo(TPvCoordsRelative Value) {
  if (Value == FCoordsRelativeTo) return;
  FCoordsRelativeTo = Value;
  Extended x = 0, y = 0;
  switch (Value) {
    case fromPage:
      break;
    case fromPrinterMargins: {
      TPvValueRect* pm = FPvPrinter->PrinterMargins();
      x = pm->Left()->AsInches();
      y = pm->Top()->AsInches();
      break;
    }
    case fromUserMargins:
      x = FMargins->Left()->AsInches();
      y = FMargins->Top()->AsInches();
      break;
    case fromHeaderLine:
      x = FMargins->Left()->AsInches();
      y = FMargins->Top()->AsInches() + FHeader->BandHeight()->AsInches();
      break;
    default:
      return;  // the origin stays as it was
  }
  FCanvas->SetOrigin(x, y);
}

// ---- Pages ---------------------------------------------------------------------------------

int TPvPreview::NumPages() const {
  return FPageList->Count();
}

TPvPage* TPvPreview::GetPage(int Num) const {
  return Num >= 1 && Num <= NumPages() ? FPageList->Pages(Num) : nullptr;
}

TPvValue* TPvPreview::PageWidth() const {
  return FPageList->PageSize()->Width();
}

TPvValue* TPvPreview::PageHeight() const {
  return FPageList->PageSize()->Height();
}

TPvRtfInformation* TPvPreview::RtfInformation() const {
  return FPageList->RtfInformation();
}

uint8_t TPvPreview::CommonOrientation() const {
  return FPageList->CommonOrientation();
}

void TPvPreview::SetCurrentPage(int Value) {
  if (Value == FCurrentPage && Value != -1) return;
  // A number that names no page is refused before any event or layout, with
  // the error the page list itself gives for it.
  if (Value != -1 && (Value < 1 || Value > NumPages()))
    throw EListError(FormatMessage(PlatformMessages::ListIndexError, Value - 1));
  if (OnPageChanging) OnPageChanging(this, FCurrentPage);
  if (Value != -1) FCurrentPage = Value;
  FCanvas->SetPage(FPageList->Pages(FCurrentPage));
  LayoutPaperImage();
  PageChanged();
}

void TPvPreview::PageChanged() {
  if (OnPageChange) OnPageChange(this, FCurrentPage);
  NotifyListeners(WM_PREVIEW_PAGECHANGE, 0, 0);
}

void TPvPreview::NextPage() {
  if (NumPages() > FCurrentPage) SetCurrentPage(FCurrentPage + 1);
}

void TPvPreview::LastPage() {
  if (NumPages() > FCurrentPage) SetCurrentPage(NumPages());
}

TPvPage* TPvPreview::NewPage() {
  TPvPage* page = FPageList->AddPage();
  FCanvas->SetPage(page);
  if (!IsUpdating()) LastPage();
  FCurrentPage = NumPages();
  if (OnNewPage) OnNewPage(this);
  NotifyListeners(WM_PREVIEW_NEWPAGE, 0, 0);
  return page;
}

void TPvPreview::Clear() {
  FCurrentPage = 1;
  for (int n = NumPages(); n >= 1; --n) {
    if (n > 1)
      FPageList->DeletePage(n);
    else
      FPageList->Pages(1)->Clear();
  }
  FCanvas->SetPage(GetPage(1));
  LayoutPaperImage();
  if (OnClear) OnClear(this);
  NotifyListeners(WM_PREVIEW_CLEAR, 0, 0);
}

void TPvPreview::DeletePage(int Num) {
  if (Num < 1 || Num > NumPages())
    throw EListError(FormatMessage(PlatformMessages::ListIndexError, Num - 1));
  if (NumPages() == 1)
    FPageList->Pages(1)->Clear();
  else
    FPageList->DeletePage(Num);
  if (FCurrentPage > NumPages()) FCurrentPage = NumPages();
  FCanvas->SetPage(GetPage(FCurrentPage));
  LayoutPaperImage();
  if (OnDeletePage) OnDeletePage(this);
  NotifyListeners(WM_PREVIEW_PAGECHANGE, 0, 0);
}

// ---- Update bracket ------------------------------------------------------------------------

void TPvPreview::BeginUpdate() {
  ++FUpdateCount;
  FUpdatePageCount = NumPages();
  FPaperImage->SetDrawContent(false);
  ForceNotifyListeners(WM_PREVIEW_BEGINUPDATE, 0, 0);
}

void TPvPreview::EndUpdate() {
  --FUpdateCount;
  if (!IsUpdating()) {
    FPaperImage->SetDrawContent(true);
    LayoutPaperImage();
    ForceNotifyListeners(WM_PREVIEW_ENDUPDATE, 0, 0);
  }
  if (NumPages() != FUpdatePageCount) PageChanged();
}

// ---- Layout --------------------------------------------------------------------------------

void TPvPreview::LayoutPaperImage() {
  if (IsUpdating()) return;
  TPvPage* page = FPageList->Pages(FCurrentPage);
  const bool refreshed = page->Refresh();
  FPaperImage->SetPage(page);
  FPaperImage->SetZoom(FZoom);
  const int hpos = HorzScrollBar()->Position();
  const int vpos = VertScrollBar()->Position();
  const Extended zoom = ZoomFactor();
  const int w = static_cast<int>(Round(page->PageSize()->Width()->AsInches() * 96 * zoom));
  const int h = static_cast<int>(Round(page->PageSize()->Height()->AsInches() * 96 * zoom));
  const int g = FGutter;
  int left = 0;
  if (w + 2 * g < Width()) left = Width() / 2 - (w + 2 * g) / 2;
  int top = 0;
  if (h + 2 * g < Height()) top = Height() / 2 - (h + 2 * g) / 2;
  FPaperImage->SetBounds(left - hpos, top - vpos, w + 2 * g, h + 2 * g);
  Invalidate();
  if (refreshed) NotifyListeners(WM_PREVIEW_PAGEREFRESHED, 0, 0);
}

// ---- Change handlers -----------------------------------------------------------------------

void TPvPreview::PageSizeChanged(TObject*) {
  FPaperSize = Custom;
  LayoutPaperImage();
}

void TPvPreview::HeaderFooterChanged(TObject*) {
  FPageList->InvalidateAll();
  LayoutPaperImage();
}

void TPvPreview::PrinterChanged(TObject*) {
  NotifyListeners(WM_PREVIEW_PAGECHANGE, 0, 0);
  if (OnChangePrinter) OnChangePrinter(this);
}

void TPvPreview::CanvasChanged(TObject*) {
  if (OnCanvasChange) OnCanvasChange(this);
}

void TPvPreview::PageOrientationChanged(TPvPage* Page, int PageNum, TPvOrientation NewOrientation) {
  if (OnChangePageOrientation) OnChangePageOrientation(Page, PageNum, NewOrientation);
}

void TPvPreview::MarginsChanged(TObject*) {
  if (OnChangeMargins) OnChangeMargins(this);
}

// ---- Caption tokens and listeners ----------------------------------------------------------

std::string TPvPreview::ReplaceCaptionTokens(const std::string& Text, int PageNum) {
  return ::ReplaceCaptionTokens(Text, PageNum, NumPages());
}

void TPvPreview::AddListener(TComponent* C) {
  if (std::find(FListeners.begin(), FListeners.end(), C) == FListeners.end())
    FListeners.push_back(C);
}

void TPvPreview::RemoveListener(TComponent* C) {
  FListeners.erase(std::remove(FListeners.begin(), FListeners.end(), C), FListeners.end());
}

void TPvPreview::NotifyListeners(uint32_t Msg, intptr_t WParam, intptr_t LParam) {
  if (IsUpdating()) return;
  // Posting never waits; a listener that is not a windowed control is passed over.
  for (TComponent* c : std::vector<TComponent*>(FListeners))
    if (auto* w = dynamic_cast<TWinControl*>(c)) w->PostMessage(Msg, WParam, LParam);
}

void TPvPreview::ForceNotifyListeners(uint32_t Msg, intptr_t WParam, intptr_t LParam) {
  const int remembered = FUpdateCount;
  FUpdateCount = 0;
  struct TRestore {
    int& Count;
    int Value;
    ~TRestore() { Count = Value; }
  } restore{FUpdateCount, remembered};
  NotifyListeners(Msg, WParam, LParam);
}

// ---- Assign and window messages ------------------------------------------------------------

void TPvPreview::Assign(const TPersistent* Source) {
  auto* src = dynamic_cast<const TPvPreview*>(Source);
  if (!src) throw EInvalidCast("Invalid class typecast");
  ++FUpdateCount;
  auto closing = [&] {
    --FUpdateCount;
    SetCurrentPage(src->CurrentPage());
  };
  try {
    FHeader->Assign(src->FHeader.get());
    FFooter->Assign(src->FFooter.get());
    FMargins->Assign(src->FMargins.get());
    FPvPrinter->Assign(src->FPvPrinter.get());
    FPaperSize = src->FPaperSize;
    FOrientation = src->FOrientation;
    FPageList->Assign(src->FPageList.get());
    FPagesPerSheet = src->FPagesPerSheet;
    FShadow->Assign(src->FShadow.get());
    PageWidth()->Assign(src->PageWidth());
    PageHeight()->Assign(src->PageHeight());
    FCurrentPage = -1;
  } catch (...) {
    closing();
    throw;
  }
  closing();
}

void TPvPreview::WndProc(TMessage& Message) {
  switch (Message.Msg) {
    case WM_SIZE:
      TPvScrollingWinControl::WndProc(Message);
      LayoutPaperImage();
      break;
    case WM_NCHITTEST:
      DefaultHandler(Message);
      break;
    case WM_PREVIEW_SETDPI:
      MetafileDpi = static_cast<int>(Message.WParam);
      break;
    case WM_PREVIEW_RESETDPI:
      MetafileDpi = DefaultMetafileDpi;
      break;
    default:
      TPvScrollingWinControl::WndProc(Message);
  }
}
