#include "PvRtfFuncs.h"

#include <algorithm>

#include "Printers.h"

TPvRtfOffset::TPvRtfOffset(TPvRtfInformation* AInformation) : Information(AInformation) {}

TPvRtfOffset::TPvRtfOffset(TPvRtfInformation* AInformation, int32_t APage, int32_t AStartPos,
                           int32_t AEndPos, const TRect& ATextRect, Extended ATopMargin,
                           Extended ABottomMargin)
    : Information(AInformation),
      Page(APage),
      StartPos(AStartPos),
      EndPos(AEndPos),
      TextRect(ATextRect),
      TopMargin(ATopMargin),
      BottomMargin(ABottomMargin) {}

TPvRtfInformation::TPvRtfInformation() : FHiddenForm(std::make_unique<TForm>()) {}

TPvRtfInformation::~TPvRtfInformation() {
  // An owned holder goes first: it is usually a child window of the hidden
  // form, and freeing the form first would free the holder under our
  // pointer. A linked holder is never freed here, and pagination never puts
  // it on the hidden form, which takes its children with it.
  DropRichEdit();
  FHiddenForm.reset();
  Clear();
}

void TPvRtfInformation::DropRichEdit() {
  if (FOwnsRichEdit) delete FRichEdit;
  FRichEdit = nullptr;
  FOwnsRichEdit = false;
}

void TPvRtfInformation::Clear() {
  for (int i = Count() - 1; i >= 0; --i) {
    delete Items(i);
    Delete(i);
  }
  TCustomRtfInformation::Clear();
  FAscending = true;
  FSeenCount = 0;
  FSeenLast = nullptr;
  FSeenLastPage = 0;
  if (OnChange) OnChange(this);
}

TPvRtfOffset* TPvRtfInformation::Offsets(int Index) const {
  return static_cast<TPvRtfOffset*>(Items(Index));
}

bool TPvRtfInformation::Unseen() const {
  const int n = Count();
  return n != FSeenCount ||
         (n > 0 && (FItems.back() != FSeenLast ||
                    static_cast<const TPvRtfOffset*>(FItems.back())->Page != FSeenLastPage));
}

TPvRtfOffset* TPvRtfInformation::FindPage(int PageNum) const {
  auto pageOf = [](const TObject* Item) { return static_cast<const TPvRtfOffset*>(Item)->Page; };
  const int n = Count();
  if (Unseen()) {
    FAscending =
        std::is_sorted(FItems.begin(), FItems.end(),
                       [&](const TObject* A, const TObject* B) { return pageOf(A) < pageOf(B); });
    FSeenCount = n;
    FSeenLast = n > 0 ? FItems.back() : nullptr;
    FSeenLastPage = n > 0 ? pageOf(FSeenLast) : 0;
  }
  if (FAscending) {
    // The last record of the page is the one before the first of a later page.
    const auto after =
        std::upper_bound(FItems.begin(), FItems.end(), PageNum,
                         [&](int Page, const TObject* Item) { return Page < pageOf(Item); });
    if (after == FItems.begin() || pageOf(*(after - 1)) != PageNum) return nullptr;
    return static_cast<TPvRtfOffset*>(*(after - 1));
  }
  TPvRtfOffset* found = nullptr;
  for (int i = 0; i < n; ++i)
    if (Offsets(i)->Page == PageNum) found = Offsets(i);
  return found;
}

TPvRtfOffset* TPvRtfInformation::AddOffset(const TRect& ATextRect, int32_t APage, int32_t AStartPos,
                                           int32_t AEndPos, Extended ATopMargin,
                                           Extended ABottomMargin) {
  auto record = std::make_unique<TPvRtfOffset>(this, APage, AStartPos, AEndPos, ATextRect,
                                               ATopMargin, ABottomMargin);
  const int before = Count();
  const bool seen = !Unseen();
  Add(record.get());
  if (seen) {
    if (before > 0 && FSeenLastPage > APage) FAscending = false;
    FSeenCount = before + 1;
    FSeenLast = record.get();
    FSeenLastPage = APage;
  }
  TPvRtfOffset* added = record.release();
  if (OnChange) OnChange(this);
  return added;
}

void TPvRtfInformation::SetRichEdit(TCustomRichEdit* Value) {
  if (Value != FRichEdit) DropRichEdit();
  FRichEdit = Value;
  FOwnsRichEdit = false;
  if (Value) FRichEditClassName = Value->ClassName();
}

void TPvRtfInformation::AdoptRichEdit(std::unique_ptr<TCustomRichEdit> Value) {
  if (Value.get() != FRichEdit) DropRichEdit();
  FRichEdit = Value.release();
  FOwnsRichEdit = FRichEdit != nullptr;
  if (FRichEdit) FRichEditClassName = FRichEdit->ClassName();
}

void SaveRtfToStream(TCustomRichEdit* RichEdit, TStream* Stream) {
  RichEdit->StreamOut(SF_RTF, [Stream](uint8_t* Buffer, int32_t Count, int32_t& Done) {
    Done = Count > 0 ? static_cast<int32_t>(Stream->Write(Buffer, Count)) : 0;
    return 0;
  });
}

void LoadRtfFromStream(TCustomRichEdit* RichEdit, TMemoryStream* Stream) {
  RichEdit->StreamIn(
      SF_RTF | SFF_SELECTION, [Stream](uint8_t* Buffer, int32_t Count, int32_t& Done) -> int32_t {
        const int64_t meant =
            std::max<int64_t>(0, std::min<int64_t>(Count, Stream->Size() - Stream->Position()));
        Done = static_cast<int32_t>(Stream->Read(Buffer, meant));
        return Done == meant ? 0 : E_FAIL;
      });
}

void LoadRtfText(TCustomRichEdit* RichEdit, const std::string& RtfText) {
  if (RtfText.empty()) return;
  TMemoryStream stream;
  stream.WriteBuffer(RtfText.data(), static_cast<int64_t>(RtfText.size()));
  stream.SetPosition(0);
  LoadRtfFromStream(RichEdit, &stream);
}

TRect RtfTextRect(const TPvFloatSize& PageSize, const TPvFloatRect& Margins, int Dpi) {
  auto dots = [Dpi](Extended Inches) { return static_cast<int32_t>(Round(Inches * Dpi)); };
  const Extended f = static_cast<Extended>(1440) / Dpi;
  auto twips = [f](int32_t Dots) { return static_cast<int32_t>(Round(Dots * f)); };
  return TRect{twips(dots(Margins.Left)), twips(dots(Margins.Top)),
               twips(dots(PageSize.Width) - dots(Margins.Right)),
               twips(dots(PageSize.Height) - dots(Margins.Bottom))};
}

void DrawRtfRange(TCanvas* Canvas, TCustomRichEdit* RichEdit, int32_t StartPos, int32_t EndPos,
                  const TPvFloatRect& Margins, const TPvFloatSize& PageSize) {
  TDevice* printer = Printer()->Handle();
  const TRect text = RtfTextRect(PageSize, Margins, printer->GetDeviceCaps(LOGPIXELSX));

  TFormatRange request;
  request.hdc = Canvas->Handle();
  request.hdcTarget = printer;
  request.rc = text;
  request.rcPage = text;
  request.chrg = {StartPos, EndPos};
  RichEdit->FormatRange(false, &request);
  try {
    RichEdit->FormatRange(true, &request);
  } catch (...) {
    RichEdit->FormatRange(false, &request);
    throw;
  }
  RichEdit->FormatRange(false, &request);
}
