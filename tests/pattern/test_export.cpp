// Export read back as a cutter, a CAD program or a print shop reads it: the
// SVG rendered by librsvg, the DXF read by ezdxf, the PDF by poppler. Each
// has the pattern's exact size.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <sys/stat.h>

#include <cmath>
#include <string>
#include <system_error>
#include <vector>

#include "FullFolder.h"
#include "PatternExport.h"
#include "PatternFonts.h"
#include "PatternGeometry.h"
#include "SysBase.h"

namespace {

using namespace Pattern;

// Exports one small pattern as SVG, DXF and PDF and measures the results with outside programs, so
// a size mistake shared by the geometry and a writer's own figures would still show. The fixture
// builds the shape and its geometry afresh for each test; rendered pages become images, whose dark
// pixels are boxed and turned back into millimetres. Other tests force failures and check that the
// old file, its permissions and a link to it survive. The last one covers export kinds and default
// names without the fixture.
constexpr int Dpi = 600;
// About 0.042 mm. The size checks allow one such pixel on top of their own tolerance, since an
// edge can fall anywhere within a pixel.
constexpr double MmPerPixel = 25.4 / Dpi;

// Returns what the program printed. A program that cannot start, runs past two minutes, crashes or
// exits with an error is recorded as a failure and yields an empty string; the caller goes on, so
// it must check the result before indexing into it.
QString RunTool(const QString& Program, const QStringList& Args) {
  QProcess p;
  p.start(Program, Args);
  if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
    ADD_FAILURE() << Program.toStdString() << " failed: " << p.readAllStandardError().toStdString();
    return {};
  }
  return QString::fromUtf8(p.readAllStandardOutput());
}

// The box of the pixels darker than half, in pixels; the count of them.
QRect InkBox(const QImage& Image, int* Count = nullptr) {
  // The box starts inside out, so the first dark pixel sets all four sides. If none is found,
  // right stays -1, which the return turns into a null rectangle.
  int left = Image.width(), top = Image.height(), right = -1, bottom = -1, n = 0;
  // qGray, not a grey conversion: that one works in linear light, where
  // pure red lands on the threshold.
  const QImage rgb = Image.convertToFormat(QImage::Format_RGB32);
  for (int y = 0; y < rgb.height(); ++y) {
    // A row may be read as QRgb values only because the image was converted to 32 bits a pixel
    // above.
    const QRgb* row = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
    // Pure red has a qGray of 255 * 11 / 32 = 87, below 128, so the red SVG counts as ink; white,
    // at 255, does not.
    for (int x = 0; x < rgb.width(); ++x)
      if (qGray(row[x]) < 128) {
        left = std::min(left, x), right = std::max(right, x);
        top = std::min(top, y), bottom = std::max(bottom, y);
        ++n;
      }
  }
  if (Count) *Count = n;
  // A QRect made from two corner points includes both, so its width is right - left + 1, the
  // number of pixels covered.
  return right < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

class ExportTest : public ::testing::Test {
 protected:
  // Runs once before the suite's first test, so the faces are registered by the time SetUp asks
  // for one by name.
  static void SetUpTestSuite() { RegisterPatternFonts({QStringLiteral(KERFLINE_TEST_FONTS_DIR)}); }
  // A failed ASSERT in SetUp keeps the test body from running, so the tests can rely on a usable
  // folder and on geometry of exactly one piece.
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    TPatternSpec spec;
    spec.Text = ".LEO/";
    spec.Face = "Kerfline";
    spec.Size = 200;
    shape = TPatternShape(spec);
    geometry = BuildGeometry(shape);
    ASSERT_EQ(geometry.Pieces.size(), 1u);
  }
  std::string File(const char* Name) const { return dir.filePath(Name).toStdString(); }
  // Draws the file at Dpi in both directions on white, since a transparent background would
  // confuse the ink count. Each call overwrites the same PNG, but the returned image is already
  // loaded and does not change with it.
  QImage RenderSvg(const std::string& Svg) {
    const QString png = dir.filePath("svg.png");
    RunTool("rsvg-convert", {"-d", QString::number(Dpi), "-p", QString::number(Dpi), "-b", "white", "-o",
                         png, QString::fromStdString(Svg)});
    return QImage(png);
  }
  // Belongs to one test and is deleted with its contents afterwards, so a test that lists the
  // folder sees only its own files.
  QTemporaryDir dir;
  TPatternShape shape;
  TPatternGeometry geometry;
};

