#include "RichEdit.h"

#include <QKeyEvent>
#include <QMimeData>
#include <QSignalBlocker>
#include <QTextDocument>
#include <QTextOption>

#include "Application.h"
#include "Forms.h"
#include "PainterDevice.h"
#include "QtBridge.h"
#include "QtForms.h"

#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextLayout>

#include <algorithm>
#include <climits>
#include <cmath>
#include <optional>
#include <unordered_map>
#include <vector>

// The content laid out for one target resolution and line width. Paragraphs
// keep their text and formats; lines keep only where they start and their
// vertical extent in 1/64 target pixels (64-bit, so no document is too tall).
// Shaped glyphs of a long text live only while a paragraph is measured or a
// page is drawn (keeping them all would take about as much memory again as
// the printed pages' text needs while printing). A short text (a pattern)
// keeps its paragraphs' layouts with their glyphs, so drawing its page
// right after measuring it shapes and breaks nothing again.
struct TRichTextBody::TLayout {
  int DpiX = 0, DpiY = 0, WidthPx = 0;
  QImage Resolution{1, 1, QImage::Format_RGB32};  // gives fonts the target's resolution
  struct TPara {
    QString Text;
    QList<QTextLayout::FormatRange> Formats;  // in order, relative to Text
    QFont Font;                               // for a line without characters
    Qt::Alignment Align = Qt::AlignLeft;
    int Start = 0;                        // position of its first character in the whole text
    size_t FirstLine = 0;                 // its first line in Lines
    std::unique_ptr<QTextLayout> Shaped;  // its lines as measured, when kept
  };
  std::vector<TPara> Paras;
  struct TLine {
    int64_t Top;     // 1/64 pixel
    int32_t Start;   // first character in the whole text
    int32_t Height;  // 1/64 pixel
  };
  std::vector<TLine> Lines;
  int Length = 0;
};

