// Pictures in their own file formats: each reads exactly its own bytes, so
// that other data may follow it, and refuses damaged data without change.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <functional>

#include "../TestPictures.h"
#include "Graphics.h"
#include "PainterDevice.h"

namespace {

std::string Saved(const TGraphic& G) {
  TStringStream s;
  G.SaveToStream(s);
  return s.DataString();
}

struct TPictureCase {
  const char* Name;
  std::function<std::unique_ptr<TGraphic>()> Make;
  std::function<std::unique_ptr<TGraphic>()> Empty;
};

const std::vector<TPictureCase>& Cases() {
  static const std::vector<TPictureCase> cases = {
      {"metafile", [] { return TestMetafile(); }, [] { return std::make_unique<TMetafile>(); }},
      {"bitmap", [] { return TestBitmap(); }, [] { return std::make_unique<TBitmap>(); }},
      {"JPEG", [] { return TestJpeg(); }, [] { return std::make_unique<TJPEGImage>(); }},
      {"icon", [] { return TestIcon(); }, [] { return std::make_unique<TIcon>(); }},
  };
  return cases;
}

TEST(PictureFiles, EachReadsItsOwnBytesAndNoMore) {
  for (const TPictureCase& c : Cases()) {
    SCOPED_TRACE(c.Name);
    auto original = c.Make();
    const std::string file = Saved(*original);
    ASSERT_FALSE(file.empty());
    TStringStream s(file + "TAIL");
    auto back = c.Empty();
    back->LoadFromStream(s);
    EXPECT_EQ(s.Position(), static_cast<int64_t>(file.size()));
    EXPECT_EQ(back->Width(), original->Width());
    EXPECT_EQ(back->Height(), original->Height());
    EXPECT_EQ(Saved(*back), file);
  }
  // The bitmap keeps its pixels.
  TStringStream s(Saved(*TestBitmap()));
  TBitmap b;
  b.LoadFromStream(s);
  EXPECT_EQ(b.Pixel(0, 0), clRed);
  EXPECT_EQ(b.Pixel(1, 2), clLime);
  EXPECT_EQ(b.Pixel(3, 1), clWhite);
}

TEST(PictureFiles, DamagedDataFailsAndChangesNothing) {
  for (const TPictureCase& c : Cases()) {
    SCOPED_TRACE(c.Name);
    const std::string file = Saved(*c.Make());
    const std::vector<std::string> damaged = {
        "", file.substr(0, 5), file.substr(0, file.size() - 1), std::string(file.size(), '\x7f')};
    for (const std::string& d : damaged) {
      auto target = c.Make();
      const std::string before = Saved(*target);
      TStringStream s(d);
      EXPECT_THROW(target->LoadFromStream(s), EInvalidGraphic) << d.size();
      EXPECT_EQ(Saved(*target), before);
    }
  }
}

TEST(PictureFiles, LengthsInHeadersAreChecked) {
  // A bitmap whose header claims more than there is.
  std::string bmp = Saved(*TestBitmap());
  const uint32_t huge = 0x7fffffff;
  std::memcpy(bmp.data() + 2, &huge, 4);
  TStringStream s1(bmp);
  TBitmap b;
  EXPECT_THROW(b.LoadFromStream(s1), EInvalidGraphic);
  // An icon whose image lies beyond the data.
  std::string ico = Saved(*TestIcon());
  const uint32_t far = 1u << 30;
  std::memcpy(ico.data() + 6 + 12, &far, 4);
  TStringStream s2(ico);
  TIcon i;
  EXPECT_THROW(i.LoadFromStream(s2), EInvalidGraphic);
  // A metafile whose recording is said to be longer than the data.
  std::string mf = Saved(*TestMetafile());
  std::memcpy(mf.data() + 8, &huge, 4);
  TStringStream s3(mf);
  TMetafile m;
  EXPECT_THROW(m.LoadFromStream(s3), EInvalidGraphic);
}

TEST(PictureFiles, AnIconShowsWhatIsBehindItsClearPart) {
  QImage img(32, 16, QImage::Format_RGB32);
  img.fill(Qt::yellow);
  {
    QPainter p(&img);
    TPainterDevice d(&p, TDeviceCaps::ForSurface(32, 16, 96));
    TCanvas c(&d);
    c.StretchDraw(Rect(0, 0, 32, 16), TestIcon().get());
  }
  EXPECT_EQ(img.pixelColor(4, 8), QColor(Qt::yellow));
  EXPECT_EQ(img.pixelColor(28, 8), QColor(Qt::red));
}

}  // namespace
