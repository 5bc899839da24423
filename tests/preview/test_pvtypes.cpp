/*
 * Pins down the preview's basic value types: lengths stored as whole hundredths of a millimetre,
 * unit conversion, paper sizes, enumeration ordinals, text flags and pen scaling. Change events go
 * to an EventCounter, whose count and sender list show when a setter or Assign fires and for which
 * object. The pen tests pass a pen through ApplyScaledPen and read back what a recording device
 * was given. They also change the global MetafileDpi, which another test expects at 600, so their
 * fixture has to restore it.
 */
#include <gtest/gtest.h>

#include "PvPreview.h"
#include "PvTypes.h"
#include "RecordingDevice.h"

namespace {

// The handler captures this, so a counter must outlive the values that use it; the tests declare
// it first so that it is destroyed last.
struct EventCounter {
  int Count = 0;
  std::vector<TObject*> Senders;
  TNotifyEvent Handler() {
    return [this](TObject* Sender) {
      ++Count;
      Senders.push_back(Sender);
    };
  }
};

TEST(PvValue, WritesFireOnlyWhenTheStoredIntegerChanges) {
  EventCounter events;
  TPvValue v;
  v.OnChange = events.Handler();
  // A new value already holds 0, so storing 0 is no change.
  v.SetAsHundredthsMm(0);
  EXPECT_EQ(events.Count, 0);
  v.SetAsHundredthsMm(2540);
  v.SetAsHundredthsMm(2540);
  v.SetAsInches(1);  // rounds to the same integer
  EXPECT_EQ(events.Count, 1);
  EXPECT_EQ(events.Senders[0], &v);
  TPvValue same(2540, nullptr), other(-300, nullptr);
  // Assign compares stored numbers, not objects: 2540 over 2540 stays silent.
  v.Assign(&same);
  EXPECT_EQ(events.Count, 1);
  v.Assign(&other);  // negative lengths are kept as given
  EXPECT_EQ(events.Count, 2);
  EXPECT_EQ(v.AsHundredthsMm(), -300);
}

TEST(PvValue, CreatingWithAValueFiresNothing) {
  EventCounter events;
  TPvValue v(1234, events.Handler());
  EXPECT_EQ(v.AsHundredthsMm(), 1234);
  EXPECT_EQ(events.Count, 0);
  // Changed fires without any new number, so callers can announce a change themselves.
  v.Changed();
  EXPECT_EQ(events.Count, 1);
}

TEST(PvValue, InchesAndPixels) {
  TPvValue v;
  v.SetAsHundredthsMm(2540);
  EXPECT_EQ(v.AsInches(), 1.0L);
  EXPECT_EQ(v.AsPixels(600), 600);
  EXPECT_EQ(v.AsPixels(96), 96);
  v.SetAsHundredthsMm(0);
  // The resolution comes first, then the pixels: 600 * 2540 / 600 = 2540.
  v.SetAsPixels(600, 600);
  EXPECT_EQ(v.AsHundredthsMm(), 2540);

  // Pixels are Stored * Dpi / 2540 with halves going to the even number: 1270 at 1 dpi is 0.5 and
  // gives 0, 3810 is 1.5 and gives 2, 6350 is 2.5 and gives 2. 2000 at 96 dpi is 75.59, hence 76.
  const struct {
    int32_t Stored;
    int Dpi;
    int32_t Pixels;
  } cases[] = {
      {1270, 1, 0},     {3810, 1, 2},       {6350, 1, 2},  // ties to even
      {2000, 600, 472}, {2000, 300, 236},   {2000, 96, 76},
      {-1270, 1, 0},    {21590, 600, 5100}, {27940, 600, 6600},
  };
  for (const auto& c : cases) {
    v.SetAsHundredthsMm(c.Stored);
    EXPECT_EQ(v.AsPixels(c.Dpi), c.Pixels) << c.Stored << " at " << c.Dpi;
  }
  // Going through pixels loses precision: 2000 became 472 pixels above, and 472 comes back as
  // 1998.
  v.SetAsPixels(600, 472);
  EXPECT_EQ(v.AsHundredthsMm(), 1998);  // 472 * 2540 / 600 = 1998.13
  v.SetAsPixels(2, 1);
  EXPECT_EQ(v.AsHundredthsMm(), 1270);
  // The product is just under 2000, so truncating instead of rounding would store 1999.
  v.SetAsInches(0.7874015748L);
  EXPECT_EQ(v.AsHundredthsMm(), 2000);
}

TEST(PvValueSize, FiresOncePerChangedMember) {
  EventCounter events;
  TPvValueSize size;
  size.OnChange = events.Handler();
  TPvValueSize source;
  source.Height()->SetAsHundredthsMm(27940);
  source.Width()->SetAsHundredthsMm(21590);
  size.Assign(&source);
  EXPECT_EQ(events.Count, 2);
  // A size reports itself as the sender, whereas the rectangle below reports the member that
  // changed.
  EXPECT_EQ(events.Senders[0], &size);
  size.Assign(&source);
  EXPECT_EQ(events.Count, 2);
  source.Width()->SetAsHundredthsMm(1);
  size.Assign(&source);
  EXPECT_EQ(events.Count, 3);
  EXPECT_EQ(size.Width()->AsHundredthsMm(), 1);
  EXPECT_EQ(size.Height()->AsHundredthsMm(), 27940);
}

TEST(PvValueRect, SharedHandlerAndMemberOrder) {
  EventCounter events;
  TPvValueRect r(Rect(1, 2, 3, 4), events.Handler());
  EXPECT_EQ(events.Count, 0);
  EXPECT_EQ(r.Left()->AsHundredthsMm(), 1);
  EXPECT_EQ(r.Bottom()->AsHundredthsMm(), 4);
  TPvValueRect src(Rect(1, 20, 3, 40), nullptr);
  r.Assign(&src);
  // Only 2 to 20 and 4 to 40 differ, so the unchanged left and right stay silent and top comes
  // before bottom.
  EXPECT_EQ(events.Senders, (std::vector<TObject*>{r.Top(), r.Bottom()}));
  TPvValueRect plain;
  EXPECT_EQ(plain.Right()->AsHundredthsMm(), 0);
}

TEST(ConvertUnits, ExactConversions) {
  EXPECT_EQ(ConvertUnits(1, pvInches, pvTwips), 1440.0L);
  EXPECT_EQ(ConvertUnits(1, pvMillimeters, pvHundredthsMm), 100.0L);
  EXPECT_EQ(ConvertUnits(96, pvScreenPixels, pvHundredthsMm), 2540.0L);
  EXPECT_EQ(ConvertUnits(2540, pvHundredthsMm, pvInches), 1.0L);
  EXPECT_EQ(ConvertUnits(3, pvCentimeters, pvMillimeters), 30.0L);
  EXPECT_EQ(ConvertUnits(1440, pvTwips, pvScreenPixels), 96.0L);
  EXPECT_EQ(ConvertUnits(12.345L, pvTwips, pvTwips), 12.345L);
  // Neighbouring doubles near 15 lie about 1.8e-15 apart, so this tolerance still demands exactly
  // 15.0 after the cast, while allowing an error in the extra bits of Extended.
  EXPECT_NEAR(static_cast<double>(ConvertUnits(1, pvScreenPixels, pvTwips)), 15.0, 1e-15);
  // Out-of-range units leave the value unchanged at that step.
  EXPECT_EQ(ConvertUnits(5, static_cast<TPvUnit>(99), pvHundredthsMm), 5.0L);
}

TEST(ConvertUnits, ArrayConvertsEachOfEight) {
  std::array<Extended, 8> src{0, 2540, 5080, 1270, -2540, 254, 25400, 1};
  std::array<Extended, 8> dst{};
  ConvertUnitArray(src, pvHundredthsMm, pvInches, dst);
  // Exact equality means that the array form must give the same result as the single conversion to
  // the last bit.
  for (size_t i = 0; i < 8; ++i) EXPECT_EQ(dst[i], ConvertUnits(src[i], pvHundredthsMm, pvInches));
  EXPECT_EQ(dst[1], 1.0L);
  EXPECT_EQ(dst[4], -1.0L);
}

TEST(PaperSizes, InchesRoundTripToTheTable) {
  const struct {
    TPvPaperSize Paper;
    int32_t W, H;
  } table[] = {{A3, 29700, 42000},    {A4, 21000, 29700},    {A5, 14850, 21000},
               {A6, 10500, 14850},    {B5, 17600, 25000},    {C5, 16300, 22900},
               {Legal, 21590, 35560}, {Letter, 21590, 27940}};
  for (const auto& row : table) {
    // The inches must be precise enough to round back to the table's integer: A4 is 21000 / 2540 =
    // 8.2677 inches wide and must return 21000.
    const TPvFloatSize s = PaperSizeInches(row.Paper);
    TPvValue w, h;
    w.SetAsInches(s.Width);
    h.SetAsInches(s.Height);
    EXPECT_EQ(w.AsHundredthsMm(), row.W) << row.Paper;
    EXPECT_EQ(h.AsHundredthsMm(), row.H) << row.Paper;
    // Sizes are given upright; turning them for landscape is left to the caller.
    EXPECT_LT(s.Width, s.Height);
  }
  const TPvFloatSize letter = PaperSizeInches(Letter);
  EXPECT_EQ(letter.Width, 8.5L);
  EXPECT_EQ(letter.Height, 11.0L);
  EXPECT_EQ(Round(letter.Width * 600), 5100);
  EXPECT_EQ(Round(letter.Height * 600), 6600);
}

TEST(FloatRecords, BuildersKeepTheStorageOrder) {
  const TPvFloatSize s = FloatSize(11, 8.5L);  // width first
  EXPECT_EQ(s.Width, 11.0L);
  EXPECT_EQ(s.Height, 8.5L);
  const TPvFloatRect r = FloatRect(1, 2, 3, 4);
  EXPECT_EQ(r.Top, 2.0L);
  EXPECT_EQ(r.Bottom, 4.0L);
  EXPECT_EQ(FloatPoint(5, 6).Y, 6.0L);
}

// An enumerator inserted or moved shifts the ones after it, which these numbers catch.
TEST(Enumerations, OrdinalOrder) {
  EXPECT_EQ(pvLandscape, 1);
  EXPECT_EQ(Letter, 7);
  EXPECT_EQ(Custom, 8);
  EXPECT_EQ(pvFourPage, 2);
  EXPECT_EQ(pvVariableZoom, 1);
  EXPECT_EQ(fromHeaderLine, 3);
  EXPECT_EQ(pvMonochrome, 1);
  EXPECT_EQ(pvHigh, 3);
  EXPECT_EQ(pvCourse, 1);
  EXPECT_EQ(pvGrayScale, 4);
  EXPECT_EQ(pvVertDuplex, 2);
  EXPECT_EQ(pvTwips, 5);
  // MetafileDpi is a variable, so this holds only while other tests put it back.
  EXPECT_EQ(MetafileDpi, 600);
}

TEST(TextFlags, AlignmentAndLayout) {
  EXPECT_EQ(AlignmentToTextFlags(taLeftJustify), 0);
  EXPECT_EQ(AlignmentToTextFlags(taRightJustify), 2);
  EXPECT_EQ(AlignmentToTextFlags(taCenter), 1);
  EXPECT_EQ(LayoutToTextFlags(tlTop), 0);
  // The layout bits do not overlap the alignment values 1 and 2, so both results can be combined
  // with a bitwise or.
  EXPECT_EQ(LayoutToTextFlags(tlCenter), 0x24);
  EXPECT_EQ(LayoutToTextFlags(tlBottom), 0x28);
}

class ScaledPen : public ::testing::Test {
 protected:
  // Runs after failed expectations too, so a 72 dpi case cannot leak into other tests.
  void TearDown() override { MetafileDpi = DefaultMetafileDpi; }
  // The pen the canvas hands the device after ApplyScaledPen.
  TLogPen Applied(TPenStyle Style, int Width, TColor Color = clRed) {
    TRecordingDevice dev(TDeviceCaps::ForSurface(6600, 5100, MetafileDpi));
    TCanvas canvas(&dev);
    TPen pen;
    pen.SetStyle(Style);
    pen.SetWidth(Width);
    pen.SetColor(Color);
    canvas.Pen()->Assign(&pen);
    ApplyScaledPen(&pen, &canvas);
    canvas.MoveTo(0, 0);
    return dev.CurrentPen();
  }
};

TEST_F(ScaledPen, WidthsCountQuarterPoints) {
  const uint32_t geo = PS_GEOMETRIC | PS_ENDCAP_SQUARE;
  // Dots are Width * Dpi / 288, a quarter of a point each at 72 points per inch: 3 at 600 dpi is
  // 6.25, so 6. A solid pen keeps that result, but a dotted one thinner than a point is raised to
  // Round(Dpi / 72 + 0.5), which is Round(8.83) = 9 at 600 dpi.
  const struct {
    TPenStyle Style;
    int Width;
    int Dpi;
    TLogPen Expected;
  } cases[] = {
      {psSolid, 4, 600, {geo | PS_SOLID, 8, clRed}},  // 8.33 rounds to 8
      {psDot, 2, 600, {geo | PS_DOT, 9, clRed}},      // 4 is under 8.33: at least 9
      {psDash, 8, 600, {geo | PS_DASH, 17, clRed}},   // 16.67 is not under 17
      {psInsideFrame, 3, 600, {geo | PS_SOLID, 6, clRed}},
      {psClear, 12, 600, {geo | PS_NULL, 25, clRed}},
      {psSolid, 4, 72, {geo | PS_SOLID, 1, clRed}},
      {psDot, 4, 72, {geo | PS_DOT, 1, clRed}},  // 1 is not under 1
      {psDot, 2, 72, {geo | PS_DOT, 2, clRed}},  // Round(0.5) = 0, then Round(1.5) = 2
  };
  for (const auto& c : cases) {
    // Must precede Applied, which builds its device from this resolution.
    MetafileDpi = c.Dpi;
    EXPECT_EQ(Applied(c.Style, c.Width), c.Expected) << c.Style << " " << c.Width << " " << c.Dpi;
  }
}

// Width 1 skips the scaling, which would have given 2 dots at 600 dpi, and stays a cosmetic pen
// with its style and colour.
TEST_F(ScaledPen, ThinPensAreLeftAlone) {
  const TLogPen p = Applied(psDot, 1, clBlue);
  EXPECT_EQ(p.Style, PS_COSMETIC | PS_DOT);
  EXPECT_EQ(p.Width, 1u);
  EXPECT_EQ(p.Color, clBlue);
}

TEST(PenStyles, MapToPlatformPenTypes) {
  EXPECT_EQ(PenStyleToPenType(psSolid), PS_SOLID);
  EXPECT_EQ(PenStyleToPenType(psDash), 1u);
  EXPECT_EQ(PenStyleToPenType(psDot), 2u);
  EXPECT_EQ(PenStyleToPenType(psDashDot), 3u);
  EXPECT_EQ(PenStyleToPenType(psDashDotDot), 4u);
  EXPECT_EQ(PenStyleToPenType(psClear), PS_NULL);
  // Shares its type with psSolid, so the mapping cannot be reversed.
  EXPECT_EQ(PenStyleToPenType(psInsideFrame), PS_SOLID);
}

// About takes its text from the class name, so this empty class is enough; the unnamed namespace
// must not show up in the result.
class TPvRtfPreview : public TPvComponent {};

TEST(About, ReadsClassNameAndVersionAndIgnoresWrites) {
  TPvPreview preview(nullptr);
  EXPECT_EQ(preview.About(), "TPvPreview v2.61");
  preview.SetAbout("anything");
  EXPECT_EQ(preview.About(), "TPvPreview v2.61");
  TPvRtfPreview rtf;
  EXPECT_EQ(rtf.About(), "TPvRtfPreview v2.61");
}

}  // namespace
