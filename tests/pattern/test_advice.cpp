// What the window tells a maker of a failed cut check: letters by place,
// marks that never lie over each other, and a fix that really passes.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>

#include "PatternAdvice.h"
#include "PatternShapes.h"
#include "PatternSlabCheck.h"

using namespace Pattern;

namespace {

// A suite name of its own, because GoogleTest does not allow TEST and TEST_F to share one; the
// tests that need the registered faces use this one.
class AdviceTest : public TPatternShapes {};

// The defaults make a mark that belongs to no letter, which is enough for the merging tests, where
// only place and radius count.
TCutMark At(double X, double Y, double Radius, int Offset = -1, const std::string& Letter = "",
            TCutFault Kind = cfNarrowJoint) {
  TCutMark m;
  m.X = X, m.Y = Y, m.Radius = Radius, m.Offset = Offset, m.Letter = Letter, m.Kind = Kind;
  return m;
}

TEST(Advice, LettersAreNamedByTheirPlaceAmongTheSameLetters) {
  // With only 'A's, offset n is the letter numbered n + 1, so the cases reach the irregular
  // endings: 10 to 12 must give 11th to 13th, while 20 and 21 give 21st and 22nd.
  const std::string many(24, 'A');
  const struct {
    std::string Text;
    int Offset;
    std::string Letter, Said;
  } cases[] = {
      {".ADAM/", 1, "A", "the 1st 'A'"},  {".ADAM/", 3, "A", "the 2nd 'A'"},
      {".ADAM/", 2, "D", "the 'D'"},      {"Adam", 2, "a", "the 'a'"},  // case counts
      {many, 2, "A", "the 3rd 'A'"},      {many, 10, "A", "the 11th 'A'"},
      {many, 11, "A", "the 12th 'A'"},    {many, 12, "A", "the 13th 'A'"},
      {many, 20, "A", "the 21st 'A'"},    {many, 21, "A", "the 22nd 'A'"},
      {"\u00c9L\u00c9A", 2, "\u00c9", "the 2nd '\u00c9'"},  // offsets count UTF-16 units
      {"\U0001F600x\U0001F600", 3, "\U0001F600", "the 2nd '\U0001F600'"},
      {"ADAM", 0, "", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(LetterByPlace(c.Text, At(0, 0, 1, c.Offset, c.Letter)), c.Said) << c.Text << " " << c.Offset;
}

// Two marks merge when their centres are nearer than both radii plus the gap: with radii of 100
// and a gap of 20 the limit is 220, so 210 merges and 220 stays apart. Radii are first raised to
// the minimum, which is why two marks of 10 at a distance of 200 merge under a minimum of 150. In
// the chain the end marks are 450 apart and join only through those between them.
TEST(Advice, MergedMarksNeverOverlapAndCoverWhatTheyMerged) {
  const struct {
    const char* Name;
    std::vector<TCutMark> Marks;
    double MinRadius, Gap;
    size_t Left;
  } cases[] = {
      {"apart", {At(0, 0, 100), At(300, 0, 100)}, 0, 0, 2},
      {"touching is apart", {At(0, 0, 100), At(200, 0, 100)}, 0, 0, 2},
      {"nearer than the gap", {At(0, 0, 100), At(210, 0, 100)}, 0, 20, 1},
      {"as far as the gap", {At(0, 0, 100), At(220, 0, 100)}, 0, 20, 2},
      {"overlapping", {At(0, 0, 100), At(150, 0, 100)}, 0, 0, 1},
      {"inside", {At(0, 0, 300), At(50, 50, 20)}, 0, 0, 1},
      {"a chain", {At(0, 0, 100), At(150, 0, 100), At(300, 0, 100), At(450, 0, 100)}, 0, 0, 1},
      {"grown by the minimum", {At(0, 0, 10), At(200, 0, 10)}, 150, 0, 1},
      {"a pile", {At(0, 0, 150), At(20, 5, 150), At(40, -5, 160), At(10, 30, 150), At(5000, 0, 150)}, 0, 0, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::vector<TCutMark> merged = MergeMarks(c.Marks, c.MinRadius, c.Gap);
    EXPECT_EQ(merged.size(), c.Left);
    for (size_t i = 0; i < merged.size(); ++i)
      for (size_t j = i + 1; j < merged.size(); ++j)
        EXPECT_GE(std::hypot(merged[i].X - merged[j].X, merged[i].Y - merged[j].Y),
                  merged[i].Radius + merged[j].Radius + c.Gap - 1e-6);
    // Every mark given lies inside one of the merged marks.
    for (const TCutMark& m : c.Marks) {
      // The mark must be covered at its raised size, not just at the radius it came with.
      const double r = std::max(m.Radius, c.MinRadius);
      bool covered = false;
      // A circle lies inside another when the distance of the centres plus its own radius is at
      // most the other's radius; the 1e-6 absorbs rounding.
      for (const TCutMark& g : merged)
        covered = covered || std::hypot(m.X - g.X, m.Y - g.Y) + r <= g.Radius + 1e-6;
      EXPECT_TRUE(covered) << m.X << "," << m.Y;
    }
  }
}

TEST(Advice, EveryKindTheCheckReportsIsSaidWithItsLetters) {
  TCutCheck check;
  // Lengths are in hundredths of a millimetre: 300 is the 3.0 mm expected below, and 50 is 0.5 mm,
  // which rounds to 0.02 in.
  check.Bridge = 300;
  check.Blade = 50;
  TPatternSpec spec;
  spec.Text = ".ADAM/";
  // Only the text matters to the words: no face is needed.
  const TPatternShape shape(spec);
  check.Fault = cfThinPart;
  check.Marks = {At(0, 0, 1, 3, "A", cfThinPart), At(0, 0, 1, 2, "D", cfNarrowSlit),
                 At(0, 0, 1, 4, "M", cfNarrowJoint)};
  const std::string said = CutAdviceMessage(check, shape, luMillimetres);
  // Searching backwards from position 0 can match only at the start, so this tests the opening
  // words. Offset 3 in ".ADAM/" is the second 'A'.
  EXPECT_EQ(said.rfind("A part of the 2nd 'A' is thinner than 3.0 mm", 0), 0u) << said;
  EXPECT_NE(said.find("a narrow joint at the 'M'"), std::string::npos) << said;
  EXPECT_NE(said.find("a narrow slit at the 'D'"), std::string::npos) << said;
  // The same marks stay in place, so the changed opening shows that Fault, not the order of the
  // marks, picks what is said first.
  check.Fault = cfNarrowSlit;
  const std::string slit = CutAdviceMessage(check, shape, luInches);
  EXPECT_EQ(slit.rfind("A slit narrower than the 0.02 in blade at the 'D'", 0), 0u) << slit;
  // Without a fault nothing is said, even though the marks are still there.
  check.Fault = cfNone;
  EXPECT_EQ(CutAdviceMessage(check, shape, luMillimetres), "");
}

TEST_F(AdviceTest, TheFixOfferedPassesAndIsTheSmallestSizeOrTheWidestBridge) {
  struct TCase {
    std::string Text, Face;
    double Size, Bridge;
  };
  for (const TCase& c : {TCase{".ADAM/", "Kerfline", 50, 500}, TCase{".ADAM/", "Kerfline", 50, 300},
                         TCase{".WILLIAM/", "Kerfline03", 50, 200}}) {
    SCOPED_TRACE(c.Text + " " + c.Face + " " + std::to_string(c.Bridge));
    const TPatternShape shape = Shape(c.Text, c.Size, c.Face);
    // The quick check supplies the failure to be mended; the full check later confirms the fixes.
    const TCutCheck failed = QuickCheckCut(shape, c.Bridge);
    ASSERT_FALSE(failed.Ok());
    // One check at a time, few of them: it halves its ranges.
    TCutAdvisor advisor(shape, failed);
    const auto start = std::chrono::steady_clock::now();
    while (advisor.Step()) ASSERT_LE(advisor.Checks(), 30);
    // The time is only printed, never asserted, so a slow machine cannot fail the test.
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    const TCutAdvice advice = advisor.Advice();
    std::printf("advice for %s at %.0f pt, bridge %.1f mm: %.0f pt, bridge %.1f mm, %d checks in %.1f ms\n",
                c.Text.c_str(), c.Size, c.Bridge / 100, advice.Size, advice.Bridge / 100, advisor.Checks(), ms);
    // The single call must reach the same size as stepping the advisor by hand.
    EXPECT_EQ(AdviseCut(shape, failed).Size, advice.Size);
    ASSERT_GT(advice.Size, c.Size);
    // The size is tested from both sides with the bridge unchanged: the full check passes at the
    // advised size, and one point less must still fail, so a size that merely works but is too
    // large is caught.
    EXPECT_TRUE(CheckCut(shape.Resized(advice.Size), BuildGeometry(shape.Resized(advice.Size)), c.Bridge).Ok());
    EXPECT_FALSE(QuickCheckCut(shape.Resized(advice.Size - 1), c.Bridge).Ok());
    EXPECT_NEAR(advice.Length, shape.Resized(advice.Size).Ink().Width(), 1e-6);
    ASSERT_GE(advice.Bridge, MinBridge);
    EXPECT_LT(advice.Bridge, c.Bridge);
    // Here the size stays as it was and the bridge changes: the advised one passes, while one
    // wider by 10, a tenth of a millimetre, fails. The geometry's tolerance is taken from the
    // advised bridge, not the one first asked for.
    EXPECT_TRUE(CheckCut(shape, BuildGeometry(shape, CheckTolerance(advice.Bridge)), advice.Bridge).Ok());
    EXPECT_FALSE(QuickCheckCut(shape, advice.Bridge + 10).Ok());
    const std::string said = CutAdviceMessage(failed, shape, luMillimetres, &advice);
    EXPECT_NE(said.find("it passes at " + FormatPoints(advice.Size) + " pt (" +
                        FormatLength(advice.Length, luMillimetres) + " long) or with a bridge of " +
                        FormatLength(advice.Bridge, luMillimetres)),
              std::string::npos)
        << said;
  }
}

TEST_F(AdviceTest, LoosePiecesAreNotMendedBySizeOrBridge) {
  const TPatternShape shape = Shape("LEO", 100, "DejaVu Sans");
  // Neither remedy joins separate pieces, so the advisor must report that it found nothing instead
  // of offering a size or bridge.
  const TCutCheck failed = QuickCheckCut(shape, DefaultBridge);
  ASSERT_EQ(failed.Fault, cfLoosePieces);
  EXPECT_FALSE(AdviseCut(shape, failed).Found());
  const std::string said = CutAdviceMessage(failed, shape, luMillimetres);
  // The expected text stops at the opening quote, leaving open which letter is named first.
  EXPECT_EQ(said.rfind("The pattern falls into 3 pieces (loose: the '", 0), 0u) << said;
}

}  // namespace
