#include "RichEdit.h"

#include <QKeyEvent>
#include <QMimeData>
#include <QSignalBlocker>
#include <QTextDocument>
#include <QTextOption>

#include "QtBridge.h"

TRichEdit::TRichEdit(QWidget* Parent) : QTextEdit(Parent) {
  FFont.OnChange = [this](TObject*) { ApplyFont(); };
  connect(this, &QTextEdit::textChanged, this, [this] {
    if (OnChange) OnChange(this);
  });
  ApplyFont();
}

TRichEdit::~TRichEdit() = default;

void TRichEdit::ApplyFont() {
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
  QTextEdit::keyPressEvent(Event);
}

void TRichEdit::insertFromMimeData(const QMimeData* Source) {
  if (!FWantReturns && Source->hasText()) {
    // A one-line editor keeps pasted text on its line.
    QString text = Source->text();
    text.replace("\r\n", " ").replace('\n', ' ').replace('\r', ' ');
    if (FPlainText) {
      textCursor().insertText(text);
    } else {
      QMimeData flat;
      flat.setText(text);
      QTextEdit::insertFromMimeData(&flat);
    }
    return;
  }
  if (FPlainText && Source->hasText()) {
    textCursor().insertText(Source->text());
    return;
  }
  QTextEdit::insertFromMimeData(Source);
}
