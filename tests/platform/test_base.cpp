/*
 * Checks the platform's base layer through its public functions: rounding, class names, error
 * messages, colours, regions, pens and raster operation codes. The tests do not depend on each
 * other's results, but regions and pens are handles counted for the whole process, so the tests
 * that make them also delete them. The error tests provoke a failure and compare the caught
 * message with the shared message table or with a literal text.
 */
#include <gtest/gtest.h>

#include "Classes.h"
#include "Gdi.h"
#include "Graphics.h"
#include "Streams.h"
#include "SysBase.h"

namespace {

class TThing : public TObject {};
class TSpecialThing : public TThing {};

TEST(Rounding, TiesGoToTheEvenNeighbour) {
  // Rounding half up or half away from zero would fail here: 0.5 gives 0 and 2.5 gives 2, while
  // 1.5 gives 2. The rows 2.4999 and 2.5001 show that the even rule applies to an exact tie and
  // not to values near it.
  const struct {
    Extended In;
    int64_t Out;
  } cases[] = {{0.5L, 0},   {1.5L, 2},    {2.5L, 2},    {3.5L, 4},    {-0.5L, 0}, {-1.5L, -2},
               {-2.5L, -2}, {2.4999L, 2}, {2.5001L, 3}, {8.3333L, 8}, {-7.6L, -8}};
  for (const auto& c : cases) EXPECT_EQ(Round(c.In), c.Out) << static_cast<double>(c.In);
}

TEST(Rounding, TruncGoesTowardsZero) {
  EXPECT_EQ(Trunc(2.9L), 2);
  EXPECT_EQ(Trunc(-2.9L), -2);
}

TEST(Rounding, MulDivRoundsHalfAwayFromZero) {
  EXPECT_EQ(MulDiv(12, 96, 72), 16);
  EXPECT_EQ(MulDiv(-16, 72, 96), -12);
  EXPECT_EQ(MulDiv(1, 3, 2), 2);    // 1.5
  EXPECT_EQ(MulDiv(-1, 3, 2), -2);  // -1.5
  // A zero divisor gives -1 instead of a trap. A real quotient can also be -1, so a caller cannot
  // tell the two apart by the result.
  EXPECT_EQ(MulDiv(5, 1, 0), -1);
  EXPECT_EQ(MulDiv(100000, 100000, 100000), 100000);  // 64-bit intermediate
}

TEST(ObjectRoot, ClassNameComesFromTheDynamicType) {
  // Held through the base type on purpose: a name taken from the static type would come out as
  // TObject.
  std::unique_ptr<TObject> p = std::make_unique<TSpecialThing>();
  EXPECT_EQ(p->ClassName(), "TSpecialThing");
  EXPECT_EQ(TThing().ClassName(), "TThing");
}

TEST(Messages, ListIndexErrorCarriesTheIndex) {
  EXPECT_EQ(FormatMessage(PlatformMessages::ListIndexError, 7), "List index out of bounds (7)");
  EListError e(FormatMessage(PlatformMessages::ListIndexError, -1));
  EXPECT_EQ(e.Message(), "List index out of bounds (-1)");
  EXPECT_THROW(throw EPrinter(PlatformMessages::NotPrinting), Exception);
}

TEST(Persistent, AssigningAnotherKindFailsWithBothClassNames) {
  // Declared inside the test body, yet the message must show the bare names TB and TA without the
  // enclosing scope.
  class TA : public TPersistent {};
  class TB : public TPersistent {};
  TA a;
  TB b;
  try {
    a.Assign(&b);
    FAIL() << "no exception";
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), "Cannot assign a TB to a TA");
  }
}

TEST(Colours, LayoutIsBlueGreenRed) {
  EXPECT_EQ(clRed, RGB(255, 0, 0));
  EXPECT_EQ(GetBValue(clBlue), 255);
  EXPECT_EQ(clSilver, 0xC0C0C0);
  // System colours are resolved to real ones, while a plain colour such as clRed passes through
  // unchanged.
  EXPECT_EQ(ColorToRGB(clWindowText), clBlack);
  EXPECT_EQ(ColorToRGB(clWindow), clWhite);
  EXPECT_EQ(ColorToRGB(clRed), clRed);
}

