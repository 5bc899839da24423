/*
 * Holds the measuring base of the preview and its page model: lengths kept as whole hundredths of
 * a millimetre, unit and paper conversions, and the list of pages with their sizes. Change notices
 * climb from a single length through its size to the owner: a page marks its picture stale, while
 * the page list copies its size onto its pages and then reports. Setting a length to the value it
 * already has raises no event. The list owns its pages, which point back to it and borrow its
 * header, footer and margins.
 */
#include "PvTypes.h"

#include <algorithm>

#include "PvRtfFuncs.h"

int MetafileDpi = DefaultMetafileDpi;

TPvFloatPoint FloatPoint(Extended X, Extended Y) {
  return {X, Y};
}
TPvFloatSize FloatSize(Extended Width, Extended Height) {
  return {Height, Width};
}
TPvFloatRect FloatRect(Extended Left, Extended Top, Extended Right, Extended Bottom) {
  return {Left, Top, Right, Bottom};
}

// ---- TPvValue ---------------------------------------------------------------------

TPvValue::TPvValue(int32_t Value, TNotifyEvent AOnChange)
    : OnChange(std::move(AOnChange)), FValue(Value) {}

void TPvValue::SetAsHundredthsMm(int32_t Value) {
  if (Value == FValue) return;
  FValue = Value;
  Changed();
}

Extended TPvValue::AsInches() const {
  return static_cast<Extended>(FValue) / 100 / 25.4L;
}

void TPvValue::SetAsInches(Extended Value) {
  SetAsHundredthsMm(static_cast<int32_t>(Round(Value * 100 * 25.4L)));
}

// Hundredths of a millimetre to pixels: 21000 at 600 dpi is 21000 / 2540 * 600 = 4960.6, so 4961.
int32_t TPvValue::AsPixels(int Dpi) const {
  return static_cast<int32_t>(Round(static_cast<Extended>(FValue) / 2540 * Dpi));
}

void TPvValue::SetAsPixels(int Dpi, int32_t Pixels) {
  // An integer product; kept in 64 bits so an oversized input cannot overflow.
  const int64_t product = static_cast<int64_t>(Pixels) * 2540;
  // 300 pixels at 600 dpi give 762000 / 600 = 1270, half an inch. Rounding to whole hundredths
  // means a round trip at a very high resolution may not return the same pixel count.
  SetAsHundredthsMm(static_cast<int32_t>(Round(static_cast<Extended>(product) / Dpi)));
}

// Copies the length only, not the handler, and goes through the setter so this value's own
// OnChange fires if the length differs. Source must not be null.
void TPvValue::Assign(const TPvValue* Source) {
  SetAsHundredthsMm(Source->FValue);
}

void TPvValue::Changed() {
  if (OnChange) OnChange(this);
}

// ---- Sizes and rectangles ------------------------------------------------------------

TPvCustomValueSize::TPvCustomValueSize() {
  // Both lengths hold this object's address in their handler, so it must not be copied or moved;
  // the header deletes the copy operations for that reason.
  auto notify = [this](TObject* Sender) { ValueChanged(Sender); };
  FHeight = std::make_unique<TPvValue>(0, notify);
  FWidth = std::make_unique<TPvValue>(0, notify);
}

void TPvCustomValueSize::ValueChanged(TObject*) {
  // Passes on the size object as sender, not the length that changed.
  if (OnChange) OnChange(this);
}

void TPvCustomValueSize::Assign(const TPvCustomValueSize* Source) {
  FHeight->Assign(Source->Height());
  FWidth->Assign(Source->Width());
}

TPvValueRect::TPvValueRect()
    : FLeft(std::make_unique<TPvValue>()),
      FTop(std::make_unique<TPvValue>()),
      FRight(std::make_unique<TPvValue>()),
      FBottom(std::make_unique<TPvValue>()) {}

// Each length gets its own copy of the handler, so a change of one side reports that side as the
// sender.
TPvValueRect::TPvValueRect(const TRect& R, TNotifyEvent OnChange)
    : FLeft(std::make_unique<TPvValue>(R.Left, OnChange)),
      FTop(std::make_unique<TPvValue>(R.Top, OnChange)),
      FRight(std::make_unique<TPvValue>(R.Right, OnChange)),
      FBottom(std::make_unique<TPvValue>(R.Bottom, OnChange)) {}

void TPvValueRect::Assign(const TPvValueRect* Source) {
  FLeft->Assign(Source->Left());
  FTop->Assign(Source->Top());
  FRight->Assign(Source->Right());
  FBottom->Assign(Source->Bottom());
}

// ---- Units ------------------------------------------------------------------------------

