// The cut check the main window runs after each keystroke (slabs kept from
// one check to the next) says what the full check says: on sampled picker
// names in the pattern faces and in a plain face of loose letters, on names
// typed letter by letter, on bridges either side of where a name stops
// passing, and on the odd cases.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "NameLists.h"
#include "PatternGeometry.h"
#include "PatternShapes.h"
#include "PatternSlabCheck.h"

#ifndef KERFLINE_SLAB_STRIDE
#define KERFLINE_SLAB_STRIDE 10
#endif

namespace {

using namespace Pattern;

// Bridges too near a joint's width for the slabs to tell.
int Undecided = 0;

// The slabs find as many pieces as the full check, and its verdict unless
// the bridge is too near to tell; the quick check's result is the full one's.
TCutCheck ExpectSame(const TPatternShape& Shape, double Bridge, double Blade = DefaultBlade) {
  const std::string what = "\"" + Shape.Spec().Text + "\" in " + Shape.Spec().Face + " at " +
                           std::to_string(Shape.Spec().Size) + " pt, bridge " +
                           std::to_string(Bridge) + ", blade " + std::to_string(Blade);
  const TCutCheck full = CheckCut(Shape, BuildGeometry(Shape, CheckTolerance(Bridge)), Bridge, Blade);
  const TSlabCount slabs = CountBySlabs(Shape, Bridge, Blade);
  EXPECT_EQ(slabs.Pieces, full.Pieces) << what;
  if (full.Pieces == 1 && slabs.Sure) {
    // One core is no narrow joint; a thin part or a slit may fail it still.
    EXPECT_EQ(slabs.Cores == 1, !full.Has(cfNarrowJoint)) << what << ": " << slabs.Cores << " cores";
  }
  // The slabs never call a glyph stout, or a line gapless, where the full
  // check finds a thin part or a slit.
  if (full.Has(cfThinPart)) {
    EXPECT_FALSE(slabs.Stout) << what;
  }
  if (full.Has(cfNarrowSlit)) {
    EXPECT_FALSE(slabs.Gapless) << what;
  }
  Undecided += !slabs.Sure;
  const TCutCheck quick = QuickCheckCut(Shape, Bridge, Blade);
  EXPECT_EQ(quick.Fault, full.Fault) << what;
  EXPECT_EQ(quick.Pieces, full.Pieces) << what;
  EXPECT_EQ(quick.Marks.size(), full.Marks.size()) << what;
  return full;
}

TPatternShape ShapeOf(const std::string& Text, const std::string& Face, double Size,
                      bool CutSafe = false) {
  TPatternSpec spec;
  spec.Text = Text;
  spec.Face = Face;
  spec.Size = Size;
  spec.CutSafe.On = CutSafe;
  return TPatternShape(spec);
}

class SlabTable : public TPatternShapes,
                  public ::testing::WithParamInterface<std::tuple<const char*, double>> {};

TEST_P(SlabTable, SampledPickerNamesWithAndWithoutWings) {
  const auto [face, size] = GetParam();
  std::vector<std::string> names = MaleNames();
  names.insert(names.end(), FemaleNames().begin(), FemaleNames().end());
  int failed = 0, checked = 0;
  Undecided = 0;
  for (size_t n = 0; n < names.size(); n += KERFLINE_SLAB_STRIDE)
    for (const std::string& text : {names[n], "." + names[n] + "/"}) {
      failed += !ExpectSame(ShapeOf(text, face, size), DefaultBridge).Ok();
      ++checked;
    }
  // The plain face's letters are loose; the pattern faces hold.
  EXPECT_EQ(failed, std::string(face) == "DejaVu Sans" ? checked : 0);
  // The default bridge is nowhere near these faces' joints.
  EXPECT_EQ(Undecided, 0);
}

INSTANTIATE_TEST_SUITE_P(FacesAndSizes, SlabTable,
                         ::testing::Combine(::testing::Values("Kerfline", "Kerfline02",
                                                              "Kerfline03", "DejaVu Sans"),
                                            ::testing::Values(50.0, 200.0)),
                         [](const auto& Info) {
                           std::string name = std::get<0>(Info.param);
                           std::erase(name, ' ');
                           return name + "_" +
                                  std::to_string(static_cast<int>(std::get<1>(Info.param)));
                         });

using SlabCheckTest = TPatternShapes;

TEST_F(SlabCheckTest, EitherSideOfTheBridgeWhereANameStopsPassing) {
  const std::tuple<const char*, const char*, double, bool> cases[] = {
      {".WILLIAM/", "Kerfline03", 50, false},     {"MARGARET", "Kerfline03", 80, false},
      {".CHRISTOPHER/", "Kerfline", 50, false},   {"MARGARET", "Kerfline", 60, false},
      {".BARTHOLOMEW/", "Kerfline02", 50, false}, {"ZOE", "Kerfline02", 70, false},
      {".ANNA/", "DejaVu Serif", 60, true}};
  for (const auto& [text, face, size, cutSafe] : cases) {
    const TPatternShape shape = ShapeOf(text, face, size, cutSafe);
    // Bisected on the full check to a quarter of a hundredth of a millimetre.
    // (Far wider bridges may pass again: one core left is one piece.)
    double pass = MinBridge, fail = 300;
    ASSERT_TRUE(ExpectSame(shape, pass).Ok()) << text;
    ASSERT_FALSE(ExpectSame(shape, fail).Ok()) << text;
    while (fail - pass > 0.25) {
      const double mid = (pass + fail) / 2;
      (CheckCut(shape, BuildGeometry(shape, CheckTolerance(mid)), mid).Ok() ? pass : fail) = mid;
    }
    EXPECT_TRUE(ExpectSame(shape, pass).Ok()) << text << " in " << face;
    // Where a name stops passing a joint breaks, or a letter thinner than
    // the bridge breaks away whole.
    const TCutFault fault = ExpectSame(shape, fail).Fault;
    EXPECT_TRUE(fault == cfNarrowJoint || fault == cfThinPart) << text << " in " << face << ": " << fault;
    // A fifth of a millimetre away the slabs tell on their own.
    Undecided = 0;
    EXPECT_TRUE(ExpectSame(shape, pass - 20).Ok()) << text << " in " << face;
    EXPECT_FALSE(ExpectSame(shape, fail + 20).Ok()) << text << " in " << face;
    EXPECT_EQ(Undecided, 0) << text << " in " << face;
  }
}

TEST_F(SlabCheckTest, ANameTypedLetterByLetterTakenBackAndEditedWithin) {
  // Each check finds the slabs of the one before: the kept slabs must not
  // stand in for changed ones. Kerfline03 at 50 pt holds a 1.8 mm bridge
  // until the E comes. A cut-safe pattern is welded anew at each edit, its
  // slabs known by what they hold of the weld: checked for the bridge it
  // was welded for, and for a wider one.
  struct TCase {
    std::string Name;
    const char* Face;
    double Size, Bridge;
    bool CutSafe;
  };
  const TCase cases[] = {{"KATHERINE", "Kerfline", 200, DefaultBridge, false},
                         {"LEONORA", "Kerfline03", 50, 180, false},
                         {"KATHERINE", "DejaVu Serif", 120, DefaultBridge, true},
                         {"Leonora", "DejaVu Serif", 60, 160, true}};
  int passed = 0, failed = 0;
  for (const TCase& c : cases) {
    std::vector<std::string> texts;
    for (size_t n = 0; n <= c.Name.size(); ++n) texts.push_back("." + c.Name.substr(0, n) + "/");
    for (size_t n = c.Name.size(); n-- > 0;) texts.push_back("." + c.Name.substr(0, n) + "/");
    // A letter typed within the name, changed and taken away again: the
    // letters after it move along.
    const std::string head = c.Name.substr(0, c.Name.size() / 2);
    const std::string tail = c.Name.substr(c.Name.size() / 2);
    for (const char* within : {"W", "I", ""}) texts.push_back("." + head + within + tail + "/");
    for (const std::string& text : texts) {
      const bool ok = ExpectSame(ShapeOf(text, c.Face, c.Size, c.CutSafe), c.Bridge).Ok();
      (ok ? passed : failed)++;
    }
  }
  EXPECT_GT(passed, 0);
  EXPECT_GT(failed, 0);
}

TEST_F(SlabCheckTest, ThinLettersAndSlitsAsTheFullCheckFindsThem) {
  // Bridges that wear whole letters away, and blades too wide for the gaps
  // and corners of the pattern faces at their smallest sizes and for a weld
  // made for a finer blade.
  const std::tuple<const char*, const char*, double, bool, double, double> cases[] = {
      {"MARGARET", "Kerfline", 60, false, 500, DefaultBlade},
      {".MARGARET/", "Kerfline", 60, false, 400, DefaultBlade},
      {".WILLIAM/", "Kerfline", 20, false, DefaultBridge, DefaultBlade},
      {".WILLIAM/", "Kerfline03", 50, false, DefaultBridge, 150},
      {".ANNA/", "Kerfline02", 50, false, DefaultBridge, MaxBlade},
      {"LIAM avocado", "Liberation Serif", 50, true, DefaultBridge, MaxBlade},
      {"Mil", "DejaVu Sans", 20, true, 120, DefaultBlade},
  };
  int thin = 0, slit = 0;
  for (const auto& [text, face, size, cutSafe, bridge, blade] : cases) {
    const TCutCheck check = ExpectSame(ShapeOf(text, face, size, cutSafe), bridge, blade);
    thin += check.Has(cfThinPart);
    slit += check.Has(cfNarrowSlit);
  }
  EXPECT_GE(thin, 2);
  EXPECT_GE(slit, 3);
}

TEST_F(SlabCheckTest, OddCases) {
  const std::tuple<const char*, const char*, double, bool, int> cases[] = {
      {"", "Kerfline", 100, false, 0},
      {"   ", "DejaVu Sans", 100, false, 0},
      {"I", "Kerfline", 100, false, 1},
      {"O", "DejaVu Sans", 100, false, 1},  // a hole across slabs
      {"i", "DejaVu Sans", 100, false, 2},  // a dot over its stem
      // A combining accent has no advance: its ink reaches over its letter's.
      {"A\xcc\x81"
       "B",
       "DejaVu Sans", 100, false, 3},
      {"\xc3\x85\xc3\x85", "DejaVu Sans", 300, false, 2},  // rings on their A's
      {".MAXIMILIAN/", "Kerfline", 2000, false, 1},        // hundreds of slabs
      {".ANNA/", "DejaVu Serif", 100, true, 1},            // welded, railed and bridged
  };
  for (const auto& [text, face, size, cutSafe, pieces] : cases)
    EXPECT_EQ(ExpectSame(ShapeOf(text, face, size, cutSafe), DefaultBridge).Pieces, pieces) << text;
}

TEST_F(SlabCheckTest, ChecksOnSeveralThreadsAtOnceSayWhatOneThreadSays) {
  // Every thread fills the same faces' caches at once (sizes and bridges no
  // other test uses, so nothing is kept yet): glyph outlines, slabs, welded
  // glyphs, wings and welds. Each must come out as the check on its own says.
  struct TCase {
    const char* Text;
    const char* Face;
    bool CutSafe;
  };
  const TCase cases[] = {{".KATHERINE/", "Kerfline", false}, {"MARGARET", "Kerfline03", false},
                         {"LEONORA", "DejaVu Sans", false}, {".ANNA/", "DejaVu Serif", true},
                         {"Quentin", "Z003", true}};
  const double size = 73, bridge = 117;
  const int threads = 4;
  struct TResult {
    TCutFault Fault = cfNone;
    int Pieces = 0;
    size_t Marks = 0, Contours = 0;
  };
  std::vector<std::vector<TResult>> results(threads, std::vector<TResult>(std::size(cases)));
  std::vector<std::thread> running;
  for (int t = 0; t < threads; ++t)
    running.emplace_back([&, t] {
      // Each thread in its own order, so they meet at different places.
      for (size_t n = 0; n < std::size(cases); ++n) {
        const size_t i = (n + static_cast<size_t>(t)) % std::size(cases);
        const TPatternShape shape = ShapeOf(cases[i].Text, cases[i].Face, size, cases[i].CutSafe);
        const TCutCheck check = QuickCheckCut(shape, bridge);
        size_t contours = 0;
        for (const TPiece& piece : BuildGeometry(shape).Pieces) contours += 1 + piece.Holes.size();
        results[static_cast<size_t>(t)][i] = {check.Fault, check.Pieces, check.Marks.size(), contours};
      }
    });
  for (std::thread& t : running) t.join();
  for (size_t i = 0; i < std::size(cases); ++i) {
    const TCutCheck one = ExpectSame(ShapeOf(cases[i].Text, cases[i].Face, size, cases[i].CutSafe), bridge);
    size_t contours = 0;
    for (const TPiece& piece : BuildGeometry(ShapeOf(cases[i].Text, cases[i].Face, size, cases[i].CutSafe)).Pieces)
      contours += 1 + piece.Holes.size();
    for (int t = 0; t < threads; ++t) {
      const TResult& r = results[static_cast<size_t>(t)][i];
      EXPECT_EQ(r.Fault, one.Fault) << cases[i].Text << " on thread " << t;
      EXPECT_EQ(r.Pieces, one.Pieces) << cases[i].Text << " on thread " << t;
      EXPECT_EQ(r.Marks, one.Marks.size()) << cases[i].Text << " on thread " << t;
      EXPECT_EQ(r.Contours, contours) << cases[i].Text << " on thread " << t;
    }
  }
}

}  // namespace