TEST(Regions, IntersectionOfRectangles) {
  HRGN a = CreateRectRgn(0, 0, 100, 80);
  HRGN b = CreateRectRgn(50, 40, 200, 200);
  // The first region is both destination and source, so the result replaces it: the larger left
  // and top (50, 40) with the smaller right and bottom (100, 80).
  EXPECT_EQ(CombineRgn(a, a, b, RGN_AND), SIMPLEREGION);
  EXPECT_EQ(*GetRegionRect(a), Rect(50, 40, 100, 80));
  HRGN c = CreateRectRgn(300, 300, 400, 400);
  // An empty result is not an error. The handle stays valid with an empty rectangle and still has
  // to be deleted.
  EXPECT_EQ(CombineRgn(a, a, c, RGN_AND), NULLREGION);
  EXPECT_TRUE(GetRegionRect(a)->IsEmpty());
  EXPECT_EQ(CombineRgn(a, a, 999999, RGN_AND), RGN_ERROR);
  for (HRGN h : {a, b, c}) EXPECT_TRUE(DeleteObject(h));
  // Deleting the same handle twice reports false the second time.
  EXPECT_FALSE(DeleteObject(a));
}

TEST(Pens, CosmeticGeometricAndWideClassicPens) {
  // Taken first so that the last line can prove that the refused pens left no object behind and
  // the deleted ones are gone.
  const size_t before = GdiObjectCount();
  HPEN geo = ExtCreatePen(PS_GEOMETRIC | PS_ENDCAP_SQUARE | PS_DOT, 9, {BS_SOLID, clRed, 0});
  ASSERT_NE(geo, 0u);
  EXPECT_EQ(GetPenObject(geo)->Width, 9u);
  EXPECT_EQ(GetPenObject(geo)->Style, PS_GEOMETRIC | PS_ENDCAP_SQUARE | PS_DOT);
  EXPECT_EQ(GetPenObject(geo)->Color, clRed);
  // A cosmetic pen is one pixel wide; a geometric one needs a solid brush.
  EXPECT_EQ(ExtCreatePen(PS_COSMETIC | PS_SOLID, 3, {BS_SOLID, 0, 0}), 0u);
  EXPECT_EQ(ExtCreatePen(PS_GEOMETRIC | PS_SOLID, 3, {BS_NULL, 0, 0}), 0u);
  // A wide classic pen is solid, geometric and round-capped.
  HPEN wide = CreatePen(PS_DOT, 5, clBlue);
  EXPECT_EQ(GetPenObject(wide)->Style, PS_GEOMETRIC | PS_ENDCAP_ROUND | PS_SOLID);
  // Width 0 becomes 1 and the pen stays cosmetic, so it keeps its dots; the one of width 5 above
  // lost them.
  HPEN thin = CreatePen(PS_DOT, 0, clBlue);
  EXPECT_EQ(GetPenObject(thin)->Style, PS_COSMETIC | PS_DOT);
  EXPECT_EQ(GetPenObject(thin)->Width, 1u);
  for (HPEN h : {geo, wide, thin}) DeleteObject(h);
  EXPECT_EQ(GdiObjectCount(), before);
}

TEST(RasterOps, OnlyTheFifteenNamedOperationsAreKnown) {
  for (uint32_t rop :
       {BLACKNESS, NOTSRCERASE, NOTSRCCOPY, SRCERASE, DSTINVERT, PATINVERT, SRCINVERT, SRCAND,
        MERGEPAINT, MERGECOPY, SRCCOPY, SRCPAINT, PATCOPY, PATPAINT, WHITENESS})
    EXPECT_TRUE(IsNamedRasterOp(rop)) << rop;
  EXPECT_FALSE(IsNamedRasterOp(0));
  EXPECT_FALSE(IsNamedRasterOp(0x00CC0021));
}

}  // namespace

namespace {

// The platform's errors carry the messages of its one table.
TEST(PlatformMessages, ErrorsCarryTheTableTexts) {
  const struct {
    std::function<void()> Raise;
    std::string Expected;
  } cases[] = {
      {[] { TBitmap().Canvas(); }, PlatformMessages::BitmapHasNoSize},
      {[] { TCanvas().FillRect(Rect(0, 0, 1, 1)); }, PlatformMessages::CanvasNoDrawing},
      {[] { TJPEGImage().LoadFromData("not a picture"); }, PlatformMessages::JpegError},
      {[] {
         TMemoryStream s;
         char b[4];
         s.ReadBuffer(b, 4);
       },
       PlatformMessages::StreamReadError},
      {[] {
         TPen pen;
         TBrush brush;
         pen.Assign(&brush);
       },
       "Cannot assign a TBrush to a TPen"},
  };
  for (const auto& c : cases) {
    try {
      c.Raise();
      // ADD_FAILURE records the miss without leaving the test, so the remaining rows still run.
      ADD_FAILURE() << "no error for " << c.Expected;
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), c.Expected);
    }
  }
  EXPECT_EQ(FormatMessage(PlatformMessages::PrintingFailed, "Queue", "refused"),
            "Printing to Queue failed: refused");
}

}  // namespace
