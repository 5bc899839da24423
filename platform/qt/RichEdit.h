// The rich-edit control: a text editor whose unformatted content takes the
// control's font. Set up as the pattern editor it is one centred line of
// plain text. The hidden holder that pagination fills (NewRichEdit) is the
// same body without a window.
#pragma once

#include <QMetaObject>
#include <QTextCursor>
#include <QTextEdit>

#include <memory>
#include <string>

#include "Graphics.h"
#include "RichText.h"

class QTextDocument;

// What the editor and the windowless holder share: a document whose
// unformatted characters take Font, its content and RTF, and its range
// layout. The layout is kept for one target resolution and width until the
// document changes (or DropLayout); it follows from the text, that
// resolution and that width alone, so keeping it changes no result.
class TRichTextBody {
 public:
  TRichTextBody(QTextDocument* Doc, const TFont* Font);
  ~TRichTextBody();
  TRichTextBody(const TRichTextBody&) = delete;
  TRichTextBody& operator=(const TRichTextBody&) = delete;

  TRichContent Content() const;
  // Replaces At's selection with Content; At ends after it.
  void Insert(QTextCursor& At, const TRichContent& Content);
  int32_t StreamOut(uint32_t Format, const TEditStreamCallback& Writer) const;
  // EM_STREAMIN into At's selection (or, without SFF_SELECTION, the whole
  // document); At ends after what was read.
  int32_t StreamIn(QTextCursor& At, uint32_t Format, const TEditStreamCallback& Reader);
  // EM_REPLACESEL at At: text starting with "{\rtf" is taken as RTF.
  void ReplaceSel(QTextCursor& At, const std::string& Text);
  int32_t TextLength() const;
  int32_t FormatRange(bool Render, const TFormatRange* Range);
  void DropLayout();

 private:
  struct TLayout;
  // Everything Reader hands over, until it reports 0 bytes or answers non-zero.
  static std::string ReadAll(const TEditStreamCallback& Reader);
  TLayout& LayoutFor(TDevice* Target, int WidthPx);
  QTextDocument* FDoc;
  const TFont* FFont;
  std::unique_ptr<TLayout> FLayout;
  QMetaObject::Connection FChanged;
};

class TRichEdit : public QTextEdit, public TCustomRichEdit {
  Q_OBJECT
 public:
  explicit TRichEdit(QWidget* Parent = nullptr);
  ~TRichEdit() override;

  // Face, size and colour of the whole text; changes show at once.
  TFont* Font() { return &FFont; }
  TAlignment Alignment() const { return FAlignment; }
  void SetAlignment(TAlignment Value);
  // Plain text: pasted content arrives without its formatting.
  bool PlainText() const { return FPlainText; }
  void SetPlainText(bool Value);
  // Without WantReturns, Enter inserts no line break.
  bool WantReturns() const { return FWantReturns; }
  void SetWantReturns(bool Value) { FWantReturns = Value; }
  bool WordWrap() const { return FWordWrap; }
  void SetWordWrap(bool Value);
  // Without WantTabs, Tab and Ctrl+Tab move the focus and no tab character
  // enters the text (pasted tabs become spaces).
  bool WantTabs() const { return FWantTabs; }
  void SetWantTabs(bool Value);
  // Most characters the user can type or paste; 0 for no limit. A longer
  // paste is cut to fit and raises OnMaxText.
  int MaxLength() const { return FMaxLength; }
  void SetMaxLength(int Value) { FMaxLength = Value < 0 ? 0 : Value; }

  std::string Text() const;
  void SetText(const std::string& Value);
  int TextLength() const;
  void Clear();
  void PasteFromClipboard();
  void SetFocus();

  // Fires on every change of the text, clearing and pasting included.
  TNotifyEvent OnChange;
  // Fires when typed or pasted text did not fit into MaxLength.
  TNotifyEvent OnMaxText;

  int32_t StreamOut(uint32_t Format, const TEditStreamCallback& Writer) override;
  int32_t StreamIn(uint32_t Format, const TEditStreamCallback& Reader) override;
  void ReplaceSel(const std::string& Text) override;
  int32_t GetTextLength() override;
  int32_t GetTextLengthEx(uint32_t Flags, uint32_t CodePage) override;
  int32_t FormatRange(bool Render, const TFormatRange* Range) override;
  void SetParentForm(TForm* Parent) override;
  void SetBounds(int Left, int Top, int Width, int Height) override;
  void SetVisible(bool Value) override;
  // Characters without a format of their own take the control's font,
  // colour and alignment.
  TRichContent Content() override;
  void SetContent(const TRichContent& Content) override;

 protected:
  void keyPressEvent(QKeyEvent* Event) override;
  void inputMethodEvent(QInputMethodEvent* Event) override;
  void insertFromMimeData(const QMimeData* Source) override;

 private:
  // What the editor takes of typed or pasted text: without WantReturns every
  // line or paragraph break is a space (CR LF one); without WantTabs a tab
  // is a space; other control characters are dropped.
  QString Admitted(const QString& Text) const;
  void ApplyFont();
  // Room left for new text when the selection is replaced.
  int Room() const;
  void ApplyAlignment();
  void InsertContent(const TRichContent& Content);
  TFont FFont;
  TRichTextBody FBody{document(), &FFont};
  TAlignment FAlignment = taLeftJustify;
  bool FPlainText = false;
  bool FWantReturns = true;
  bool FWordWrap = true;
  bool FWantTabs = false;
  int FMaxLength = 0;
};