TEST_F(ExportTest, GeometryIsTheInksSize) {
  // Dividing by GeoPerUnit brings the geometry to the ink's hundredths of a millimetre, so the
  // tolerance of 2 is 0.02 mm.
  EXPECT_NEAR(geometry.Width() / GeoPerUnit, shape.Ink().Width(), 2);
  EXPECT_NEAR(geometry.Height() / GeoPerUnit, shape.Ink().Height(), 2);
}

TEST_F(ExportTest, SvgRendersAtThePatternsSizeFilledOrAsAnOutline) {
  TExportOptions options;
  // The ampersand and angle brackets are markup in XML and must come out escaped in the title.
  options.Title = ".LEO/ & <co>";
  options.Color = clRed;
  const std::string svg = File("leo.svg");
  ExportGeometry(geometry, svg, ekSvg, options);
  const std::string text = SvgDocument(geometry, options);
  EXPECT_NE(text.find("fill=\"#ff0000\" fill-rule=\"evenodd\""), std::string::npos);
  EXPECT_NE(text.find("<title>.LEO/ &amp; &lt;co&gt;</title>"), std::string::npos);
  // The geometry is in micrometres, so dividing by 1000 gives millimetres.
  const double w = geometry.Width() / 1000, h = geometry.Height() / 1000;
  char head[160];
  // The page size in millimetres and the viewBox carry the same numbers, which makes one drawing
  // unit one millimetre. The outline's stroke width of 0.1 is therefore 0.1 mm.
  std::snprintf(head, sizeof head, "width=\"%.3fmm\" height=\"%.3fmm\" viewBox=\"0 0 %.3f %.3f\"", w, h,
                w, h);
  EXPECT_NE(text.find(head), std::string::npos) << head;
  const QImage filled = RenderSvg(svg);
  int filledInk = 0;
  const QRect box = InkBox(filled, &filledInk);
  ASSERT_FALSE(box.isNull());
  EXPECT_NEAR(box.width() * MmPerPixel, w, 0.05 + MmPerPixel);
  EXPECT_NEAR(box.height() * MmPerPixel, h, 0.05 + MmPerPixel);
  // The ink must begin at the page's corner: the SVG has no margin, unlike the PDF.
  EXPECT_LE(box.left(), 1);
  EXPECT_LE(box.top(), 1);

  options.OutlineOnly = true;
  const std::string outline = File("leo-outline.svg");
  ExportGeometry(geometry, outline, ekSvg, options);
  QFile read(QString::fromStdString(outline));
  ASSERT_TRUE(read.open(QIODevice::ReadOnly));
  const QString content = QString::fromUtf8(read.readAll());
  EXPECT_FALSE(content.contains("fill=\"#")) << "an outline has no fill";
  EXPECT_TRUE(content.contains("fill=\"none\" stroke=\"#ff0000\" stroke-width=\"0.1\""));
  int lineInk = 0;
  const QRect lineBox = InkBox(RenderSvg(outline), &lineInk);
  // The hairline traces the same box, and the letters' insides stay empty.
  EXPECT_NEAR(lineBox.width() * MmPerPixel, w, 0.1 + 2 * MmPerPixel);
  // Both images have the same scale, so pixel counts compare directly; a filled letter in the
  // outline file would push its count past a quarter.
  EXPECT_LT(lineInk, filledInk / 4);
}

TEST_F(ExportTest, DxfReadsBackInMillimetresWithOneClosedPolylinePerContour) {
  const std::string dxf = File("leo.dxf");
  ExportGeometry(geometry, dxf, ekDxf, {});
  // Prints eight values on one line. The layer names are compared inside the script, so they come
  // out as a single True or False and cannot add spaces that would upset the split.
  const QString script = R"(
import sys, ezdxf
doc = ezdxf.readfile(sys.argv[1])
lines = list(doc.modelspace().query('POLYLINE'))
xs = [v.dxf.location.x for p in lines for v in p.vertices]
ys = [v.dxf.location.y for p in lines for v in p.vertices]
print(doc.header.get('$INSUNITS'), len(lines), all(p.is_closed for p in lines),
      set(p.dxf.layer for p in lines) == {'PATTERN'}, min(xs), min(ys), max(xs), max(ys))
)";
  const QStringList out = RunTool("/usr/bin/python3", {"-c", script, QString::fromStdString(dxf)})
                              .trimmed()
                              .split(' ');
  // Must stop the test, as the lines below index up to out[7]; a failed script leaves one empty
  // string after the split.
  ASSERT_EQ(out.size(), 8) << out.join(' ').toStdString();
  size_t contours = 0;
  // One polyline for a piece's outer edge and one for each hole: a piece with two holes needs
  // three.
  for (const TPiece& piece : geometry.Pieces) contours += 1 + piece.Holes.size();
  EXPECT_EQ(out[0], "4");  // millimetres
  EXPECT_EQ(out[1].toULongLong(), contours);
  EXPECT_EQ(out[2], "True");
  EXPECT_EQ(out[3], "True");
  // With the minimum at 0 on both axes, the maxima below are the drawing's width and height.
  EXPECT_NEAR(out[4].toDouble(), 0, 0.001);
  EXPECT_NEAR(out[5].toDouble(), 0, 0.001);
  EXPECT_NEAR(out[6].toDouble(), geometry.Width() / 1000, 0.001);
  EXPECT_NEAR(out[7].toDouble(), geometry.Height() / 1000, 0.001);
}