namespace {

int GetTextLengthOf(const QTextDocument* Doc) {
  return Doc->characterCount() - 1;
}

Qt::Alignment ToQtAlignment(TParaAlignment A) {
  switch (A) {
    case paCenter:
      return Qt::AlignHCenter;
    case paRight:
      return Qt::AlignRight;
    case paJustify:
      return Qt::AlignJustify;
    default:
      return Qt::AlignLeft;
  }
}

TParaAlignment FromQtAlignment(Qt::Alignment A) {
  if (A & Qt::AlignHCenter) return paCenter;
  if (A & Qt::AlignRight) return paRight;
  if (A & Qt::AlignJustify) return paJustify;
  return paLeft;
}

// Sizes go in as the points they are; a layout for a printer turns them into
// pixels at its resolution (see LayoutFor).
QTextCharFormat CharFormatOf(const TRichRun& r) {
  QTextCharFormat cf;
  cf.setFontFamilies({ToQString(r.Face)});
  cf.setFontPointSize(r.HalfPoints / 2.0);
  cf.setFontWeight((r.Style & fsBold) ? QFont::Bold : QFont::Normal);
  cf.setFontItalic(r.Style & fsItalic);
  cf.setFontUnderline(r.Style & fsUnderline);
  cf.setFontStrikeOut(r.Style & fsStrikeOut);
  if (r.Color != clDefault) cf.setForeground(ToQColor(ColorToRGB(r.Color)));
  return cf;
}

void InsertRuns(QTextCursor& Cursor, const TRichContent& Content) {
  bool first = true;
  for (const auto& p : Content.Paragraphs) {
    if (!first) Cursor.insertBlock();
    first = false;
    QTextBlockFormat bf = Cursor.blockFormat();
    bf.setAlignment(ToQtAlignment(p.Alignment));
    Cursor.setBlockFormat(bf);
    for (const auto& r : p.Runs) Cursor.insertText(ToQString(r.Text), CharFormatOf(r));
  }
}

// Lines are broken greedily from a line's first character, so a paragraph
// can be laid out a piece at a time: a piece starting at a line start breaks
// the same as the whole paragraph would, except for its last line, which may
// have been cut by the piece's end. Pieces keep long paragraphs' shaped text
// small and their coordinates far below any fixed-point limit.
constexpr int PieceChars = 16384;
// Up to this many characters keep their shaped lines with the layout.
constexpr int ShapedChars = 4096;

template <class TPara>
void SetUpPiece(QTextLayout& Tl, const TPara& Para, int From, int To) {
  Tl.setText(Para.Text.mid(From, To - From));
  QList<QTextLayout::FormatRange> formats;
  auto it =
      std::upper_bound(Para.Formats.begin(), Para.Formats.end(), From,
                       [](int pos, const QTextLayout::FormatRange& f) { return pos < f.start; });
  if (it != Para.Formats.begin()) --it;
  for (; it != Para.Formats.end() && it->start < To; ++it) {
    const int a = std::max(it->start, From), b = std::min(it->start + it->length, To);
    if (a < b) formats.push_back({a - From, b - a, it->format});
  }
  Tl.setFormats(formats);
  QTextOption opt(Para.Align);
  opt.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  Tl.setTextOption(opt);
}

// Qt looks for the end of a line's last word up to the end of the text it
// lays out, so in a stretch with no place to break a line (one very long
// word) every line would look through the rest of its piece. Such stretches
// are laid out in small pieces; elsewhere pieces stay large.
constexpr int UnbrokenChars = 1024;
constexpr int SmallPieceChars = 256;

// A paragraph's line-break opportunities, with the last one found kept: the
// first opportunity after After. Searching again from inside a long
// stretch would scan the whole stretch each time.
struct TLineBreaks {
  explicit TLineBreaks(const QString& Text)
      : Finder(QTextBoundaryFinder::Line, Text), Length(static_cast<int>(Text.size())) {}
  // The first opportunity after From (the text's length when there is none).
  int After(int From) {
    if (!(KnownFrom <= From && From < Known)) {
      Finder.setPosition(From);
      const int next = Finder.toNextBoundary();
      KnownFrom = From;
      Known = next < 0 ? Length : next;
    }
    return Known;
  }
  QTextBoundaryFinder Finder;
  int Length;
  int KnownFrom = -1, Known = -1;
};

// How long the piece from From should be: PieceChars, or less where a
// stretch without a line-break opportunity longer than UnbrokenChars starts
// in it.
int PieceCharsFrom(TLineBreaks& Breaks, int From) {
  const int limit = std::min(Breaks.Length, From + PieceChars);
  int prev = From;
  for (;;) {
    const int next = Breaks.After(prev);
    if (next - prev > UnbrokenChars) return prev - From + SmallPieceChars;
    if (next >= limit) return PieceChars;
    prev = next;
  }
}

// A piece may not end between the halves of a surrogate pair.
int PieceEnd(const QString& Text, int From, int Chars) {
  int end = Chars >= Text.size() - From ? static_cast<int>(Text.size()) : From + Chars;
  if (end < Text.size() && end > From && Text.at(end - 1).isHighSurrogate()) ++end;
  return end;
}

int64_t Fixed64(qreal Px) {
  return std::llround(Px * 64);
}

}  // namespace

TRichEdit::TRichEdit(QWidget* Parent) : QTextEdit(Parent) {
  FFont.OnChange = [this](TObject*) { ApplyFont(); };
  connect(this, &QTextEdit::textChanged, this, [this] {
    if (OnChange) Application::Guard([this] { OnChange(this); });
  });
  setTabChangesFocus(!FWantTabs);
  ApplyFont();
}

TRichEdit::~TRichEdit() = default;

void TRichEdit::ApplyFont() {
  FBody.DropLayout();
  // The whole text takes the control's font: the document's default font and
  // the palette's text colour, so no character carries a format of its own.
  QFont f = ToQFont(FFont.LogFont());
  document()->setDefaultFont(f);
  setFont(f);
  QPalette pal = palette();
  pal.setColor(QPalette::Text, ToQColor(ColorToRGB(FFont.Color())));
  setPalette(pal);
}

void TRichEdit::SetAlignment(TAlignment Value) {
  FAlignment = Value;
  ApplyAlignment();
}

void TRichEdit::ApplyAlignment() {
  FBody.DropLayout();  // the default option is not the document's content
  QTextOption opt = document()->defaultTextOption();
  opt.setAlignment(FAlignment == taCenter         ? Qt::AlignHCenter
                   : FAlignment == taRightJustify ? Qt::AlignRight
                                                  : Qt::AlignLeft);
  document()->setDefaultTextOption(opt);
  // Paragraphs that already exist follow too; a change of format is not a
  // change of the text.
  const QSignalBlocker quiet(this);
  QTextCursor c(document());
  c.select(QTextCursor::Document);
  QTextBlockFormat bf;
  bf.setAlignment(opt.alignment());
  c.mergeBlockFormat(bf);
}

