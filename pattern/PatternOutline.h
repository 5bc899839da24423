// The laid-out line's outline as the pattern module's parts share it.
#pragma once

#include <QPainterPath>
#include <QRectF>
#include <QString>

#include <map>
#include <memory>
#include <mutex>
#include <typeindex>
#include <vector>

#include "PatternLayout.h"
#include "PatternUnits.h"

class QRawFont;
class QTextLayout;

namespace Pattern {

// What the module keeps of one face (a raw font: family, style, pixel size,
// weight), so that a keystroke redoes only what it changed: each part of the
// module keeps its own kind of work here (glyph outlines, welded glyphs,
// the check's slabs), made on first use. Checks may run on any thread: the
// face's lock guards the list of parts, and each part locks its own tables.
class TFaceCache {
 public:
  template <class TPart>
  TPart& Part() {
    std::lock_guard<std::mutex> lock(FLock);
    std::shared_ptr<void>& part = FParts[std::type_index(typeid(TPart))];
    if (!part) part = std::make_shared<TPart>();
    return *static_cast<TPart*>(part.get());
  }

 private:
  std::mutex FLock;
  std::map<std::type_index, std::shared_ptr<void>> FParts;
};

// The face's cache, one for as long as the program runs.
std::shared_ptr<TFaceCache> FaceCache(const QRawFont& Raw);

struct TPatternShape::TOutline {
  QPainterPath Path;  // at RefSize, from the line's top-left corner
  // The plain line's glyphs one by one, where Path has them, with their
  // bounds: a sheet fills only those that reach its window. Empty when the
  // outline is not their plain union (a cut-safe pattern).
  struct TGlyph {
    QRectF Bounds;
    // The glyph's own outline (shared with the glyph table), its place in
    // that table and where the line puts it: the cut check keeps its work
    // per glyph.
    QPainterPath Own;
    quint64 Id = 0;
    QPointF At;
    // The glyph where Path has it, made when asked: kept for every glyph of
    // every name, a second copy of Path would double a names list's memory.
    QPainterPath Placed() const { return Own.translated(At); }
  };
  std::vector<TGlyph> Glyphs;
  QRectF Bounds;  // Path's
  // The line's face (its first glyph run's), where the check keeps its work.
  std::shared_ptr<TFaceCache> Face;
  double Advance = 0, LineHeight = 0, Ascent = 0;
  QString Text;
  // The caret's x before each character and after the last, at RefSize.
  std::vector<double> CaretX;
  // A cut-safe pattern's letters (wings included) where the weld put them,
  // and the rail and bridges added to them: what a letter's shape is
  // checked against.
  QPainterPath Letters, Supports;
  // The same letters one by one (as Letters has them): each must keep some
  // of the pattern the saw leaves.
  std::vector<QPainterPath> LetterInks;
  // Each of those letters' ink, by the weld's id for it, and where the weld
  // put it (micrometres, the letters a whole number of them apart): the
  // check keeps its work on the letters and on the stretches of outline
  // between them from one keystroke to the next.
  std::vector<quint64> LetterIds;
  std::vector<qint64> LetterX;
};

// A glyph's outline as the pattern draws it: bold asked of a face without
// one is thickened here, as the font engine does on the screen at small
// sizes, since the outlines it gives leave that out.
QPainterPath GlyphPath(const QRawFont& Raw, quint32 Index);

// Replaces the plain line's outline with its cut-safe pattern, at the
// spec's size and widths (PatternWeld.cpp).
void MakeCutSafe(TPatternShape::TOutline& Outline, const QTextLayout& Layout, const TPatternSpec& Spec);

// How the last weld on this thread was made: of how many stretches (the
// name is cut where only the rail runs between letters far apart), how many
// welded anew (the others kept from an earlier weld), and whether the name
// was welded whole after all.
struct TWeldCount {
  int Stretches = 0, Made = 0;
  bool Whole = false;
};
TWeldCount LastWeldCount();
// How names are welded: stretch by stretch, those welded before kept (as
// the program does); stretch by stretch, each anew; or whole, in one
// stretch, as before names were cut into stretches.
enum class TWeldMode { Kept, Fresh, Whole };
void SetWeldMode(TWeldMode Mode);

}  // namespace Pattern
