#include "PatternExport.h"

#include <QBuffer>
#include <QFileInfo>
#include <QPageSize>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>
#include <QString>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>

#include "PatternFiles.h"
#include "QtBridge.h"
#include "SysBase.h"

namespace Pattern {

namespace {

// Millimetres with three decimals from whole micrometres, the digits written
// straight from the integer, backwards so that they end at End: what
// to_chars gives for Micrometres / 1000, at a fraction of its cost (an
// export writes two of these a point). Returns where they start; End must
// have 24 characters before it.
char* MmBefore(char* End, int64_t Micrometres) {
  char* p = End;
  uint64_t v =
      Micrometres < 0 ? 0 - static_cast<uint64_t>(Micrometres) : static_cast<uint64_t>(Micrometres);
  for (int i = 0; i < 3; ++i, v /= 10) *--p = static_cast<char>('0' + v % 10);
  *--p = '.';
  do *--p = static_cast<char>('0' + v % 10);
  while (v /= 10);
  if (Micrometres < 0) *--p = '-';
  return p;
}

void Mm(std::string& Out, int64_t Micrometres) {
  char buffer[24];
  char* const end = buffer + sizeof buffer;
  const char* p = MmBefore(end, Micrometres);
  Out.append(p, static_cast<size_t>(end - p));
}

// A path's point as "L12.345,6.789" (Command and the two millimetres), in
// one append.
void SvgPoint(std::string& Out, char Command, int64_t X, int64_t Y) {
  char buffer[56];
  char* const end = buffer + sizeof buffer;
  char* p = MmBefore(end, Y);
  *--p = ',';
  p = MmBefore(p, X);
  *--p = Command;
  Out.append(p, static_cast<size_t>(end - p));
}

// Millimetres with three decimals, whatever the locale says of decimal points.
void Mm(std::string& Out, double Micrometres) {
  // Geometry is whole micrometres; far below 2^50 a double's quotient by a
  // thousand rounds to the same three decimals as the integer's.
  if (std::abs(Micrometres) < 0x1p50 && Micrometres == std::trunc(Micrometres)) {
    Mm(Out, static_cast<int64_t>(Micrometres));
    return;
  }
  char buffer[32];
  const double mm = Micrometres / 1000;
  const auto r = std::to_chars(buffer, buffer + sizeof buffer, mm == 0 ? 0.0 : mm,
                               std::chars_format::fixed, 3);
  Out.append(buffer, r.ptr);
}

std::string Hex(TColor Color) {
  const TColor rgb = ColorToRGB(Color);
  char buffer[8];
  std::snprintf(buffer, sizeof buffer, "#%02x%02x%02x", static_cast<unsigned>(rgb & 0xff),
                static_cast<unsigned>((rgb >> 8) & 0xff), static_cast<unsigned>((rgb >> 16) & 0xff));
  return buffer;
}

std::string XmlEscaped(const std::string& Text) {
  std::string out;
  for (const char c : Text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

template <typename Each>
void ForEachContour(const TPatternGeometry& Geometry, Each&& F) {
  for (const TPiece& piece : Geometry.Pieces) {
    F(piece.Outer);
    for (const TContour& hole : piece.Holes) F(hole);
  }
}

QPainterPath PathOf(const TPatternGeometry& Geometry) {
  QPainterPath path;
  path.setFillRule(Qt::OddEvenFill);
  ForEachContour(Geometry, [&](const TContour& C) {
    QPolygonF poly;
    poly.reserve(static_cast<int>(C.size()));
    for (const TGeoPoint& q : C)
      poly << QPointF(static_cast<double>(q.X - Geometry.Left), static_cast<double>(q.Y - Geometry.Top));
    path.addPolygon(poly);
    path.closeSubpath();
  });
  return path;
}

// Puts the exact page size (points) in place of the whole points the PDF
// writer gave the page's box. Each number keeps its length, so the file's
// table of byte offsets stays true.
void ExactMediaBox(QByteArray& Pdf, const QSize& Whole, const QSizeF& Exact) {
  auto number = [](double Value, qsizetype Length) {
    QByteArray text;
    for (int decimals = 6; decimals <= 9; ++decimals) {
      text = QByteArray::number(Value, 'f', decimals);
      if (text.size() >= Length) break;
    }
    while (text.size() > Length && text.contains('.') && !text.endsWith('.')) text.chop(1);
    return text;
  };
  const QByteArray box = "/MediaBox [0 0 " + QByteArray::number(Whole.width(), 'f', 6) + " " +
                         QByteArray::number(Whole.height(), 'f', 6) + "]";
  const qsizetype at = Pdf.indexOf(box);
  if (at < 0 || Pdf.indexOf(box, at + 1) >= 0)
    throw Exception("The PDF writer's page box is not as expected.");
  const qsizetype w = QByteArray::number(Whole.width(), 'f', 6).size();
  const qsizetype h = QByteArray::number(Whole.height(), 'f', 6).size();
  const QByteArray exact = "/MediaBox [0 0 " + number(Exact.width(), w) + " " + number(Exact.height(), h) + "]";
  if (exact.size() != box.size()) throw Exception("The PDF writer's page box is not as expected.");
  Pdf.replace(at, box.size(), exact);
}

}  // namespace

bool ExportKindOf(const std::string& File, TExportKind& Kind) {
  const QString suffix = QFileInfo(QString::fromStdString(File)).suffix().toLower();
  if (suffix == "svg") Kind = ekSvg;
  else if (suffix == "dxf") Kind = ekDxf;
  else if (suffix == "pdf") Kind = ekPdf;
  else return false;
  return true;
}

const char* ExportExtension(TExportKind Kind) {
  switch (Kind) {
    case ekSvg: return "svg";
    case ekDxf: return "dxf";
    case ekPdf: return "pdf";
  }
  return "";
}

std::string FileNamePart(const std::string& Text) {
  QString name;
  for (const QChar c : QString::fromStdString(Text)) {
    // Wings and what a file name (or a shell) takes badly.
    if (c == '.' || c == '/' || c == '\\' || c.isSpace() || c.category() == QChar::Other_Control ||
        QStringLiteral(":*?\"<>|").contains(c))
      name += name.isEmpty() || name.endsWith('_') || c == '.' || c == '/' ? QString() : QString("_");
    else
      name += c;
  }
  while (name.endsWith('_')) name.chop(1);
  return name.toStdString();
}

std::string DefaultExportName(const std::string& Text, TExportKind Kind) {
  const std::string name = FileNamePart(Text);
  return (name.empty() ? std::string("pattern") : name) + "." + ExportExtension(Kind);
}

std::string SvgDocument(const TPatternGeometry& Geometry, const TExportOptions& Options) {
  size_t points = 0;
  ForEachContour(Geometry, [&](const TContour& C) { points += C.size(); });
  std::string svg;
  // A point takes "L123.456,78.901": room for all of them at once.
  svg.reserve(512 + Options.Title.size() + 64 * Geometry.Pieces.size() + 20 * points);
  svg += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"";
  Mm(svg, Geometry.Width());
  svg += "mm\" height=\"";
  Mm(svg, Geometry.Height());
  svg += "mm\" viewBox=\"0 0 ";
  Mm(svg, Geometry.Width());
  svg += ' ';
  Mm(svg, Geometry.Height());
  svg += "\">\n";
  if (!Options.Title.empty()) svg += "<title>" + XmlEscaped(Options.Title) + "</title>\n";
  const std::string colour = Hex(Options.Color);
  for (const TPiece& piece : Geometry.Pieces) {
    svg += Options.OutlineOnly
               ? "<path fill=\"none\" stroke=\"" + colour + "\" stroke-width=\"0.1\" fill-rule=\"evenodd\" d=\""
               : "<path fill=\"" + colour + "\" fill-rule=\"evenodd\" d=\"";
    auto contour = [&](const TContour& C) {
      char command = 'M';
      for (const TGeoPoint& q : C) {
        SvgPoint(svg, command, q.X - Geometry.Left, q.Y - Geometry.Top);
        command = 'L';
      }
      svg += 'Z';
    };
    contour(piece.Outer);
    for (const TContour& hole : piece.Holes) contour(hole);
    svg += "\"/>\n";
  }
  svg += "</svg>\n";
  return svg;
}

std::string DxfDocument(const TPatternGeometry& Geometry) {
  // AutoCAD R12 ASCII: the plainest form every CAD and CAM program reads.
  std::string dxf;
  auto group = [&](int Code, const std::string& Value) {
    dxf += std::to_string(Code);
    dxf += '\n';
    dxf += Value;
    dxf += '\n';
  };
  auto number = [&](int Code, double Micrometres) {
    dxf += std::to_string(Code);
    dxf += '\n';
    Mm(dxf, Micrometres);
    dxf += '\n';
  };
  // DXF's y runs up: the pattern's bottom-left corner is the origin.
  const auto x = [&](int64_t X) { return static_cast<double>(X - Geometry.Left); };
  const auto y = [&](int64_t Y) { return static_cast<double>(Geometry.Bottom - Y); };
  group(0, "SECTION");
  group(2, "HEADER");
  group(9, "$ACADVER");
  group(1, "AC1009");
  group(9, "$INSUNITS");  // millimetres
  group(70, "4");
  group(9, "$MEASUREMENT");  // metric
  group(70, "1");
  group(9, "$EXTMIN");
  number(10, 0);
  number(20, 0);
  number(30, 0);
  group(9, "$EXTMAX");
  number(10, Geometry.Width());
  number(20, Geometry.Height());
  number(30, 0);
  group(0, "ENDSEC");
  group(0, "SECTION");
  group(2, "TABLES");
  group(0, "TABLE");
  group(2, "LTYPE");
  group(70, "1");
  group(0, "LTYPE");
  group(2, "CONTINUOUS");
  group(70, "0");
  group(3, "Solid line");
  group(72, "65");
  group(73, "0");
  group(40, "0.0");
  group(0, "ENDTAB");
  group(0, "TABLE");
  group(2, "LAYER");
  group(70, "1");
  group(0, "LAYER");
  group(2, "PATTERN");
  group(70, "0");
  group(62, "7");
  group(6, "CONTINUOUS");
  group(0, "ENDTAB");
  group(0, "ENDSEC");
  group(0, "SECTION");
  group(2, "ENTITIES");
  ForEachContour(Geometry, [&](const TContour& C) {
    group(0, "POLYLINE");
    group(8, "PATTERN");
    group(66, "1");
    number(10, 0);
    number(20, 0);
    number(30, 0);
    group(70, "1");  // closed
    for (const TGeoPoint& q : C) {
      group(0, "VERTEX");
      group(8, "PATTERN");
      number(10, x(q.X));
      number(20, y(q.Y));
      number(30, 0);
    }
    group(0, "SEQEND");
    group(8, "PATTERN");
  });
  group(0, "ENDSEC");
  group(0, "EOF");
  return dxf;
}

std::string ExportDocument(const TPatternGeometry& Drawn, TExportKind Kind,
                           const TExportOptions& Options) {
  if (Drawn.Empty()) throw Exception("There is no pattern to export: type a name first.");
  // The drawn outline itself unless it is grown or turned over: no copy of
  // every point for a plain export.
  TPatternGeometry changed;
  if (Options.Kerf > 0) changed = GrownGeometry(Drawn, Options.Kerf / 2);
  if (Options.Mirror) changed = MirroredGeometry(Options.Kerf > 0 ? changed : Drawn);
  const TPatternGeometry& Geometry = Options.Kerf > 0 || Options.Mirror ? changed : Drawn;
  switch (Kind) {
    case ekSvg: return SvgDocument(Geometry, Options);
    case ekDxf: return DxfDocument(Geometry);
    case ekPdf: break;
  }
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  // Micrometres to the writer's dots; a page the pattern's size plus a margin.
  constexpr int Dpi = 1200;
  const double margin = PdfPageMargin * GeoPerUnit;
  QPdfWriter pdf(&buffer);
  pdf.setResolution(Dpi);
  pdf.setTitle(QString::fromStdString(Options.Title));
  pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
  const QSizeF page((Geometry.Width() + 2 * margin) / 1000, (Geometry.Height() + 2 * margin) / 1000);
  pdf.setPageSize(QPageSize(page, QPageSize::Millimeter, QString(), QPageSize::ExactMatch));
  // The writer's page is whole points; the file gets the exact size
  // below, and the drawing keeps its place from the page's top.
  const QSizeF exact = page * 72 / 25.4;
  const QSize whole = pdf.pageLayout().fullRectPoints().size();
  {
    QPainter painter;
    if (!painter.begin(&pdf)) throw Exception("The PDF writer could not start a page.");
    painter.translate(0, (whole.height() - exact.height()) * Dpi / 72);
    const double k = Dpi / 25400.0;
    painter.scale(k, k);
    painter.translate(margin, margin);
    const QColor colour = ToQColor(ColorToRGB(Options.Color));
    const QPainterPath path = PathOf(Geometry);
    if (Options.OutlineOnly) {
      QPen pen(colour, 100);  // 0.1 mm
      painter.strokePath(path, pen);
    } else {
      painter.setRenderHint(QPainter::Antialiasing);
      painter.fillPath(path, colour);
    }
    painter.end();
  }
  ExactMediaBox(bytes, whole, exact);
  return bytes.toStdString();
}

void ExportGeometry(const TPatternGeometry& Geometry, const std::string& File, TExportKind Kind,
                    const TExportOptions& Options) {
  WriteWhole(File, ExportDocument(Geometry, Kind, Options));
}

}  // namespace Pattern