void TRichEdit::SetPlainText(bool Value) {
  FPlainText = Value;
  setAcceptRichText(!Value);
}

void TRichEdit::SetWantTabs(bool Value) {
  FWantTabs = Value;
  setTabChangesFocus(!Value);
}

int TRichEdit::Room() const {
  if (FMaxLength <= 0) return INT_MAX;
  const QTextCursor c = textCursor();
  const int kept = GetTextLengthOf(document()) - (c.selectionEnd() - c.selectionStart());
  return std::max(0, FMaxLength - kept);
}

void TRichEdit::SetWordWrap(bool Value) {
  FWordWrap = Value;
  setLineWrapMode(Value ? QTextEdit::WidgetWidth : QTextEdit::NoWrap);
}

std::string TRichEdit::Text() const {
  return FromQString(toPlainText());
}

void TRichEdit::SetText(const std::string& Value) {
  setPlainText(ToQString(Value));
}

int TRichEdit::TextLength() const {
  return toPlainText().size();
}

void TRichEdit::Clear() {
  clear();
}

void TRichEdit::PasteFromClipboard() {
  paste();
}

void TRichEdit::SetFocus() {
  setFocus(Qt::OtherFocusReason);
}

namespace {

// A line or paragraph break of any kind (CR LF is one).
bool IsBreak(char32_t C) {
  return C == '\n' || C == '\r' || C == 0x85 || C == QChar::LineSeparator ||
         C == QChar::ParagraphSeparator;
}

}  // namespace

QString TRichEdit::Admitted(const QString& Text) const {
  QString out;
  out.reserve(Text.size());
  for (qsizetype i = 0; i < Text.size(); ++i) {
    const QChar c = Text.at(i);
    if (!FWantReturns && IsBreak(c.unicode())) {
      // A one-line editor keeps the text on its line.
      if (!(c == '\r' && i + 1 < Text.size() && Text.at(i + 1) == '\n')) out += ' ';
    } else if (c == '\t') {
      out += FWantTabs ? c : QChar(' ');
    } else if (c.category() != QChar::Other_Control || (FWantReturns && IsBreak(c.unicode()))) {
      out += c;
    }
    // Other control characters (NUL, vertical tab...) have no glyph: they
    // would show as boxes in the editor and vanish on paper.
  }
  return out;
}