Extended ConvertUnits(Extended Value, TPvUnit FromUnit, TPvUnit ToUnit) {
  // Returns early so that equal units give the value back exactly, without rounding from a detour.
  if (FromUnit == ToUnit) return Value;
  Extended v = Value;
  // Goes through hundredths of a millimetre in two steps, so a new unit needs one case in each
  // switch instead of one per pair. For example 720 twips become 720 / 1440 * 2540 = 1270, which
  // the second switch turns into 48 screen pixels at the fixed 96 per inch.
  switch (FromUnit) {
    case pvHundredthsMm:
      break;
    case pvScreenPixels:
      v = Value * 100 * 25.4L / 96;
      break;
    case pvMillimeters:
      v = Value * 100;
      break;
    case pvCentimeters:
      v = Value * 1000;
      break;
    case pvInches:
      v = Value * 100 * 25.4L;
      break;
    case pvTwips:
      v = Value / 1440 * 25.4L * 100;
      break;
  }
  switch (ToUnit) {
    case pvHundredthsMm:
      return v;
    case pvScreenPixels:
      return v / 100 / 25.4L * 96;
    case pvMillimeters:
      return v / 100;
    case pvCentimeters:
      return v / 1000;
    case pvInches:
      return v / 100 / 25.4L;
    case pvTwips:
      return v / 100 / 25.4L * 1440;
  }
  return v;
}

// Source is taken by value, so Dest may be the same array as the caller's source.
void ConvertUnitArray(std::array<Extended, 8> Source, TPvUnit FromUnit, TPvUnit ToUnit,
                      std::array<Extended, 8>& Dest) {
  for (size_t i = 0; i < Source.size(); ++i) Dest[i] = ConvertUnits(Source[i], FromUnit, ToUnit);
}

TSize PaperSizeHundredthsMm(TPvPaperSize PaperSize) {
  switch (PaperSize) {
    case A3:
      return {29700, 42000};
    case A4:
      return {21000, 29700};
    case A5:
      return {14850, 21000};
    case A6:
      return {10500, 14850};
    case B5:
      return {17600, 25000};
    case C5:
      return {16300, 22900};
    case Legal:
      return {21590, 35560};
    case Letter:
      return {21590, 27940};
    case Custom:
      break;
  }
  return {0, 0};
}

TPvFloatSize PaperSizeInches(TPvPaperSize PaperSize) {
  const TSize s = PaperSizeHundredthsMm(PaperSize);
  return FloatSize(ConvertUnits(s.cx, pvHundredthsMm, pvInches),
                   ConvertUnits(s.cy, pvHundredthsMm, pvInches));
}

uint8_t AlignmentToTextFlags(TAlignment Alignment) {
  switch (Alignment) {
    case taRightJustify:
      return DT_RIGHT;
    case taCenter:
      return DT_CENTER;
    default:
      return DT_LEFT;
  }
}

uint8_t LayoutToTextFlags(TTextLayout Layout) {
  switch (Layout) {
    case tlCenter:
      // The platform's text drawing honours vertical centring and bottom alignment only for
      // single-line text, hence the extra flag; top alignment keeps multi-line text possible.
      return DT_VCENTER | DT_SINGLELINE;
    case tlBottom:
      return DT_BOTTOM | DT_SINGLELINE;
    default:
      return DT_TOP;
  }
}

uint32_t PenStyleToPenType(TPenStyle Style) {
  switch (Style) {
    case psDash:
      return PS_DASH;
    case psDot:
      return PS_DOT;
    case psDashDot:
      return PS_DASHDOT;
    case psDashDotDot:
      return PS_DASHDOTDOT;
    case psClear:
      return PS_NULL;
    default:
      return PS_SOLID;
  }
}

void ApplyScaledPen(TPen* Pen, TCanvas* Canvas) {
  // Pens of width 0 or 1 are left alone and the canvas's pen isn't touched.
  if (Pen->Width() <= 1) return;
  const Extended f = static_cast<Extended>(MetafileDpi) / 72;
  // A quarter point at 600 dpi is 600 / 72 / 4 = 2.08 pixels, so a width of 2 becomes 4 pixels.
  int64_t w = Round(Pen->Width() * (f / 4));
  const uint32_t style = PenStyleToPenType(Pen->Style());
  // Pens that aren't solid get at least about one point: the 4 pixels above are less than 8.33, so
  // a dashed pen of width 2 becomes Round(8.83) = 9.
  if (style != PS_SOLID && f > w) w = Round(f + 0.5L);
  const TLogBrush brush{BS_SOLID, ColorToRGB(Pen->Color()), 0};
  Canvas->Pen()->SetHandle(
      ExtCreatePen(style | PS_GEOMETRIC | PS_ENDCAP_SQUARE, static_cast<uint32_t>(w), brush));
}

