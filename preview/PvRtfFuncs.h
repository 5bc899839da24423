// Page records of rich text, the hidden holder they index into, moving RTF
// between controls and streams, and drawing one page's range.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "Forms.h"
#include "PvTypes.h"
#include "RichText.h"
#include "Streams.h"

class TPvRtfInformation;

// The character range of the holder that one preview page shows.
class TPvRtfOffset : public TObject {
 public:
  explicit TPvRtfOffset(TPvRtfInformation* AInformation);
  TPvRtfOffset(TPvRtfInformation* AInformation, int32_t APage, int32_t AStartPos, int32_t AEndPos,
               const TRect& ATextRect, Extended ATopMargin, Extended ABottomMargin);

  TPvRtfInformation* Information = nullptr;
  int32_t Page = 0;
  int32_t StartPos = 0;
  int32_t EndPos = 0;  // first character that did not fit; -1: to the end
  TRect TextRect;      // twips
  Extended TopMargin = 0;
  Extended BottomMargin = 0;
};

class TPvRtfInformation : public TCustomRtfInformation {
 public:
  TPvRtfInformation();
  ~TPvRtfInformation() override;

  // Frees every record, last first, then fires OnChange.
  void Clear() override;
  TPvRtfOffset* Offsets(int Index) const;
  // The last record of that page; nullptr when there is none. Records that
  // ascend by page, as pagination adds them, are searched by halves.
  TPvRtfOffset* FindPage(int PageNum) const;
  TPvRtfOffset* AddOffset(const TRect& ATextRect, int32_t APage, int32_t AStartPos, int32_t AEndPos,
                          Extended ATopMargin, Extended ABottomMargin);

  TCustomRichEdit* RichEdit() const { return FRichEdit; }
  // Links a holder that stays someone else's to free (one parented to the
  // main window); with a holder, records its class name. A nil holder keeps
  // the name.
  void SetRichEdit(TCustomRichEdit* Value);
  // Takes a holder that these records free.
  void AdoptRichEdit(std::unique_ptr<TCustomRichEdit> Value);
  bool OwnsRichEdit() const { return FOwnsRichEdit; }
  const std::string& RichEditClassName() const { return FRichEditClassName; }
  TForm* HiddenForm() const { return FHiddenForm.get(); }

  TNotifyEvent OnChange;

 private:
  void DropRichEdit();
  // Whether the records ascend by page, as of the list with FSeenCount
  // records ending in FSeenLast of page FSeenLastPage (a record never
  // changes once made); AddOffset keeps it, and a list changed by the plain
  // list operations is checked again on the next look-up.
  bool Unseen() const;
  mutable bool FAscending = true;
  mutable int FSeenCount = 0;
  mutable const TObject* FSeenLast = nullptr;
  mutable int32_t FSeenLastPage = 0;
  TCustomRichEdit* FRichEdit = nullptr;
  bool FOwnsRichEdit = false;
  std::string FRichEditClassName;
  std::unique_ptr<TForm> FHiddenForm;
};

// The control's whole content as RTF, written at the stream's position.
void SaveRtfToStream(TCustomRichEdit* RichEdit, TStream* Stream);
// RTF from the stream replaces the control's selection.
void LoadRtfFromStream(TCustomRichEdit* RichEdit, TMemoryStream* Stream);
// The same from a string; an empty string does nothing.
void LoadRtfText(TCustomRichEdit* RichEdit, const std::string& RtfText);
// The text rectangle of a page in twips: the page less its margins (all in
// inches), each edge on the nearest dot at Dpi. Measuring a page and drawing
// it both take it from here, so they break the text in the same places and
// the holder's kept layout serves both.
TRect RtfTextRect(const TPvFloatSize& PageSize, const TPvFloatRect& Margins, int Dpi);
// Draws characters StartPos..EndPos (-1: to the end) of the holder into the
// page's text rectangle on the canvas, laid out for the current printer.
void DrawRtfRange(TCanvas* Canvas, TCustomRichEdit* RichEdit, int32_t StartPos, int32_t EndPos,
                  const TPvFloatRect& Margins, const TPvFloatSize& PageSize);
