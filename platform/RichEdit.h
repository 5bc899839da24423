// The rich-edit control: a text editor whose content takes the control's
// font. Set up as the pattern editor it is one centred line of plain text.
#pragma once

#include <QTextEdit>

#include <string>

#include "Graphics.h"

class TRichEdit : public QTextEdit, public TObject {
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

  std::string Text() const;
  void SetText(const std::string& Value);
  int TextLength() const;
  void Clear();
  void PasteFromClipboard();
  void SetFocus();

  // Fires on every change of the text, clearing and pasting included.
  TNotifyEvent OnChange;

 protected:
  void keyPressEvent(QKeyEvent* Event) override;
  void insertFromMimeData(const QMimeData* Source) override;

 private:
  void ApplyFont();
  void ApplyAlignment();
  TFont FFont;
  TAlignment FAlignment = taLeftJustify;
  bool FPlainText = false;
  bool FWantReturns = true;
  bool FWordWrap = true;
};
