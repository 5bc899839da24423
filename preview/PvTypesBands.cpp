// Margins, header and footer bands, shadow, and caption tokens.
#include <ctime>

#include "PvPrinter.h"
#include "PvTypes.h"

namespace {

// Replaces every occurrence of Token, left to right, with what Make gives.
template <typename F>
std::string ReplaceEach(std::string S, const std::string& Token, F Make) {
  // Token must not be empty, since find would then match at each position and the loop would never
  // end. Make runs once for each match, so a text without the token never calls it.
  for (size_t pos = S.find(Token); pos != std::string::npos; pos = S.find(Token, pos)) {
    const std::string value = Make();
    S.replace(pos, Token.size(), value);
    // Stepping past the inserted value keeps it from being searched again. With "a{PAGE}b" and
    // page 12 the match is at 1, the text becomes "a12b" and the search goes on from 3.
    pos += value.size();
  }
  return S;
}

// Formats the current local time. strftime gives 0 when the result does not fit in the buffer,
// whose content is then undefined, so an empty string is returned instead.
std::string Now(const char* Format) {
  const std::time_t t = std::time(nullptr);
  std::tm local{};
  localtime_r(&t, &local);
  char buf[64];
  return std::strftime(buf, sizeof buf, Format, &local) ? buf : "";
}

}  // namespace

// Each pass works on the result of the one before. The inserted values hold no braces, so a later
// pass finds only tokens that were in Text. Matching is exact and case-sensitive; an unknown token
// stays as it is.
std::string ReplaceCaptionTokens(const std::string& Text, int PageNum, int NumPages) {
  std::string r = ReplaceEach(Text, "{DATE}", [] { return Now("%d-%b-%Y"); });
  r = ReplaceEach(r, "{TIME}", [] { return Now("%H:%M"); });
  r = ReplaceEach(r, "{PAGE}", [PageNum] { return std::to_string(PageNum); });
  return ReplaceEach(r, "{NUMPAGES}", [NumPages] { return std::to_string(NumPages); });
}

// ---- TPvMargins --------------------------------------------------------------------------

TPvMargins::TPvMargins()
    : FUser(std::make_unique<TPvValueRect>(Rect(2000, 2000, 2000, 2000),
                                           [this](TObject*) { Changed(); })),
      FPrinterMargins(std::make_unique<TPvValueRect>()),
      FPen(std::make_unique<TPen>()),
      FPrinterMarginPen(std::make_unique<TPen>()) {
  FPen->SetColor(clSilver);
  FPen->SetStyle(psDot);
  // Both pens start out silver and dotted. The handlers are attached after this, so setting the
  // defaults raises no change.
  FPrinterMarginPen->Assign(FPen.get());
  FPen->OnChange = [this](TObject*) { Changed(); };
  FPrinterMarginPen->OnChange = [this](TObject*) { Changed(); };
}

TPvMargins::~TPvMargins() = default;

// User margins, both pens and the setters all report here, so a listener needs only the one
// OnChange. The printer margins are built without this callback: PrinterMargins() refills them
// while the paper is being painted, and a notice then would ask for another paint.
void TPvMargins::Changed() {
  if (OnChange) OnChange(this);
}

void TPvMargins::SetClipMargins(bool Value) {
  if (Value == FClipMargins) return;
  FClipMargins = Value;
  Changed();
}

void TPvMargins::SetVisible(bool Value) {
  if (Value == FVisible) return;
  FVisible = Value;
  Changed();
}

void TPvMargins::SetShowPrinterMargins(bool Value) {
  // Without a linked printer there are no margins to show, so the request is dropped and the old
  // setting stays.
  if (!FPrinter || Value == FShowPrinterMargins) return;
  FShowPrinterMargins = Value;
  Changed();
}

TPvFloatRect TPvMargins::GetInches() const {
  return FloatRect(Left()->AsInches(), Top()->AsInches(), Right()->AsInches(),
                   Bottom()->AsInches());
}

void TPvMargins::UpdatePrinterMargins() {
  // With no printer the rectangle keeps the values it had. Otherwise each side is carried over in
  // inches, which do not depend on the resolution of either side.
  if (!FPrinter) return;
  FPrinterMargins->Left()->SetAsInches(FPrinter->PrinterMargins()->Left()->AsInches());
  FPrinterMargins->Top()->SetAsInches(FPrinter->PrinterMargins()->Top()->AsInches());
  FPrinterMargins->Right()->SetAsInches(FPrinter->PrinterMargins()->Right()->AsInches());
  FPrinterMargins->Bottom()->SetAsInches(FPrinter->PrinterMargins()->Bottom()->AsInches());
}

// Refreshes on each call and returns the same object, which stays owned by this class. A caller
// that needs several sides should keep the pointer rather than call again.
TPvValueRect* TPvMargins::PrinterMargins() {
  UpdatePrinterMargins();
  return FPrinterMargins.get();
}