TEST_F(ExportTest, PdfIsOnePageThePatternsSizeWithItsMargin) {
  const std::string pdf = File("leo.pdf");
  ExportGeometry(geometry, pdf, ekPdf, {});
  const QString info = RunTool("pdfinfo", {QString::fromStdString(pdf)});
  // The line end in the pattern matters: without it, 10 or 12 pages would match as well.
  EXPECT_TRUE(info.contains(QRegularExpression("Pages:\\s+1\\n"))) << info.toStdString();
  const QRegularExpressionMatch size =
      QRegularExpression("Page size:\\s+([0-9.]+) x ([0-9.]+) pts").match(info);
  ASSERT_TRUE(size.hasMatch()) << info.toStdString();
  const double margin = PdfPageMargin / 100;
  const double w = geometry.Width() / 1000, h = geometry.Height() / 1000;
  // The ink and 10 mm on each side exactly, not rounded to whole points.
  EXPECT_NEAR(size.captured(1).toDouble() * 25.4 / 72, w + 2 * margin, 0.05);
  // A point is 25.4 / 72, about 0.353 mm, so rounding to whole points could shift a side by up to
  // 0.176 mm, well beyond the 0.05 mm allowed.
  EXPECT_NEAR(size.captured(2).toDouble() * 25.4 / 72, h + 2 * margin, 0.05);
  const QString base = dir.filePath("pdf");
  // With -singlefile the output is the base name plus ".png" and no page number, which is the name
  // loaded next.
  RunTool("pdftoppm", {"-r", QString::number(Dpi), "-gray", "-png", "-singlefile", QString::fromStdString(pdf), base});
  const QImage page(base + ".png");
  const QRect box = InkBox(page);
  ASSERT_FALSE(box.isNull());
  EXPECT_NEAR(box.left() * MmPerPixel, margin, 0.05 + MmPerPixel);
  EXPECT_NEAR(box.top() * MmPerPixel, margin, 0.05 + MmPerPixel);
  // The last column is width - 1, so this counts the blank pixels to the right of the ink; the
  // next check does the same below it.
  EXPECT_NEAR((page.width() - 1 - box.right()) * MmPerPixel, margin, 0.05 + MmPerPixel);
  EXPECT_NEAR((page.height() - 1 - box.bottom()) * MmPerPixel, margin, 0.05 + MmPerPixel);
  EXPECT_NEAR(box.width() * MmPerPixel, w, 0.05 + MmPerPixel);
  EXPECT_NEAR(box.height() * MmPerPixel, h, 0.05 + MmPerPixel);
}

TEST_F(ExportTest, FailuresSayWhyAndLeaveTheOldFileAlone) {
  const std::string kept = File("kept.svg");
  ExportGeometry(geometry, kept, ekSvg, {});
  const QByteArray before = [&] {
    QFile f(QString::fromStdString(kept));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }();
  // Without this, a file that could not be read would equal another unreadable one and the
  // comparison below would prove nothing.
  ASSERT_FALSE(before.isEmpty());
  try {
    ExportGeometry(TPatternGeometry{}, kept, ekSvg, {});
    ADD_FAILURE() << "an empty pattern was exported";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "There is no pattern to export: type a name first.");
  }
  QFile after(QString::fromStdString(kept));
  ASSERT_TRUE(after.open(QIODevice::ReadOnly));
  EXPECT_EQ(after.readAll(), before);
  for (const TExportKind kind : {ekSvg, ekDxf, ekPdf}) {
    const std::string nowhere = File("no/such/folder/leo.") + ExportExtension(kind);
    try {
      ExportGeometry(geometry, nowhere, kind, {});
      ADD_FAILURE() << "wrote into a folder that does not exist";
    } catch (const Exception& e) {
      // Finding the text at position 0 makes this a prefix check: the message must open with the
      // path, whatever reason follows.
      EXPECT_EQ(e.Message().rfind("Could not write " + nowhere, 0), 0u) << e.Message();
    }
  }
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"kept.svg"}) << "no leftovers";
}