void TRichEdit::keyPressEvent(QKeyEvent* Event) {
  if (!FWantReturns && (Event->key() == Qt::Key_Return || Event->key() == Qt::Key_Enter)) {
    Event->ignore();  // left to the window (e.g. a default button)
    return;
  }
  if (!FWantTabs && (Event->key() == Qt::Key_Tab || Event->key() == Qt::Key_Backtab)) {
    // Ctrl+Tab too: the editor is left like any other control.
    const bool back = Event->key() == Qt::Key_Backtab || (Event->modifiers() & Qt::ShiftModifier);
    focusNextPrevChild(!back);
    Event->accept();
    return;
  }
  const QString typed = Event->text();
  const bool printable = !typed.isEmpty() && typed.at(0).isPrint() &&
                         !(Event->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
  if (printable) {
    // A typed line or paragraph separator counts as printable to Qt and
    // would break the line: what is typed goes in as a paste would.
    const QString admitted = Admitted(typed);
    if (admitted.size() > Room()) {
      Event->accept();
      if (OnMaxText) Application::Guard([this] { OnMaxText(this); });
      return;
    }
    if (admitted != typed) {
      Event->accept();
      if (!admitted.isEmpty()) textCursor().insertText(admitted);
      return;
    }
  }
  QTextEdit::keyPressEvent(Event);
}

void TRichEdit::inputMethodEvent(QInputMethodEvent* Event) {
  const QString admitted = Admitted(Event->commitString());
  if (admitted == Event->commitString()) {
    QTextEdit::inputMethodEvent(Event);
    return;
  }
  QInputMethodEvent kept(Event->preeditString(), Event->attributes());
  kept.setCommitString(admitted, Event->replacementStart(), Event->replacementLength());
  QTextEdit::inputMethodEvent(&kept);
  Event->accept();
}

void TRichEdit::insertFromMimeData(const QMimeData* Source) {
  if ((!FWantReturns || FPlainText || FMaxLength > 0) && Source->hasText()) {
    QString text = Admitted(Source->text());
    const int room = Room();
    const bool cut = text.size() > room;
    if (cut) {
      text.truncate(room);
      // Never leave half of a surrogate pair behind.
      if (!text.isEmpty() && text.back().isHighSurrogate()) text.chop(1);
    }
    if (FPlainText || !FWantReturns || cut) {
      textCursor().insertText(text);
    } else {
      QMimeData flat;
      flat.setText(text);
      QTextEdit::insertFromMimeData(&flat);
    }
    if (cut && OnMaxText) Application::Guard([this] { OnMaxText(this); });
    return;
  }
  QTextEdit::insertFromMimeData(Source);
}

// ---- Content and streams --------------------------------------------------------

TRichContent TRichEdit::Content() {
  return FBody.Content();
}

void TRichEdit::InsertContent(const TRichContent& Content) {
  QTextCursor c = textCursor();
  FBody.Insert(c, Content);
  setTextCursor(c);
}

void TRichEdit::SetContent(const TRichContent& Content) {
  clear();
  InsertContent(Content);
}

int32_t TRichEdit::StreamOut(uint32_t Format, const TEditStreamCallback& Writer) {
  return FBody.StreamOut(Format, Writer);
}

int32_t TRichEdit::StreamIn(uint32_t Format, const TEditStreamCallback& Reader) {
  QTextCursor c = textCursor();
  const int32_t read = FBody.StreamIn(c, Format, Reader);
  setTextCursor(c);
  return read;
}

void TRichEdit::ReplaceSel(const std::string& Text) {
  QTextCursor c = textCursor();
  FBody.ReplaceSel(c, Text);
  setTextCursor(c);
}

int32_t TRichEdit::GetTextLength() {
  return FBody.TextLength();
}

int32_t TRichEdit::GetTextLengthEx(uint32_t, uint32_t) {
  return GetTextLength();
}

void TRichEdit::SetParentForm(TForm* Parent) {
  const bool visible = isVisibleTo(parentWidget());
  setParent(Parent ? FormWidget(*Parent) : nullptr);
  setVisible(visible && Parent);
}

void TRichEdit::SetBounds(int Left, int Top, int Width, int Height) {
  setGeometry(Left, Top, Width, Height);
}

void TRichEdit::SetVisible(bool Value) {
  setVisible(Value);
}

// ---- The shared body ----------------------------------------------------------------

TRichTextBody::TRichTextBody(QTextDocument* Doc, const TFont* Font) : FDoc(Doc), FFont(Font) {
  // Any change of the content or its formats drops the kept layout.
  FChanged = QObject::connect(Doc, &QTextDocument::contentsChanged, Doc, [this] { DropLayout(); });
}

TRichTextBody::~TRichTextBody() {
  QObject::disconnect(FChanged);
}

void TRichTextBody::DropLayout() {
  FLayout.reset();
}

TRichContent TRichTextBody::Content() const {
  TRichContent content;
  // The point size as chosen: turning the pixel height back into half
  // points would round (200 pt is 266.67 pixels at 96 per inch).
  const int halfPoints = 2 * FFont->Size();
  const Qt::Alignment defaultAlign = FDoc->defaultTextOption().alignment();
  for (QTextBlock b = FDoc->begin(); b.isValid(); b = b.next()) {
    TRichParagraph para;
    const QTextBlockFormat bf = b.blockFormat();
    para.Alignment = FromQtAlignment(bf.hasProperty(QTextFormat::BlockAlignment) ? bf.alignment()
                                                                                 : defaultAlign);
    for (auto it = b.begin(); !it.atEnd(); ++it) {
      const QTextFragment frag = it.fragment();
      if (!frag.isValid()) continue;
      const QTextCharFormat cf = frag.charFormat();
      TRichRun run;
      run.Text = FromQString(QString(frag.text()).replace(QChar::LineSeparator, QChar(0x2028)));
      run.Face =
          cf.hasProperty(QTextFormat::FontFamilies) && !cf.fontFamilies().toStringList().isEmpty()
              ? FromQString(cf.fontFamilies().toStringList().first())
              : FFont->Name();
      if (cf.hasProperty(QTextFormat::FontPointSize))
        run.HalfPoints = static_cast<int>(Round(cf.fontPointSize() * 2));
      else if (cf.hasProperty(QTextFormat::FontPixelSize))
        run.HalfPoints = MulDiv(cf.intProperty(QTextFormat::FontPixelSize), 144, 96);
      else
        run.HalfPoints = halfPoints;
      run.Color = cf.hasProperty(QTextFormat::ForegroundBrush) ? FromQColor(cf.foreground().color())
                                                               : ColorToRGB(FFont->Color());
      TFontStyles style = FFont->Style();
      auto setStyle = [&style](TFontStyles bit, bool on) {
        style = on ? style | bit : style & ~bit;
      };
      if (cf.hasProperty(QTextFormat::FontWeight))
        setStyle(fsBold, cf.fontWeight() >= QFont::DemiBold);
      if (cf.hasProperty(QTextFormat::FontItalic)) setStyle(fsItalic, cf.fontItalic());
      if (cf.hasProperty(QTextFormat::TextUnderlineStyle) ||
          cf.hasProperty(QTextFormat::FontUnderline))
        setStyle(fsUnderline, cf.fontUnderline());
      if (cf.hasProperty(QTextFormat::FontStrikeOut)) setStyle(fsStrikeOut, cf.fontStrikeOut());
      run.Style = style;
      para.Runs.push_back(std::move(run));
    }
    content.Paragraphs.push_back(std::move(para));
  }
  content.Normalize();
  return content;
}

void TRichTextBody::Insert(QTextCursor& At, const TRichContent& Content) {
  At.beginEditBlock();
  At.removeSelectedText();
  InsertRuns(At, Content);
  At.endEditBlock();
}

int32_t TRichTextBody::StreamIn(QTextCursor& At, uint32_t Format,
                                const TEditStreamCallback& Reader) {
  const std::string bytes = ReadAll(Reader);
  if (!(Format & SFF_SELECTION)) At.select(QTextCursor::Document);
  if (Format & SF_RTF)
    Insert(At, ReadRtf(bytes));
  else
    At.insertText(QString::fromUtf8(bytes));
  return static_cast<int32_t>(bytes.size());
}

void TRichTextBody::ReplaceSel(QTextCursor& At, const std::string& Text) {
  if (Text.rfind("{\\rtf", 0) == 0)
    Insert(At, ReadRtf(Text));
  else
    At.insertText(ToQString(Text));
}

int32_t TRichTextBody::StreamOut(uint32_t Format, const TEditStreamCallback& Writer) const {
  std::string bytes = (Format & SF_RTF) ? WriteRtf(Content()) : Content().PlainText();
  constexpr size_t chunk = 4096;
  int32_t total = 0;
  for (size_t pos = 0; pos < bytes.size();) {
    const auto n = static_cast<int32_t>(std::min(chunk, bytes.size() - pos));
    int32_t done = 0;
    const int32_t answer = Writer(reinterpret_cast<uint8_t*>(bytes.data() + pos), n, done);
    if (answer != 0 || done <= 0) break;
    total += done;
    pos += static_cast<size_t>(done);
  }
  return total;
}

std::string TRichTextBody::ReadAll(const TEditStreamCallback& Reader) {
  std::string bytes;
  uint8_t buffer[4096];
  for (;;) {
    int32_t done = 0;
    const int32_t answer = Reader(buffer, sizeof buffer, done);
    if (done > 0)
      bytes.append(reinterpret_cast<char*>(buffer),
                   static_cast<size_t>(std::min<int32_t>(done, sizeof buffer)));
    if (answer != 0 || done <= 0) break;
  }
  return bytes;
}

int32_t TRichTextBody::TextLength() const {
  return GetTextLengthOf(FDoc);
}

// ---- Layout -----------------------------------------------------------------------

TRichTextBody::TLayout& TRichTextBody::LayoutFor(TDevice* Target, int WidthPx) {
  const int dpiX = Target->GetDeviceCaps(LOGPIXELSX);
  const int dpiY = Target->GetDeviceCaps(LOGPIXELSY);
  if (FLayout && FLayout->DpiX == dpiX && FLayout->DpiY == dpiY && FLayout->WidthPx == WidthPx)
    return *FLayout;
  FLayout.reset();  // the old one goes before the new one is built
  auto layout = std::make_unique<TLayout>();
  TLayout& L = *layout;
  L.DpiX = dpiX;
  L.DpiY = dpiY;
  L.WidthPx = WidthPx;
  // Points become pixels at the target's resolution without rounding: a paint
  // device of that resolution (dots per metre chosen so it reads back as the
  // same integer), and unhinted, so drawing at another scale keeps them.
  L.Resolution.setDotsPerMeterX(static_cast<int>(std::lround(dpiX / 0.0254)));
  L.Resolution.setDotsPerMeterY(static_cast<int>(std::lround(dpiY / 0.0254)));

  // Each paragraph's text and formats taken from the editor's document in
  // one pass. Characters without a format of their own take the control's
  // font and colour, at the size it was chosen in points.
  QFont base = ToQFont(FFont->LogFont());
  base.setPointSizeF(FFont->Size());
  base.setHintingPreference(QFont::PreferNoHinting);
  base = QFont(base, &L.Resolution);
  const QBrush textColor(ToQColor(ColorToRGB(FFont->Color())));
  // Each of the document's formats turned once into its printer form.
  std::unordered_map<int, QTextCharFormat> printed;
  QTextDocument* doc = FDoc;
  const QList<QTextFormat> allFormats = doc->allFormats();
  auto printedOf = [&](int index) -> const QTextCharFormat& {
    auto it = printed.find(index);
    if (it != printed.end()) return it->second;
    QTextCharFormat cf = index >= 0 && index < allFormats.size() ? allFormats[index].toCharFormat()
                                                                 : QTextCharFormat();
    if (!cf.hasProperty(QTextFormat::FontPointSize) && cf.hasProperty(QTextFormat::FontPixelSize)) {
      cf.setFontPointSize(cf.intProperty(QTextFormat::FontPixelSize) * 72.0 / 96);
      cf.clearProperty(QTextFormat::FontPixelSize);
    }
    cf.setFontHintingPreference(QFont::PreferNoHinting);
    if (!cf.hasProperty(QTextFormat::ForegroundBrush)) cf.setForeground(textColor);
    return printed.emplace(index, cf).first->second;
  };
  const Qt::Alignment defaultAlign = doc->defaultTextOption().alignment();
  int pos = 0;
  L.Paras.reserve(static_cast<size_t>(doc->blockCount()));
  for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
    TLayout::TPara para;
    const QTextBlockFormat bf = b.blockFormat();
    para.Align = ToQtAlignment(FromQtAlignment(
        bf.hasProperty(QTextFormat::BlockAlignment) ? bf.alignment() : defaultAlign));
    para.Start = pos;
    para.Text = b.text();
    int at = 0;  // a block's fragments follow each other
    for (auto it = b.begin(); !it.atEnd(); ++it) {
      const QTextFragment frag = it.fragment();
      if (!frag.isValid() || frag.length() <= 0) continue;
      para.Formats.push_back({at, frag.length(), printedOf(frag.charFormatIndex())});
      at += frag.length();
    }
    // A paragraph without characters is as tall as its mark's format makes it.
    para.Font = para.Text.isEmpty()
                    ? QFont(printedOf(b.charFormatIndex()).font().resolve(base), &L.Resolution)
                    : base;
    pos += static_cast<int>(para.Text.size()) + 1;
    L.Paras.push_back(std::move(para));
  }
  L.Length = std::max(0, pos - 1);

  // Lines, paragraph by paragraph and piece by piece.
  const qreal width = std::max(1, WidthPx);
  int64_t top = 0;
  std::vector<std::pair<int, int32_t>> got;  // a piece's line starts and heights
  const bool keepShaped = L.Length <= ShapedChars;
  for (auto& para : L.Paras) {
    const int len = static_cast<int>(para.Text.size());
    para.FirstLine = L.Lines.size();
    // Only a paragraph longer than an unbroken stretch can hold one.
    std::optional<TLineBreaks> breaks;
    if (len > UnbrokenChars) breaks.emplace(para.Text);
    auto fresh = [&](int From) { return breaks ? PieceCharsFrom(*breaks, From) : PieceChars; };
    int from = 0, chars = fresh(0);
    do {
      const int to = PieceEnd(para.Text, from, chars);
      auto shaped = std::make_unique<QTextLayout>(QString(), para.Font, &L.Resolution);
      QTextLayout& tl = *shaped;
      SetUpPiece(tl, para, from, to);
      const bool keep = keepShaped && from == 0 && to == len;
      tl.setCacheEnabled(keep);  // else the glyphs go at endLayout
      got.clear();
      tl.beginLayout();
      for (QTextLine line = tl.createLine(); line.isValid(); line = tl.createLine()) {
        line.setLeadingIncluded(true);  // as a text document spaces its lines
        line.setLineWidth(width);
        got.emplace_back(line.textStart(), static_cast<int32_t>(Fixed64(line.height())));
      }
      tl.endLayout();
      if (keep) para.Shaped = std::move(shaped);
      if (to < len) {
        if (got.size() < 2) {  // one line longer than the piece: a bigger piece
          chars *= 2;
          continue;
        }
        got.pop_back();
      }
      for (const auto& [start, height] : got) {
        L.Lines.push_back({top, para.Start + from + start, height});
        top += height;
      }
      from = to < len ? from + tl.lineAt(static_cast<int>(got.size())).textStart() : len;
      if (from < len) chars = fresh(from);
    } while (from < len);
  }
  FLayout = std::move(layout);
  return *FLayout;
}