void TPvMargins::Assign(const TPersistent* Source) {
  auto* src = dynamic_cast<const TPvMargins*>(Source);
  // A source of another type, or null, goes to the base class, and nothing here is changed.
  if (!src) return TPersistent::Assign(Source);
  FUser->Assign(src->FUser.get());
  FPrinterMargins->Assign(src->FPrinterMargins.get());
  FPen->Assign(src->FPen.get());
  FPrinterMarginPen->Assign(src->FPrinterMarginPen.get());
  // The flags are copied straight into the fields, past the setters, and one Changed() at the end
  // covers them. FPrinter and OnChange are not copied, so the target keeps its own links.
  FClipMargins = src->FClipMargins;
  FShowPrinterMargins = src->FShowPrinterMargins;
  FVisible = src->FVisible;
  Changed();
}

// ---- Captions and bands ------------------------------------------------------------------

TPvHeaderFooterCaption::TPvHeaderFooterCaption() : FFont(std::make_unique<TFont>()) {
  FFont->SetName("Arial");
  FFont->SetSize(12);
}

void TPvHeaderFooterCaption::Changed() {
  if (OnChange) OnChange(this);
}

void TPvHeaderFooterCaption::SetCaption(const std::string& Value) {
  if (Value == FCaption) return;
  FCaption = Value;
  Changed();
}

void TPvHeaderFooterCaption::SetFont(const TFont* Value) {
  // Copies the content of Value into the caption's own font, so the caller keeps its object. There
  // is no test for equality: each call notifies, even with the same font.
  FFont->Assign(Value);
  Changed();
}

void TPvHeaderFooterCaption::Assign(const TPersistent* Source) {
  auto* src = dynamic_cast<const TPvHeaderFooterCaption*>(Source);
  if (!src) return TPersistent::Assign(Source);
  FCaption = src->FCaption;
  FFont->Assign(src->FFont.get());
  Changed();
}

TPvHeaderFooter::TPvHeaderFooter()
    : FPen(std::make_unique<TPen>()), FBandHeight(std::make_unique<TPvValue>()) {
  for (auto& c : FCaptions) {
    c = std::make_unique<TPvHeaderFooterCaption>();
    // Captions and the line pen pass their changes on to the band, so a listener gets the band as
    // sender and not the part that changed.
    c->OnChange = [this](TObject*) { Changed(); };
  }
  FPen->OnChange = [this](TObject*) { Changed(); };
}

TPvHeaderFooter::~TPvHeaderFooter() = default;

void TPvHeaderFooter::Changed() {
  if (OnChange) OnChange(this);
}

void TPvHeaderFooter::SetShowLine(bool Value) {
  if (Value == FShowLine) return;
  FShowLine = Value;
  Changed();
}

void TPvHeaderFooter::SetVisible(bool Value) {
  if (Value == FVisible) return;
  FVisible = Value;
  Changed();
}

// Picks by Size alone. On a tie the earlier caption wins: sizes 12, 14 and 14 give the font of the
// second. The pointer still belongs to that caption.
TFont* TPvHeaderFooter::LargestFont() const {
  TFont* current = FCaptions[0]->Font();
  if (FCaptions[1]->Font()->Size() > current->Size()) current = FCaptions[1]->Font();
  if (FCaptions[2]->Font()->Size() > current->Size()) current = FCaptions[2]->Font();
  return current;
}

// Measures one line of the largest caption font on a scratch metafile, so no screen or printer
// canvas is needed. The result is worked out afresh on each call, which picks up font changes, and
// is stored in one reused object.
TPvValue* TPvHeaderFooter::BandHeight() {
  TMetafile mf;
  int h = 0;
  {
    TMetafileCanvas canvas(&mf, nullptr);
    canvas.Font()->SetPixelsPerInch(MetafileDpi);
    canvas.Font()->Assign(LargestFont());
    // A space has the full line height, so the band is as tall when its captions are empty.
    h = canvas.TextHeight(" ");
  }
  FBandHeight->SetAsPixels(MetafileDpi, h);
  return FBandHeight.get();
}

void TPvHeaderFooter::Assign(const TPersistent* Source) {
  auto* src = dynamic_cast<const TPvHeaderFooter*>(Source);
  if (!src) return TPersistent::Assign(Source);
  for (int i = 0; i < 3; ++i) FCaptions[i]->Assign(src->FCaptions[i].get());
  // A page overwrites this with its own size before it draws or prints the band.
  PageSizeInches = src->PageSizeInches;
  FPen->Assign(src->FPen.get());
  FShowLine = src->FShowLine;
  FVisible = src->FVisible;
  Changed();
}