QByteArray Contents(const QString& File) {
  QFile f(File);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST_F(ExportTest, AFullDiskIsToldAndTheOldFileStaysWhole) {
  TFullFolder full;
  for (const TExportKind kind : {ekSvg, ekDxf, ekPdf}) {
    const QString file = full.Path() + "/leo." + ExportExtension(kind);
    {
      QFile old(file);  // an earlier pattern of that name
      ASSERT_TRUE(old.open(QIODevice::WriteOnly));
      old.write("old");
    }
    // The old file was closed at the end of the block above, so its bytes are stored before space
    // runs out.
    full.Limit();
    // Kept outside the try so that Unlimit runs before anything is checked, and so that an export
    // which wrongly succeeds leaves an empty string that fails the comparison.
    std::string failure;
    try {
      ExportGeometry(geometry, file.toStdString(), kind, {});
    } catch (const Exception& e) {
      failure = e.Message();
    }
    full.Unlimit();
    EXPECT_EQ(failure, "Could not write " + file.toStdString() + ": " +
                           std::system_category().message(full.Errno()));
    EXPECT_EQ(Contents(file), "old") << ExportExtension(kind);
    EXPECT_EQ(full.Files(), QStringList{QFileInfo(file).fileName()}) << "no half file beside it";
    // With room again, the new one takes its place.
    ExportGeometry(geometry, file.toStdString(), kind, {});
    // The old content, "old", is three bytes long, so anything larger must be the new export.
    EXPECT_GT(Contents(file).size(), 3) << ExportExtension(kind);
    EXPECT_EQ(full.Files(), QStringList{QFileInfo(file).fileName()});
    // The next kind expects its own file to be alone in the folder.
    QFile::remove(file);
  }
}

TEST_F(ExportTest, ReplacingAFileKeepsItsPermissionsAndWritesThroughALink) {
  const QString target = dir.filePath("target.svg"), link = dir.filePath("link.svg");
  ExportGeometry(geometry, target.toStdString(), ekSvg, {});
  // Mode 0640 is neither the 0644 a new file gets under the common umask nor a temporary's 0600,
  // so a mode that was not carried over shows up.
  ASSERT_EQ(chmod(target.toLocal8Bit().constData(), 0640), 0);
  ASSERT_TRUE(QFile::link(target, link));
  TExportOptions options;
  // The title marks the second export, proving that the target received the new bytes.
  options.Title = "through the link";
  ExportGeometry(geometry, link.toStdString(), ekSvg, options);
  EXPECT_TRUE(QFileInfo(link).isSymLink()) << "the link was replaced";
  EXPECT_TRUE(Contents(target).contains("through the link"));
  struct stat st {};
  ASSERT_EQ(stat(target.toLocal8Bit().constData(), &st), 0);
  // The mask drops the file type bits and keeps the permissions.
  EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST(ExportNames, KindFromTheExtensionAndANameFromThePattern) {
  // Starts as a kind other than the first one expected, so the check fails if ExportKindOf returns
  // true without setting it.
  TExportKind kind = ekPdf;
  EXPECT_TRUE(ExportKindOf("/tmp/a.SVG", kind));
  EXPECT_EQ(kind, ekSvg);
  EXPECT_TRUE(ExportKindOf("b.dxf", kind));
  EXPECT_EQ(kind, ekDxf);
  EXPECT_TRUE(ExportKindOf("c.Pdf", kind));
  EXPECT_EQ(kind, ekPdf);
  for (const char* bad : {"d.png", "svg", "e.", ""}) EXPECT_FALSE(ExportKindOf(bad, kind)) << bad;
  // The names show the rules: a leading dot and a trailing slash go, a space or colon inside
  // becomes an underscore, unusable characters at the end vanish, and accented letters stay. Where
  // nothing is left, as with "./", the name is "pattern".
  const struct {
    const char* Text;
    TExportKind Kind;
    const char* Name;
  } cases[] = {
      {".BARTHOLOMEW/", ekSvg, "BARTHOLOMEW.svg"},
      {"MARY ANN", ekDxf, "MARY_ANN.dxf"},
      {"./", ekPdf, "pattern.pdf"},
      {"", ekSvg, "pattern.svg"},
      {"A:B*?", ekSvg, "A_B.svg"},
      {"Zoë", ekPdf, "Zoë.pdf"},
  };
  for (const auto& c : cases) EXPECT_EQ(DefaultExportName(c.Text, c.Kind), c.Name) << c.Text;
}

}  // namespace
