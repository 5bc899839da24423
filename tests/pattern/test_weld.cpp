#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "PatternGeometry.h"
#include "PatternShapes.h"

namespace {
using namespace Pattern;
using WeldTest = TPatternShapes;

TEST_F(WeldTest, Dump) {
  const char* dir = getenv("KERFLINE_WELD_DUMP");
  if (!dir) GTEST_SKIP();
  int n = 0;
  for (const char* face : {"DejaVu Sans", "DejaVu Serif", "Liberation Mono", "Z003"})
    for (const char* text : {".William/", "Jiggly Pique", ".CHRISTOPHER/"}) {
      TPatternSpec spec;
      spec.Text = text;
      spec.Face = face;
      spec.Size = 50;
      spec.CutSafe.On = true;
      const TPatternShape shape(spec);
      const TPatternGeometry g = BuildGeometry(shape);
      const TCutCheck check = CheckCut(shape, BuildGeometry(shape, CheckTolerance(100)), 100);
      printf("%s %s: %zu pieces, check %d (%zu marks)\n", face, text, g.Pieces.size(), check.Fault, check.Marks.size());
      QImage img(static_cast<int>(shape.Ink().Right / 4) + 40, static_cast<int>(shape.LineHeight() / 4) + 40, QImage::Format_RGB32);
      img.fill(Qt::white);
      QPainter p(&img);
      p.scale(0.25, 0.25);
      p.translate(80, 80);
      spec.CutSafe.On = false;
      spec.Color = clSilver;
      TPatternShape(spec).Paint(p, 0, 0);
      shape.Paint(p, 0, 0);
      p.setPen(QPen(Qt::red, 8));
      p.setBrush(Qt::NoBrush);
      for (const TCutMark& m : check.Marks) p.drawEllipse(QPointF(m.X, m.Y), m.Radius, m.Radius);
      p.end();
      img.save(QString("%1/%2.png").arg(dir).arg(n++));
    }
}
}  // namespace