// ---- Version text -----------------------------------------------------------------------

std::string TPvScrollingWinControl::About() const {
  return ClassName() + " v" + FormatFloat2(PvVersion);
}

std::string TPvComponent::About() const {
  return ClassName() + " v" + FormatFloat2(PvVersion);
}

// ---- Pages ---------------------------------------------------------------------------

std::unique_ptr<TPvCustomBaseObject> CloneObject(const TPvCustomBaseObject* Source) {
  // NewInstance picks the concrete kind, which the base pointer alone doesn't reveal; Assign then
  // fills in the settings.
  std::unique_ptr<TPvCustomBaseObject> clone = Source->NewInstance();
  clone->Assign(Source);
  return clone;
}

TPvPage::TPvPage()
    : FPicture(std::make_unique<TMetafile>()), FPageSize(std::make_unique<TPvValueSize>()) {
  // Any change of width or height makes the drawn picture outdated. The rich-text flag isn't
  // touched here.
  FPageSize->OnChange = [this](TObject*) { FPictureStale = true; };
}

TPvPage::~TPvPage() {
  Clear();
}

void TPvPage::SetStale(bool Value) {
  FPictureStale = Value;
  FRtfPictureStale = Value;
}

void TPvPage::SetOrientation(TPvOrientation Value) {
  if (Value == FOrientation) return;
  FOrientation = Value;
  // Both old lengths are read before either is set, as the first setter would otherwise overwrite
  // the value the second needs.
  const int32_t oldWidth = FPageSize->Width()->AsHundredthsMm();
  const int32_t oldHeight = FPageSize->Height()->AsHundredthsMm();
  FPageSize->Width()->SetAsHundredthsMm(oldHeight);
  FPageSize->Height()->SetAsHundredthsMm(oldWidth);
  FPictureStale = true;
  // Silent when the page now agrees with its list, or has no list yet.
  if (FPageList && FPageList->Orientation() != Value && OnOrientationChanged)
    OnOrientationChanged(this, FPageNum, Value);
}

void TPvPage::CheckObjectIndex(int Index) const {
  if (Index < 0 || Index >= ObjectCount())
    throw EListError(FormatMessage(PlatformMessages::ListIndexError, Index));
}

TPvCustomBaseObject* TPvPage::Objects(int Index) const {
  CheckObjectIndex(Index);
  return FObjects[static_cast<size_t>(Index)].get();
}

void TPvPage::DeleteObject(int Index) {
  CheckObjectIndex(Index);
  FObjects.erase(FObjects.begin() + Index);
}

void TPvPage::AddObject(std::unique_ptr<TPvCustomBaseObject> Object) {
  FObjects.push_back(std::move(Object));
}

// Objects are freed from the back, and the pictures are emptied but kept.
void TPvPage::Clear() {
  while (!FObjects.empty()) FObjects.pop_back();  // last to first
  FPicture->Clear();
  if (FRtfPicture) FRtfPicture->Clear();
}

// Source must be another page, because this one is cleared before the copy. The objects are
// cloned, so neither page shares them. Orientation, bands, margins and list membership remain this
// page's own.
void TPvPage::Assign(const TPvPage* Source) {
  Clear();
  for (const auto& object : Source->FObjects) FObjects.push_back(CloneObject(object.get()));
  FShowFooter = Source->FShowFooter;
  FShowHeader = Source->FShowHeader;
  FPageSize->Assign(Source->FPageSize.get());
  FPictureStale = true;
}

TPvPageList::TPvPageList()
    : FPageSize(std::make_unique<TPvValueSize>()),
      FRtfInformation(std::make_unique<TPvRtfInformation>()) {
  // Hooked up before SetPaperSize so that the first size already takes the normal route; there are
  // no pages to update at that point.
  FPageSize->OnChange = [this](TObject*) { PageSizeChanged(); };
  SetPaperSize(A4);
}

TPvPageList::~TPvPageList() {
  Clear();
}

void TPvPageList::CheckPageNumber(int N) const {
  // Callers count pages from 1 but the message carries the 0-based index, so asking for page 0
  // reports -1.
  if (N < 1 || N > Count())
    throw EListError(FormatMessage(PlatformMessages::ListIndexError, N - 1));
}

TPvPage* TPvPageList::Pages(int N) const {
  CheckPageNumber(N);
  return FPages[static_cast<size_t>(N - 1)].get();
}