void TPvHeaderFooter::DrawBand(TCanvas* Canvas, int Dpi, int PageNum, HRGN ClipRegion,
                               bool IsHeader) {
  if (!FVisible || !FMargins || !FPreview) return;  // unlinked: nothing to draw against
  const int d = Dpi;
  const auto w = static_cast<int32_t>(Round(d * PageSizeInches.Width));
  const auto h = static_cast<int32_t>(Round(d * PageSizeInches.Height));
  Canvas->Font()->SetPixelsPerInch(d);
  // Horizontal positions in pixels. At 100 dpi, a page 8.5 inches wide with side margins of 1 inch
  // gives w = 850, l = 100, r = 750 and m = 425.
  const int32_t l = FMargins->Left()->AsPixels(d);
  const int32_t r = w - FMargins->Right()->AsPixels(d);
  const int32_t b = BandHeight()->AsPixels(d);
  const int32_t m = (l + r) / 2;
  // y is the edge of the band that faces the page body, and the line is drawn on it. At 100 dpi,
  // with 11 inches of height, margins of 1 inch and a band of 20 pixels, it is 120 for the header
  // and 980 for the footer.
  const int32_t y =
      IsHeader ? FMargins->Top()->AsPixels(d) + b : h - FMargins->Bottom()->AsPixels(d) - b;
  Canvas->Handle()->SelectClipRgn(ClipRegion);
  Canvas->Brush()->SetStyle(bsClear);
  for (int i = 0; i < 3; ++i) {
    // Tokens are expanded before measuring, because centring and right alignment need the width of
    // the final text.
    const std::string text = FPreview->ReplaceCaptionTokens(FCaptions[i]->Caption(), PageNum);
    Canvas->Font()->Assign(FCaptions[i]->Font());
    const int tw = Canvas->TextWidth(text);
    const int th = Canvas->TextHeight(text);
    const int x = i == 0 ? l : i == 1 ? m - tw / 2 : r - tw;
    // Header text stands on y and footer text hangs from it, so captions in smaller fonts still
    // line up along the line.
    Canvas->TextOut(x, IsHeader ? y - th : y, text);
  }
  if (FShowLine) {
    Canvas->Pen()->Assign(FPen.get());
    ApplyScaledPen(FPen.get(), Canvas);
    Canvas->MoveTo(l, y);
    Canvas->LineTo(r, y);
  }
}

void TPvHeaderFooter::PrintBand(TPvPrinter* Printer, int PageNum, bool IsHeader) {
  if (!FVisible || !FMargins || !FPreview) return;
  const int dx = Printer->PixelsPerInchX();
  const int dy = Printer->PixelsPerInchY();
  const auto wp = static_cast<int32_t>(Round(dx * PageSizeInches.Width));
  const auto hp = static_cast<int32_t>(Round(dy * PageSizeInches.Height));
  // Positions are rounded to whole printer dots first and then turned back into inches, which the
  // printer canvas takes. At 300 dpi a width of 8.268 inches is 2480 dots; less a right margin of
  // 300 dots, rin is 2180 / 300, about 7.267. The cast keeps the division from being an integer
  // one.
  const Extended lin = static_cast<Extended>(FMargins->Left()->AsPixels(dx)) / dx;
  const Extended rin = static_cast<Extended>(wp - FMargins->Right()->AsPixels(dx)) / dx;
  const Extended min = (lin + rin) / 2;
  const Extended bin = static_cast<Extended>(BandHeight()->AsPixels(dy)) / dy;
  // The same band edge as in DrawBand, but with the vertical resolution, which may differ from the
  // horizontal one.
  const Extended yin =
      IsHeader ? static_cast<Extended>(FMargins->Top()->AsPixels(dy)) / dy + bin
               : static_cast<Extended>(hp - FMargins->Bottom()->AsPixels(dy)) / dy - bin;
  TPvPrinterCanvas* c = Printer->Canvas();
  c->Brush()->SetStyle(bsClear);
  for (int i = 0; i < 3; ++i) {
    const std::string text = FPreview->ReplaceCaptionTokens(FCaptions[i]->Caption(), PageNum);
    c->Font()->Assign(FCaptions[i]->Font());
    const TPvFloatSize ext = c->TextExtent(text);
    const Extended x = i == 0 ? lin : i == 1 ? min - ext.Width / 2 : rin - ext.Width;
    // x is already the left edge for all three captions, hence the left alignment even for the
    // centred and the right one.
    c->TextOut(taLeftJustify, text, x, IsHeader ? yin - ext.Height : yin);
  }
  if (FShowLine) {
    c->Pen()->Assign(FPen.get());
    c->Polyline({FloatPoint(lin, yin), FloatPoint(rin, yin)});
  }
}

// ---- TPvShadow ------------------------------------------------------------------------------

void TPvShadow::Changed() {
  if (OnChange) OnChange(this);
}

// The setters notify only on a real change, so setting the same value again causes no repaint.
void TPvShadow::SetWidth(int Value) {
  if (Value == FWidth) return;
  FWidth = Value;
  Changed();
}

void TPvShadow::SetColor(TColor Value) {
  if (Value == FColor) return;
  FColor = Value;
  Changed();
}

void TPvShadow::SetVisible(bool Value) {
  if (Value == FVisible) return;
  FVisible = Value;
  Changed();
}

void TPvShadow::Assign(const TPersistent* Source) {
  auto* src = dynamic_cast<const TPvShadow*>(Source);
  if (!src) return TPersistent::Assign(Source);
  FWidth = src->FWidth;
  FColor = src->FColor;
  FVisible = src->FVisible;
  Changed();
}
