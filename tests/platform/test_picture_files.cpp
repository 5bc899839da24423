// Pictures in their own file formats: each reads exactly its own bytes, so
// that other data may follow it, and refuses damaged data without change.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <cstring>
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

// Headers that declare a picture beyond 20,000 pixels a side or 100
// megapixels fail when read, before anything that size is made; up to the
// bounds they read.
TEST(PictureFiles, PicturesBeyondASaneSizeFailWhenRead) {
  auto put32 = [](std::string& B, size_t At, uint32_t V) { std::memcpy(B.data() + At, &V, 4); };
  auto put16be = [](std::string& B, size_t At, uint16_t V) {
    B[At] = static_cast<char>(V >> 8);
    B[At + 1] = static_cast<char>(V & 0xff);
  };
  // The metafile's width and height are its first two values.
  auto metafile = [&](uint32_t W, uint32_t H) {
    std::string b = Saved(*TestMetafile());
    put32(b, 0, W);
    put32(b, 4, H);
    return b;
  };
  // A BMP's info header holds its width and height at 18 and 22.
  auto bitmap = [&](uint32_t W, uint32_t H) {
    std::string b = Saved(*TestBitmap());
    put32(b, 18, W);
    put32(b, 22, H);
    return b;
  };
  // A JPEG's frame header: FF C0, length, precision, then height and width.
  auto jpeg = [&](uint16_t W, uint16_t H) {
    std::string b = Saved(*TestJpeg());
    const size_t sof = b.find("\xFF\xC0");
    EXPECT_NE(sof, std::string::npos);
    put16be(b, sof + 5, H);
    put16be(b, sof + 7, W);
    return b;
  };
  // Real pictures of a given size in each format.
  auto real = [](int W, int H, const char* Format) {
    QImage img(W, H, QImage::Format_RGB32);
    img.fill(Qt::gray);
    return Encode(img, Format);
  };
  const struct {
    const char* Name;
    std::string Data;
    std::function<std::unique_ptr<TGraphic>()> Empty;
    bool Reads;
  } cases[] = {
      {"metafile 20000 x 5000", metafile(20000, 5000), [] { return std::make_unique<TMetafile>(); },
       true},
      {"metafile 20001 x 1", metafile(20001, 1), [] { return std::make_unique<TMetafile>(); },
       false},
      {"metafile 1 x 20001", metafile(1, 20001), [] { return std::make_unique<TMetafile>(); },
       false},
      {"metafile 10001 x 10000", metafile(10001, 10000),
       [] { return std::make_unique<TMetafile>(); }, false},
      {"bitmap 20000 x 1", real(20000, 1, "BMP"), [] { return std::make_unique<TBitmap>(); }, true},
      {"bitmap 20001 x 1", real(20001, 1, "BMP"), [] { return std::make_unique<TBitmap>(); },
       false},
      {"bitmap said 15000 x 15000", bitmap(15000, 15000),
       [] { return std::make_unique<TBitmap>(); }, false},
      {"JPEG 20000 x 8", real(20000, 8, "JPEG"), [] { return std::make_unique<TJPEGImage>(); },
       true},
      {"JPEG 8 x 20001", real(8, 20001, "JPEG"), [] { return std::make_unique<TJPEGImage>(); },
       false},
      {"JPEG said 12000 x 12000", jpeg(12000, 12000), [] { return std::make_unique<TJPEGImage>(); },
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    auto target = c.Empty();
    TStringStream s(c.Data);
    if (c.Reads) {
      EXPECT_NO_THROW(target->LoadFromStream(s));
    } else {
      EXPECT_THROW(target->LoadFromStream(s), EInvalidGraphic);
      EXPECT_TRUE(target->Empty());
    }
  }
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