TPvPage* TPvPageList::AddPage() {
  auto page = std::make_unique<TPvPage>();
  page->FPageList = this;
  // Must come before the sizes are copied: SetOrientation swaps width and height, which is
  // harmless while both are 0 but would turn a landscape list's 29700 x 21000 back to portrait. No
  // event fires, as the page already matches its list.
  page->SetOrientation(FOrientation);
  page->FPageSize->Height()->Assign(FPageSize->Height());
  page->FPageSize->Width()->Assign(FPageSize->Width());
  // Borrowed pointers, not copies. Setting another header, footer or margins on the list later
  // doesn't reach pages that already exist.
  page->FHeader = FHeader;
  page->FFooter = FFooter;
  page->FMargins = FMargins;
  // The list's handler is looked up when the event happens, so one assigned after the page was
  // added is still called.
  page->OnOrientationChanged = [this](TPvPage* Sender, int PageNum, TPvOrientation O) {
    if (OnPageOrientationChanged) OnPageOrientationChanged(Sender, PageNum, O);
  };
  TPvPage* result = page.get();
  FPages.push_back(std::move(page));
  Renumber();
  // Band captions may contain "{PAGE}" or "{NUMPAGES}", so a changed count outdates the pictures
  // of the other pages too.
  InvalidateAll();
  return result;
}

void TPvPageList::DeletePage(int N) {
  CheckPageNumber(N);
  FPages.erase(FPages.begin() + (N - 1));
  Renumber();
  InvalidateAll();
}

void TPvPageList::Clear() {
  // Removes from the last page down so the numbers still to be deleted stay valid. The list's page
  // size, orientation and rich-text records are kept.
  for (int n = Count(); n >= 1; --n) DeletePage(n);
  FPages.clear();
}

void TPvPageList::SetOrientation(TPvOrientation Value) {
  if (Value == FOrientation) return;
  FOrientation = Value;
  const int32_t a = FPageSize->Width()->AsHundredthsMm();
  const int32_t b = FPageSize->Height()->AsHundredthsMm();
  // Sorts the two lengths instead of swapping them, so the result fits the orientation whatever
  // they were before: A4 becomes 29700 x 21000 in landscape.
  const int32_t width = Value == pvPortrait ? std::min(a, b) : std::max(a, b);
  const int32_t height = Value == pvPortrait ? std::max(a, b) : std::min(a, b);
  FPageSize->Width()->SetAsHundredthsMm(width);
  FPageSize->Height()->SetAsHundredthsMm(height);
  for (auto& page : FPages) {
    // Written directly, because the page's own setter would swap the sizes and raise its event.
    // The sizes are set here as well since the list's notice fires only when its own size changes,
    // while a page may have had a different one.
    page->FOrientation = Value;
    page->FPageSize->Width()->SetAsHundredthsMm(width);
    page->FPageSize->Height()->SetAsHundredthsMm(height);
  }
  InvalidateAll();
}

void TPvPageList::SetPaperSize(TPvPaperSize PaperSize) {
  TPvFloatSize size = PaperSizeInches(PaperSize);
  // The paper table is portrait, so a landscape list needs the two sides exchanged.
  if (FOrientation == pvLandscape) std::swap(size.Width, size.Height);
  // Each side that changes triggers PageSizeChanged, so OnChange may fire twice, the first time
  // with only the height updated.
  FPageSize->Height()->SetAsInches(size.Height);
  FPageSize->Width()->SetAsInches(size.Width);
}

void TPvPageList::PageSizeChanged() {
  ApplyPageSize();
  if (OnChange) OnChange(this);
}

void TPvPageList::ApplyPageSize() {
  // Overwrites sizes set on individual pages; pages whose size already matches aren't marked stale
  // by this.
  for (auto& page : FPages) page->FPageSize->Assign(FPageSize.get());
}

void TPvPageList::Renumber() {
  for (size_t i = 0; i < FPages.size(); ++i) FPages[i]->FPageNum = static_cast<int>(i + 1);
}

void TPvPageList::InvalidateAll() {
  for (auto& page : FPages) page->FPictureStale = true;
}

// Source must be another list, since this one is emptied first. Every page is added with this
// list's bands and margins, then takes over the objects, flags and size of its counterpart.
void TPvPageList::Assign(const TPvPageList* Source) {
  Clear();
  while (Count() < Source->Count()) AddPage();
  for (int n = 1; n <= Count(); ++n) Pages(n)->Assign(Source->Pages(n));
}

uint8_t TPvPageList::CommonOrientation() const {
  // The value 2 lies outside the enumeration and stands for mixed pages; an empty list returns its
  // own orientation.
  for (const auto& page : FPages)
    if (page->FOrientation != FOrientation) return 2;
  return static_cast<uint8_t>(FOrientation);
}

TPvRtfInformation* TPvPageList::RtfInformation() const {
  // The cast holds because the constructor creates exactly this type. It has to happen here, as
  // the header only declares the class and can't convert the pointer.
  return static_cast<TPvRtfInformation*>(FRtfInformation.get());
}
