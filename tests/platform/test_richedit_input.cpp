// What the one-line pattern editor takes of pasted and typed text: one line
// whatever arrives, and no character that shows as a box on screen but
// vanishes on paper.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QTextBlock>
#include <QTextDocument>

#include "RichEdit.h"

namespace {

// Set up as the program's pattern editor.
void MakePatternEditor(TRichEdit& Editor) {
  Editor.SetPlainText(true);
  Editor.SetWantReturns(false);
  Editor.SetWordWrap(false);
  Editor.SetWantTabs(false);
  Editor.SetMaxLength(40);
}

struct TInput {
  QString Given;
  QString Kept;
};

const TInput Inputs[] = {
    {QString::fromUtf16(u"AB\u2028CD\u2029EF"), "AB CD EF"},
    {QString::fromUtf16(u"A\r\nB\rC\nD\u0085E"), "A B C D E"},
    {QString("A") + QChar(0) + "B\vC\fD\x7f" + "E\x1b", "ABCDE"},
    {"A\tB", "A B"},
    // Letters that join keep their joiner: only control characters go.
    {QString::fromUtf16(u"\u00e9\u200dX"), QString::fromUtf16(u"\u00e9\u200dX")},
};

// One line in the document, and in the content the preview and paper get.
void ExpectOneLine(TRichEdit& Editor, const QString& Kept, const QString& Given) {
  const std::string what = Given.toStdString();
  EXPECT_EQ(Editor.toPlainText(), Kept) << what;
  EXPECT_EQ(Editor.document()->blockCount(), 1) << what;
  EXPECT_FALSE(Editor.document()->toRawText().contains(QChar::LineSeparator)) << what;
  const TRichContent content = Editor.Content();
  ASSERT_EQ(content.Paragraphs.size(), 1u) << what;
  std::string text;
  for (const auto& run : content.Paragraphs[0].Runs) text += run.Text;
  EXPECT_EQ(QString::fromStdString(text), Kept) << what;
}

TEST(PatternEditorInput, PasteKeepsOneLineAndDropsControlCharacters) {
  for (const TInput& in : Inputs) {
    TRichEdit editor;
    MakePatternEditor(editor);
    editor.SetText("X");
    editor.selectAll();
    QApplication::clipboard()->setText(in.Given);
    editor.PasteFromClipboard();
    ExpectOneLine(editor, in.Kept, in.Given);
  }
}

void Type(TRichEdit& Editor, const QString& Text) {
  QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, Text);
  QApplication::sendEvent(&Editor, &press);
}

TEST(PatternEditorInput, TypingAndInputMethodsKeepOneLine) {
  for (const TInput& in : Inputs) {
    {
      // The whole text in one key event, as a typing tool may send it.
      TRichEdit editor;
      MakePatternEditor(editor);
      Type(editor, in.Given);
      ExpectOneLine(editor, in.Kept, in.Given);
    }
    {
      TRichEdit editor;
      MakePatternEditor(editor);
      QInputMethodEvent commit;
      commit.setCommitString(in.Given);
      QApplication::sendEvent(&editor, &commit);
      ExpectOneLine(editor, in.Kept, in.Given);
    }
  }
  // Single keys between two letters: a separator is a space, a control
  // character nothing.
  const TInput keys[] = {{QString(QChar(0x2028)), "a b"},
                         {QString(QChar(0x2029)), "a b"},
                         {QString(QChar(0)), "ab"},
                         {"\v", "ab"}};
  for (const TInput& key : keys) {
    TRichEdit editor;
    MakePatternEditor(editor);
    Type(editor, "a");
    Type(editor, key.Given);
    Type(editor, "b");
    ExpectOneLine(editor, key.Kept, key.Given);
  }
}

TEST(PatternEditorInput, AnEditorWithReturnsKeepsItsBreaksButNotControlCharacters) {
  TRichEdit editor;
  editor.SetPlainText(true);
  QApplication::clipboard()->setText(QString("A\nB") + QChar(0) + "C");
  editor.PasteFromClipboard();
  EXPECT_EQ(editor.toPlainText(), "A\nBC");
  EXPECT_EQ(editor.document()->blockCount(), 2);
}

}  // namespace
