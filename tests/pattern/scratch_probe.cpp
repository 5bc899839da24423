/*
 * Checks a list of texts for cutting and prints the faults, marks and piece counts, with a picture
 * of each text when asked. Its one test takes all input from environment variables and asserts
 * nothing, so a failed check shows in the printed totals and not in the test result. Each text
 * becomes a shape that goes through the full check and, for comparison, the quick one; the full
 * check alone feeds the totals and the drawn circles.
 */
#include <gtest/gtest.h>
#include <QImage>
#include <QPainter>
#include <cstdlib>
#include <iostream>
#include "PatternGeometry.h"
#include "PatternOutline.h"
#include "PatternShapes.h"
#include "PatternSlabCheck.h"
#include "NameLists.h"
#include <map>
using namespace Pattern;
namespace {
// A variable that is set but empty counts as given; the default stands in only for an unset one.
std::string Env(const char* N, const char* D) { const char* v = std::getenv(N); return v ? v : D; }
using Probe = TPatternShapes;
TEST_F(Probe, Run) {
  std::string texts = Env("P_TEXT", ".WILLIAM/");
  if (texts == "@picker") {
    texts.clear();
    std::vector<std::string> names = MaleNames();
    names.insert(names.end(), FemaleNames().begin(), FemaleNames().end());
    const int stride = std::stoi(Env("P_STRIDE", "1"));
    for (size_t n = 0; n < names.size(); n += stride) texts += (texts.empty() ? "" : "|") + Env("P_PRE", ".") + names[n] + Env("P_POST", "/");
  }
  const bool quiet = Env("P_QUIET", "0") == "1";
  std::map<std::string, int> tally;
  int failed = 0, total = 0;
  TPatternSpec spec;
  spec.Face = Env("P_FACE", "Kerfline");
  spec.Size = std::stod(Env("P_SIZE", "50"));
  spec.CutSafe.On = Env("P_CUTSAFE", "0") == "1";
  spec.CutSafe.Bridge = std::stod(Env("P_WBRIDGE", "100"));
  spec.CutSafe.Blade = std::stod(Env("P_WBLADE", "50"));
  spec.CutSafe.Overlap = std::stod(Env("P_OVERLAP", "0"));
  const double bridge = std::stod(Env("P_BRIDGE", "100")), blade = std::stod(Env("P_BLADE", "50"));
  size_t start = 0;
  // The bound is inclusive, so a trailing '|' yields one more, empty text: "A|" gives "A", then ""
  // at start 2, and ends with start at 3.
  while (start <= texts.size()) {
    size_t end = texts.find('|', start);
    if (end == std::string::npos) end = texts.size();
    spec.Text = texts.substr(start, end - start);
    start = end + 1;
    const TPatternShape shape(spec);
    const TCutCheck c = CheckCut(shape, BuildGeometry(shape, CheckTolerance(bridge)), bridge, blade);
    const TCutCheck q = QuickCheckCut(shape, bridge, blade);
    ++total;
    failed += !c.Ok();
    for (const TCutMark& m : c.Marks) ++tally[std::to_string(m.Kind) + " " + m.Letter];
    if (quiet) continue;
    std::cout << spec.Text << ": fault " << c.Fault << " quick " << q.Fault << " pieces " << c.Pieces << " : "
              << CutMessage(c, bridge, luMillimetres) << "\n";
    for (const TCutMark& m : c.Marks)
      std::cout << "   mark kind " << m.Kind << " at " << m.X << "," << m.Y << " r " << m.Radius << " '" << m.Letter
                << "' #" << m.Number << "\n";
    const std::string png = Env("P_PNG", "");
    if (!png.empty()) {
      const double scale = std::stod(Env("P_SCALE", "0.1"));  // px per 0.01mm
      const TExtent ink = shape.Ink();
      QImage img(int(ink.Width() * scale) + 40, int(ink.Height() * scale) + 40, QImage::Format_RGB32);
      img.fill(Qt::white);
      QPainter p(&img);
      p.setRenderHint(QPainter::Antialiasing);
      // The last transform applies first: the ink's corner moves to the origin, is scaled to
      // pixels, then shifted by the 20 pixel margin.
      p.translate(20, 20);
      p.scale(scale, scale);
      p.translate(-ink.Left, -ink.Top);
      shape.Paint(p, 0, 0);
      if (Env("P_ERODE", "0") == "1") {
        // The outline is drawn at RefSize and scaled by kk, so pen widths are divided by kk: at
        // 0.5 a bridge of 100 is stroked 200 wide and lands as 100, half on each side of the edge.
        const double kk = shape.Spec().Size / RefSize;
        p.save();
        p.scale(kk, kk);
        p.strokePath(shape.Outline()->Path, QPen(QColor(255, 200, 200), bridge / kk, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.strokePath(shape.Outline()->Supports, QPen(QColor(0, 0, 255), 3 / scale / kk));
        p.restore();
      }
      p.setPen(QPen(Qt::red, 2 / scale));
      p.setBrush(Qt::NoBrush);
      for (const TCutMark& m : c.Marks) p.drawEllipse(QPointF(m.X, m.Y), m.Radius, m.Radius);
      p.end();
      // A '/' left in the name would be read as a folder separator.
      std::string f = spec.Text; for (char& ch : f) if (ch == '/' || ch == ' ') ch = '_';
      img.save(QString::fromStdString(png + "_" + f + ".png"));
    }
  }
  std::cout << failed << " of " << total << " fail\n";
  for (const auto& [k, v] : tally) std::cout << "  " << k << ": " << v << "\n";
}
}  // namespace
