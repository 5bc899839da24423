// Rich text: formatted content (paragraphs of runs), its RTF form, and the
// rich-edit control's messages as the engine uses them.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Device.h"
#include "Graphics.h"
#include "SysBase.h"

// ---- Content -------------------------------------------------------------------

enum TParaAlignment { paLeft, paRight, paCenter, paJustify };

struct TRichRun {
  std::string Text;  // UTF-8; U+2028 is a line break inside the paragraph
  std::string Face = "Arial";
  int HalfPoints = 24;       // font size in half points
  TColor Color = clDefault;  // clDefault: the automatic (black) colour
  TFontStyles Style = 0;
  bool SameFormat(const TRichRun& Other) const {
    return Face == Other.Face && HalfPoints == Other.HalfPoints && Color == Other.Color &&
           Style == Other.Style;
  }
  friend bool operator==(const TRichRun&, const TRichRun&) = default;
};

struct TRichParagraph {
  TParaAlignment Alignment = paLeft;
  std::vector<TRichRun> Runs;
  friend bool operator==(const TRichParagraph&, const TRichParagraph&) = default;
};

struct TRichContent {
  std::vector<TRichParagraph> Paragraphs;
  // Paragraphs joined with "\n".
  std::string PlainText() const;
  // Joins neighbouring runs of the same format and drops empty runs.
  void Normalize();
  friend bool operator==(const TRichContent&, const TRichContent&) = default;
};

// Standard RTF (font and colour tables, \fs, \cf, \qc, \b, \i, \ul, \strike,
// \par, \uN) that other programs read.
std::string WriteRtf(const TRichContent& Content);
// Reads what WriteRtf writes and the common parts of other programs' RTF;
// unknown control words and destinations are skipped. Never fails: malformed
// input gives whatever text could be read.
TRichContent ReadRtf(std::string_view Rtf);

// ---- The control's messages -------------------------------------------------------

inline constexpr uint32_t SF_TEXT = 0x0001;
inline constexpr uint32_t SF_RTF = 0x0002;
inline constexpr uint32_t SFF_SELECTION = 0x8000;
inline constexpr int32_t E_FAIL = static_cast<int32_t>(0x80004005);
inline constexpr uint32_t GTL_DEFAULT = 0;

// Called with a buffer and its size; reports the bytes it moved in Done and
// answers 0 to go on.
using TEditStreamCallback = std::function<int32_t(uint8_t* Buffer, int32_t Count, int32_t& Done)>;

struct TCharRange {
  int32_t cpMin = 0;
  int32_t cpMax = -1;  // -1: to the end of the text
};

// A layout request: rc and rcPage in twips; the layout is made for the target
// device's resolution and drawn on the rendering device.
struct TFormatRange {
  TDevice* hdc = nullptr;
  TDevice* hdcTarget = nullptr;
  TRect rc;
  TRect rcPage;
  TCharRange chrg;
};

class TForm;

// A rich-text control as the engine sees it.
class TCustomRichEdit : public TObject {
 public:
  // EM_STREAMOUT: the whole content as RTF (SF_RTF) or plain text (SF_TEXT),
  // handed to Writer in chunks. Returns the number of bytes handed out.
  virtual int32_t StreamOut(uint32_t Format, const TEditStreamCallback& Writer) = 0;
  // EM_STREAMIN: reads through Reader until it reports 0 bytes or answers
  // non-zero; with SFF_SELECTION the content replaces the selection, else all.
  virtual int32_t StreamIn(uint32_t Format, const TEditStreamCallback& Reader) = 0;
  // EM_REPLACESEL: text starting with "{\rtf" is taken as RTF.
  virtual void ReplaceSel(const std::string& Text) = 0;
  // WM_GETTEXTLENGTH and EM_GETTEXTLENGTHEX: characters, one per paragraph end.
  virtual int32_t GetTextLength() = 0;
  virtual int32_t GetTextLengthEx(uint32_t Flags, uint32_t CodePage) = 0;
  // EM_FORMATRANGE: lays out Range->chrg into Range->rc for the target
  // device, draws it when Render is true, and returns the index of the first
  // character that did not fit. At least one line is placed per call so that
  // a line taller than the rectangle cannot stall pagination. A null Range
  // drops the cached layout.
  virtual int32_t FormatRange(bool Render, const TFormatRange* Range) = 0;

  virtual void SetParentForm(TForm* Parent) = 0;
  virtual void SetBounds(int Left, int Top, int Width, int Height) = 0;
  virtual void SetVisible(bool Value) = 0;

  // The formatted content, and replacing it.
  virtual TRichContent Content() = 0;
  virtual void SetContent(const TRichContent& Content) = 0;
};

// A new rich-edit holder of class TRichEdit with no owner and no parent. It
// has no window (cheap to make for every pagination), so parent, bounds and
// visibility mean nothing to it.
std::unique_ptr<TCustomRichEdit> NewRichEdit();
