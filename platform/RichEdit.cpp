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
#include <QTextLayout>

#include <algorithm>
#include <climits>
#include <cmath>
#include <vector>

// A copy of the content laid out for one target resolution and line width,
// with every line's character range and vertical extent in target pixels.
struct TRichEdit::TLayout {
  int DpiX = 0, DpiY = 0, WidthPx = 0;
  QImage Resolution{1, 1, QImage::Format_RGB32};  // outlives the document that uses it
  QTextDocument Doc;
  struct TLine {
    int Start, Next;  // first character; first character of the next line
    qreal Top, Bottom;
    QTextBlock Block;
    int Index;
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
// pixels at its resolution without rounding (its paint device has that
// resolution) and without hinting, so drawing at another scale keeps them.
void InsertRuns(QTextCursor& Cursor, const TRichContent& Content, bool ForPrinter) {
  bool first = true;
  for (const auto& p : Content.Paragraphs) {
    if (!first) Cursor.insertBlock();
    first = false;
    QTextBlockFormat bf = Cursor.blockFormat();
    bf.setAlignment(ToQtAlignment(p.Alignment));
    Cursor.setBlockFormat(bf);
    for (const auto& r : p.Runs) {
      QTextCharFormat cf;
      cf.setFontFamilies({ToQString(r.Face)});
      cf.setFontPointSize(r.HalfPoints / 2.0);
      if (ForPrinter) cf.setFontHintingPreference(QFont::PreferNoHinting);
      cf.setFontWeight((r.Style & fsBold) ? QFont::Bold : QFont::Normal);
      cf.setFontItalic(r.Style & fsItalic);
      cf.setFontUnderline(r.Style & fsUnderline);
      cf.setFontStrikeOut(r.Style & fsStrikeOut);
      if (r.Color != clDefault) cf.setForeground(ToQColor(ColorToRGB(r.Color)));
      Cursor.insertText(ToQString(r.Text).replace(QChar(0x2028), QChar::LineSeparator), cf);
    }
  }
}

}  // namespace

TRichEdit::TRichEdit(QWidget* Parent) : QTextEdit(Parent) {
  FFont.OnChange = [this](TObject*) { ApplyFont(); };
  connect(this, &QTextEdit::textChanged, this, [this] {
    FLayout.reset();
    if (OnChange) Application::Guard([this] { OnChange(this); });
  });
  setTabChangesFocus(!FWantTabs);
  ApplyFont();
}

TRichEdit::~TRichEdit() = default;

void TRichEdit::ApplyFont() {
  FLayout.reset();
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
  if (printable && typed.size() > Room()) {
    Event->accept();
    if (OnMaxText) OnMaxText(this);
    return;
  }
  QTextEdit::keyPressEvent(Event);
}

void TRichEdit::insertFromMimeData(const QMimeData* Source) {
  if ((!FWantReturns || FPlainText || FMaxLength > 0) && Source->hasText()) {
    QString text = Source->text();
    // A one-line editor keeps pasted text on its line.
    if (!FWantReturns) text.replace("\r\n", " ").replace('\n', ' ').replace('\r', ' ');
    if (!FWantTabs) text.replace('\t', ' ');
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
    if (cut && OnMaxText) OnMaxText(this);
    return;
  }
  QTextEdit::insertFromMimeData(Source);
}

// ---- Content and streams --------------------------------------------------------

TRichContent TRichEdit::Content() {
  TRichContent content;
  // The point size as chosen: turning the pixel height back into half
  // points would round (200 pt is 266.67 pixels at 96 per inch).
  const int halfPoints = 2 * FFont.Size();
  const Qt::Alignment defaultAlign = document()->defaultTextOption().alignment();
  for (QTextBlock b = document()->begin(); b.isValid(); b = b.next()) {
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
              : FFont.Name();
      if (cf.hasProperty(QTextFormat::FontPointSize))
        run.HalfPoints = static_cast<int>(Round(cf.fontPointSize() * 2));
      else if (cf.hasProperty(QTextFormat::FontPixelSize))
        run.HalfPoints = MulDiv(cf.intProperty(QTextFormat::FontPixelSize), 144, 96);
      else
        run.HalfPoints = halfPoints;
      run.Color = cf.hasProperty(QTextFormat::ForegroundBrush) ? FromQColor(cf.foreground().color())
                                                               : ColorToRGB(FFont.Color());
      TFontStyles style = FFont.Style();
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

void TRichEdit::InsertContent(const TRichContent& Content) {
  QTextCursor c = textCursor();
  c.beginEditBlock();
  c.removeSelectedText();
  InsertRuns(c, Content, false);
  c.endEditBlock();
  setTextCursor(c);
}

void TRichEdit::SetContent(const TRichContent& Content) {
  clear();
  InsertContent(Content);
}

int32_t TRichEdit::StreamOut(uint32_t Format, const TEditStreamCallback& Writer) {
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

int32_t TRichEdit::StreamIn(uint32_t Format, const TEditStreamCallback& Reader) {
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
  if (!(Format & SFF_SELECTION)) selectAll();
  if (Format & SF_RTF) {
    InsertContent(ReadRtf(bytes));
  } else {
    QTextCursor c = textCursor();
    c.insertText(QString::fromUtf8(bytes));
    setTextCursor(c);
  }
  return static_cast<int32_t>(bytes.size());
}

void TRichEdit::ReplaceSel(const std::string& Text) {
  if (Text.rfind("{\\rtf", 0) == 0) {
    InsertContent(ReadRtf(Text));
    return;
  }
  QTextCursor c = textCursor();
  c.insertText(ToQString(Text));
  setTextCursor(c);
}

int32_t TRichEdit::GetTextLength() {
  return document()->characterCount() - 1;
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

// ---- Layout -----------------------------------------------------------------------

TRichEdit::TLayout& TRichEdit::LayoutFor(TDevice* Target, int WidthPx) {
  const int dpiX = Target->GetDeviceCaps(LOGPIXELSX);
  const int dpiY = Target->GetDeviceCaps(LOGPIXELSY);
  if (FLayout && FLayout->DpiX == dpiX && FLayout->DpiY == dpiY && FLayout->WidthPx == WidthPx)
    return *FLayout;
  auto layout = std::make_unique<TLayout>();
  layout->DpiX = dpiX;
  layout->DpiY = dpiY;
  layout->WidthPx = WidthPx;
  QTextDocument& doc = layout->Doc;
  // Points become pixels at the target's resolution: a paint device of that
  // resolution (dots per metre chosen so it reads back as the same integer).
  layout->Resolution.setDotsPerMeterX(static_cast<int>(std::lround(dpiX / 0.0254)));
  layout->Resolution.setDotsPerMeterY(static_cast<int>(std::lround(dpiY / 0.0254)));
  doc.documentLayout()->setPaintDevice(&layout->Resolution);
  doc.setDocumentMargin(0);
  QTextOption opt = doc.defaultTextOption();
  opt.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  doc.setDefaultTextOption(opt);
  QTextCursor c(&doc);
  InsertRuns(c, Content(), true);
  doc.setTextWidth(std::max(1, WidthPx));
  QAbstractTextDocumentLayout* dl = doc.documentLayout();
  doc.size();  // lays the document out
  for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
    const QRectF br = dl->blockBoundingRect(b);
    QTextLayout* tl = b.layout();
    for (int i = 0; i < tl->lineCount(); ++i) {
      const QTextLine line = tl->lineAt(i);
      const int start = b.position() + line.textStart();
      const qreal top = br.top() + line.y();
      layout->Lines.push_back({start, 0, top, top + line.height(), b, i});
    }
  }
  layout->Length = doc.characterCount() - 1;
  for (size_t i = 0; i < layout->Lines.size(); ++i)
    layout->Lines[i].Next =
        i + 1 < layout->Lines.size() ? layout->Lines[i + 1].Start : layout->Length;
  FLayout = std::move(layout);
  return *FLayout;
}

int32_t TRichEdit::FormatRange(bool Render, const TFormatRange* Range) {
  if (!Range) {
    FLayout.reset();
    return 0;
  }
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
  if (layout.Lines.empty()) return cpMax;

  // The line holding cpMin, then as many whole lines as the rectangle's
  // height takes, and always at least one.
  size_t first = 0;
  while (first + 1 < layout.Lines.size() && layout.Lines[first + 1].Start <= cpMin) ++first;
  const qreal height = toPx(rc.Height(), layout.DpiY);
  const qreal top0 = layout.Lines[first].Top;
  size_t end = first;
  while (end < layout.Lines.size() && (end == first || layout.Lines[end].Start < cpMax)) {
    if (end > first && layout.Lines[end].Bottom - top0 > height) break;
    ++end;
  }
  const int result = end < layout.Lines.size() ? std::min(layout.Lines[end].Start, cpMax) : cpMax;

  if (Render && Range->hdc) {
    TDevice* render = Range->hdc;
    const int rdx = render->GetDeviceCaps(LOGPIXELSX), rdy = render->GetDeviceCaps(LOGPIXELSY);
    const QPointF origin(static_cast<qreal>(rc.Left) * rdx / 1440,
                         static_cast<qreal>(rc.Top) * rdy / 1440);
    const qreal sx = static_cast<qreal>(rdx) / layout.DpiX,
                sy = static_cast<qreal>(rdy) / layout.DpiY;
    QAbstractTextDocumentLayout* dl = layout.Doc.documentLayout();
    auto* pd = dynamic_cast<TPainterDevice*>(render);
    QPainter* p = pd ? pd->Painter() : nullptr;
    if (p) {
      p->save();
      p->translate(origin);
      p->scale(sx, sy);
      p->setPen(Qt::black);
    }
    for (size_t i = first; i < end; ++i) {
      const auto& l = layout.Lines[i];
      const QTextLine line = l.Block.layout()->lineAt(l.Index);
      const QRectF br = dl->blockBoundingRect(l.Block);
      // The part of the line inside cpMin..cpMax, in the block's positions.
      const int blockPos = l.Block.position();
      const int lineFrom = line.textStart(), lineTo = line.textStart() + line.textLength();
      const int from = std::max(lineFrom, cpMin - blockPos);
      const int to = std::min(lineTo, cpMax - blockPos);
      if (from >= to) continue;
      if (p) {
        const QPointF at(br.left(), br.top() - top0);
        if (from == lineFrom && to == lineTo) {
          l.Block.layout()->lineAt(l.Index).draw(p, at);
        } else {
          // A range that starts or ends inside the line shows only its own
          // characters: the line clipped to their extent.
          const qreal x1 = line.cursorToX(from), x2 = line.cursorToX(to);
          p->save();
          p->setClipRect(QRectF(br.left() + std::min(x1, x2), l.Top - top0, std::abs(x2 - x1),
                                l.Bottom - l.Top),
                         Qt::IntersectClip);
          l.Block.layout()->lineAt(l.Index).draw(p, at);
          p->restore();
        }
      } else {
        // A device without a painter gets each line's characters as a text
        // call at their place, in its own pixels.
        const QString text = l.Block.text().mid(from, to - from);
        render->TextOut(static_cast<int>(Round(origin.x() + (br.left() + line.cursorToX(from)) * sx)),
                        static_cast<int>(Round(origin.y() + (l.Top - top0) * sy)),
                        FromQString(text));
      }
    }
    if (p) p->restore();
  }
  return result;
}

std::unique_ptr<TCustomRichEdit> NewRichEdit() {
  return std::make_unique<TRichEdit>();
}