int32_t TRichTextBody::FormatRange(bool Render, const TFormatRange* Range) {
  // A request without a range releases the layout, and what a long text's
  // pages shaped has gone already. The line records (and a short text's
  // shaped lines) stay: they follow from the text and the kept target
  // alone, and the pages drawn next from the same text take them up again;
  // any change of the text drops them.
  if (!Range) return 0;
  TDevice* target = Range->hdcTarget ? Range->hdcTarget : Range->hdc;
  if (!target) return 0;
  const TRect& rc = Range->rc;
  auto toPx = [](int twips, int dpi) {
    return static_cast<int>(Round(static_cast<Extended>(twips) * dpi / 1440));
  };
  TLayout& layout = LayoutFor(target, toPx(rc.Width(), target->GetDeviceCaps(LOGPIXELSX)));
  const int length = layout.Length;
  int cpMax = Range->chrg.cpMax;
  if (cpMax < 0 || cpMax > length) cpMax = length;
  const int cpMin = std::clamp(Range->chrg.cpMin, 0, length);
  const auto& lines = layout.Lines;
  if (lines.empty()) return cpMax;

  // The line holding cpMin, then as many whole lines as the rectangle's
  // height takes, and always at least one.
  const size_t first = static_cast<size_t>(
      std::upper_bound(lines.begin(), lines.end(), cpMin,
                       [](int cp, const TLayout::TLine& l) { return cp < l.Start; }) -
      lines.begin() - 1);
  const int64_t height = static_cast<int64_t>(toPx(rc.Height(), layout.DpiY)) * 64;
  const int64_t top0 = lines[first].Top;
  size_t end = first;
  while (end < lines.size() && (end == first || lines[end].Start < cpMax)) {
    if (end > first && lines[end].Top + lines[end].Height - top0 > height) break;
    ++end;
  }
  const int result = end < lines.size() ? std::min(lines[end].Start, cpMax) : cpMax;
  if (!Render || !Range->hdc) return result;

  TDevice* render = Range->hdc;
  const int rdx = render->GetDeviceCaps(LOGPIXELSX), rdy = render->GetDeviceCaps(LOGPIXELSY);
  const QPointF origin(static_cast<qreal>(rc.Left) * rdx / 1440,
                       static_cast<qreal>(rc.Top) * rdy / 1440);
  const qreal sx = static_cast<qreal>(rdx) / layout.DpiX,
              sy = static_cast<qreal>(rdy) / layout.DpiY;
  auto* pd = dynamic_cast<TPainterDevice*>(render);
  QPainter* p = pd ? pd->Painter() : nullptr;
  if (p) {
    p->save();
    p->translate(origin);
    p->scale(sx, sy);
    p->setPen(Qt::black);
  }
  // Draws line k, whose characters are at Base onwards in the text of its
  // layout, as far as it lies inside cpMin..cpMax.
  auto drawLine = [&](const QTextLine& line, size_t k, int Base, const QString& Text) {
    const auto& l = lines[k];
    const qreal y = static_cast<qreal>(l.Top - top0) / 64;
    const int lineFrom = line.textStart(), lineTo = line.textStart() + line.textLength();
    const int a = std::max(lineFrom, cpMin - Base);
    const int b = std::min(lineTo, cpMax - Base);
    if (a >= b) return;
    if (p) {
      if (a == lineFrom && b == lineTo) {
        line.draw(p, QPointF(0, y));
      } else {
        // A range that starts or ends inside the line shows only its own
        // characters: the line clipped to their extent.
        const qreal x1 = line.cursorToX(a), x2 = line.cursorToX(b);
        p->save();
        p->setClipRect(
            QRectF(std::min(x1, x2), y, std::abs(x2 - x1), static_cast<qreal>(l.Height) / 64),
            Qt::IntersectClip);
        line.draw(p, QPointF(0, y));
        p->restore();
      }
    } else {
      // A device without a painter gets each line's characters as a text
      // call at their place, in its own pixels.
      const QString text = Text.mid(a, b - a);
      render->TextOut(static_cast<int>(Round(origin.x() + line.cursorToX(a) * sx)),
                      static_cast<int>(Round(origin.y() + y * sy)), FromQString(text));
    }
  };
  const qreal width = std::max(1, layout.WidthPx);
  for (size_t i = first; i < end;) {
    const auto pit =
        std::upper_bound(layout.Paras.begin(), layout.Paras.end(), lines[i].Start,
                         [](int cp, const TLayout::TPara& pp) { return cp < pp.Start; }) -
        1;
    const TLayout::TPara& para = *pit;
    const int paraEnd = para.Start + static_cast<int>(para.Text.size());
    size_t last = i;  // the paragraph's last line on this page
    while (last + 1 < end && lines[last + 1].Start <= paraEnd) ++last;
    if (para.Shaped) {
      // Kept from measuring: the very lines that were measured.
      const QTextLayout& tl = *para.Shaped;
      for (size_t k = i; k <= last; ++k) {
        const QTextLine line = tl.lineAt(static_cast<int>(k - para.FirstLine));
        if (!line.isValid()) break;
        drawLine(line, k, para.Start, para.Text);
      }
      i = last + 1;
      continue;
    }
    // The page's lines laid out again, from the first line's start with one
    // line more than is drawn, so they break exactly as they were measured;
    // their glyphs go when the paragraph is drawn.
    const int from = lines[i].Start - para.Start;
    int to = static_cast<int>(para.Text.size());
    if (last + 2 < lines.size() && lines[last + 2].Start <= paraEnd)
      to = lines[last + 2].Start - para.Start;
    QTextLayout tl(QString(), para.Font, &layout.Resolution);
    SetUpPiece(tl, para, from, to);
    tl.beginLayout();
    for (size_t k = i; k <= last; ++k) {
      QTextLine line = tl.createLine();
      if (!line.isValid()) break;
      line.setLeadingIncluded(true);
      line.setLineWidth(width);
      line.setPosition(QPointF(0, 0));
      drawLine(line, k, para.Start + from, tl.text());
    }
    tl.endLayout();
    i = last + 1;
  }
  if (p) p->restore();
  return result;
}

