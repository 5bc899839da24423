// The size chosen in the editor is the size printed: the point size travels
// exactly through RTF, the holder and its layout for the printer.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QRawFont>

#include <regex>

#include "PainterDevice.h"
#include "RichEdit.h"

namespace {

std::string RtfOf(TCustomRichEdit& Edit) {
  std::string rtf;
  Edit.StreamOut(SF_RTF, [&rtf](uint8_t* Buffer, int32_t Count, int32_t& Done) {
    rtf.append(reinterpret_cast<char*>(Buffer), static_cast<size_t>(Count));
    Done = Count;
    return 0;
  });
  return rtf;
}

// The ink height of the tallest vertical stroke, with antialiased edges
// counted by their coverage: sub-pixel exact for an upright stem.
double StemHeight(const QImage& Image) {
  double best = 0;
  for (int x = 0; x < Image.width(); ++x) {
    double sum = 0;
    for (int y = 0; y < Image.height(); ++y) sum += (255 - qGray(Image.pixel(x, y))) / 255.0;
    best = std::max(best, sum);
  }
  return best;
}

TEST(SizeChosen, ReachesRtfAndThePrintedPage) {
  constexpr int dpi = 600;
  const QRawFont raw = QRawFont::fromFont(QFont("DejaVu Sans"));
  ASSERT_TRUE(raw.isValid());
  const auto glyphs = raw.glyphIndexesForString("H");
  ASSERT_EQ(glyphs.size(), 1);
  for (int size : {50, 51, 72, 100, 125, 150, 175, 199, 200}) {
    SCOPED_TRACE(size);
    TRichEdit editor;
    editor.SetPlainText(true);
    editor.Font()->SetName("DejaVu Sans");
    editor.Font()->SetSize(size);
    editor.SetText("H");
    const std::string rtf = RtfOf(editor);
    std::smatch m;
    ASSERT_TRUE(std::regex_search(rtf, m, std::regex(R"(\\fs(\d+))")));
    EXPECT_EQ(std::stoi(m[1]), 2 * size);

    TRichEdit holder;
    holder.ReplaceSel(rtf);
    ASSERT_EQ(holder.Content().Paragraphs.at(0).Runs.at(0).HalfPoints, 2 * size);

    // Printed at 600 dpi: the H stands as tall as the font's H at that
    // pixel size.
    const int w = 2400, h = 2400;
    QImage page(w, h, QImage::Format_RGB32);
    page.fill(Qt::white);
    {
      QPainter p(&page);
      TPainterDevice printer(&p, TDeviceCaps::ForSurface(w, h, dpi));
      const TRect rc{0, 0, w * 1440 / dpi, h * 1440 / dpi};
      TFormatRange r{&printer, &printer, rc, rc, {0, -1}};
      holder.FormatRange(true, &r);
      holder.FormatRange(false, nullptr);
    }
    QRawFont atSize = raw;
    atSize.setPixelSize(size * dpi / 72.0);
    const double capHeight = atSize.pathForGlyph(glyphs[0]).boundingRect().height();
    // Half a point too large is 3 pixels on a 200 pt H, 0.75 on a 50 pt one;
    // the rasteriser's edges give about a quarter of a pixel.
    EXPECT_NEAR(StemHeight(page), capHeight, 0.5) << "pixel size " << size * dpi / 72.0;
  }
}

}  // namespace
