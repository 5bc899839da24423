// Fonts ▸ Other Font…: any installed face becomes a cut-safe pattern on
// sheets, its widths asked and kept, and the pattern faces come back to
// the path they always took.
#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>

#include <optional>
#include <string>

#include "MainWindowTest.h"
#include "PatternGeometry.h"
#include "TestSupport.h"
#include "Unit1.h"

namespace {

using Choice = TForm1::TFontChoice;

// Drives Other Font… through its menu action with a ready answer in place of the dialog, so what
// is tested is the window's own handling of the choice.
class OtherFont : public TMainWindowTest {
 protected:
  // The lambda holds Answer by reference, which is enough because trigger() runs the action's
  // handlers before Choose returns. An Answer of nullopt stands for a cancelled dialog.
  void Choose(const std::optional<Choice>& Answer) {
    TScopedValue<decltype(TForm1::FontPrompt)> prompt{TForm1::FontPrompt,
                                                      [&](const Choice&) { return Answer; }};
    form1->OtherFont1->trigger();
  }
  // Builds the geometry anew from the present spec and counts its separate pieces; 1 means the
  // pattern holds together as a whole.
  int Pieces() { return static_cast<int>(Pattern::BuildGeometry(Pattern::TPatternShape(form1->PatternSpec())).Pieces.size()); }
};

TEST_F(OtherFont, AnInstalledFaceIsCutSafeOnSheetsAndThePatternFacesComeBackAsBefore) {
  // The other faces' widths mean nothing to a pattern face.
  EXPECT_FALSE(form1->LetterOverlap1->isEnabled());
  EXPECT_FALSE(form1->RailHeight1->isEnabled());

  // The same text is off sheets now and on sheets after Choose, so the change comes from the face
  // and not from the length of the name.
  editor->SetText(".Lilian/");
  ASSERT_FALSE(form1->OnSheets()) << "a pattern face's short name takes the one-line path";
  Choose(Choice{"DejaVu Serif", fsBold});
  EXPECT_EQ(editor->Font()->Name(), "DejaVu Serif");
  EXPECT_EQ(editor->Font()->Style(), fsBold);
  EXPECT_TRUE(form1->OtherFont1->isChecked());
  EXPECT_FALSE(form1->Kerfline1->isChecked());
  EXPECT_TRUE(form1->LetterOverlap1->isEnabled());
  EXPECT_TRUE(form1->OnSheets()) << "the pattern, not the typed text, goes on the page";
  EXPECT_EQ(Pieces(), 1);
  EXPECT_TRUE(form1->CutCheck().Ok()) << form1->StatusText().toStdString();

  // Cancelling and an unknown family change nothing.
  Choose(std::nullopt);
  // Both refusals run before the checks: the face must still be DejaVu Serif after the two, and
  // the status text comes from this second one.
  Choose(Choice{"No Such Family Anywhere", 0});
  EXPECT_EQ(editor->Font()->Name(), "DejaVu Serif");
  EXPECT_NE(form1->StatusText().indexOf("not installed"), -1);

  form1->Kerfline1->trigger();
  EXPECT_EQ(editor->Font()->Style(), 0) << "the pattern faces have one style";
  EXPECT_FALSE(form1->OtherFont1->isChecked());
  EXPECT_FALSE(form1->LetterOverlap1->isEnabled());
  EXPECT_FALSE(form1->OnSheets());
  EXPECT_FALSE(form1->PatternSpec().CutSafe.On);
}

TEST_F(OtherFont, RailHeightAndOverlapAreAskedKeptAndRebuildThePattern) {
  editor->SetText("MONA");
  Choose(Choice{"DejaVu Sans", 0});
  form1->SetLengthUnit(Pattern::luMillimetres);
  // Height with rail and overlap both automatic, the yardstick for the growth below and for the
  // return to the defaults at the end.
  const double before = Pattern::TPatternShape(form1->PatternSpec()).Ink().Height();
  auto ask = [&](QAction* Item, double Answer) {
    TScopedValue<decltype(TForm1::WidthPrompt)> prompt{
        TForm1::WidthPrompt,
        [&](const QString&, double, Pattern::TLengthUnit) { return std::optional<double>(Answer); }};
    Item->trigger();
  };
  // Answers are given in millimetres and held in hundredths of one: 8.0 becomes 800, and 1.5
  // becomes 150.
  ask(form1->RailHeight1, 8.0);
  EXPECT_EQ(form1->RailHeight(), 800);
  EXPECT_GT(Pattern::TPatternShape(form1->PatternSpec()).Ink().Height(), before + 250);
  ask(form1->LetterOverlap1, 1.5);
  EXPECT_EQ(form1->LetterOverlap(), 150);
  EXPECT_EQ(form1->PatternSpec().CutSafe.Overlap, 150);
  EXPECT_TRUE(form1->CutCheck().Ok());
  // Kept for the next start; Automatic (0) goes back to the defaults.
  TForm1 next;
  // The first window is still open here, so the widths must have been stored when they were
  // answered, not when the window closes.
  EXPECT_EQ(next.RailHeight(), 800);
  EXPECT_EQ(next.LetterOverlap(), 150);
  ask(form1->RailHeight1, 0);
  ask(form1->LetterOverlap1, 0);
  EXPECT_EQ(form1->RailHeight(), 0);
  EXPECT_EQ(form1->LetterOverlap(), 0);
  EXPECT_NEAR(Pattern::TPatternShape(form1->PatternSpec()).Ink().Height(), before, 1);
}

TEST_F(OtherFont, ANarrowerBridgeMakesANewPattern) {
  editor->SetText("Lilian");
  Choose(Choice{"Z003", 0});
  const double wide = Pattern::TPatternShape(form1->PatternSpec()).Ink().Height();
  form1->SetNarrowestBridge(Pattern::MaxBridge);
  EXPECT_EQ(form1->PatternSpec().CutSafe.Bridge, Pattern::MaxBridge);
  EXPECT_GT(Pattern::TPatternShape(form1->PatternSpec()).Ink().Height(), wide) << "the rail is twice the bridge";
  EXPECT_EQ(Pieces(), 1);
  form1->SetNarrowestBridge(Pattern::DefaultBridge);
}

}  // namespace