// ---- The editor's remaining messages -----------------------------------------------------

int32_t TRichEdit::FormatRange(bool Render, const TFormatRange* Range) {
  return FBody.FormatRange(Render, Range);
}

// ---- The windowless holder ----------------------------------------------------------------

namespace windowless {

// What pagination fills and pages draw from: the editor's body without a
// window, so that making one for every run costs little. Its class name is
// the editor's, as the engine expects of the holder it makes.
class TRichEdit final : public TCustomRichEdit {
 public:
  TRichEdit() {
    FDoc.setUndoRedoEnabled(false);  // nobody undoes a holder's loading
    FDoc.setDefaultFont(ToQFont(FFont.LogFont()));
  }

  int32_t StreamOut(uint32_t Format, const TEditStreamCallback& Writer) override {
    return FBody.StreamOut(Format, Writer);
  }
  int32_t StreamIn(uint32_t Format, const TEditStreamCallback& Reader) override {
    return FBody.StreamIn(FCursor, Format, Reader);
  }
  void ReplaceSel(const std::string& Text) override { FBody.ReplaceSel(FCursor, Text); }
  int32_t GetTextLength() override { return FBody.TextLength(); }
  int32_t GetTextLengthEx(uint32_t, uint32_t) override { return FBody.TextLength(); }
  int32_t FormatRange(bool Render, const TFormatRange* Range) override {
    return FBody.FormatRange(Render, Range);
  }
  // Without a window there is nothing to place, parent or show.
  void SetParentForm(TForm*) override {}
  void SetBounds(int, int, int, int) override {}
  void SetVisible(bool) override {}
  TRichContent Content() override { return FBody.Content(); }
  void SetContent(const TRichContent& Content) override {
    FCursor.select(QTextCursor::Document);
    FBody.Insert(FCursor, Content);
  }

 private:
  TFont FFont;  // the editor's defaults, for characters without a format
  QTextDocument FDoc;
  QTextCursor FCursor{&FDoc};  // the selection that loading replaces
  TRichTextBody FBody{&FDoc, &FFont};
};

}  // namespace windowless

std::unique_ptr<TCustomRichEdit> NewRichEdit() {
  return std::make_unique<windowless::TRichEdit>();
}
