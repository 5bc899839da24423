/*
 * Keeps pens, brushes, fonts and rectangles by value in one process-wide table and gives out
 * numbers as their handles. The creators put a description together and pass it to Add; the
 * readers go through Get, which returns a copy, so no caller holds a reference into the table.
 * Each access takes the table's mutex just for its own duration. A handle stays good until
 * DeleteObject removes its entry.
 */
#include "Gdi.h"

#include <map>
#include <mutex>
#include <variant>

namespace {

using ObjectData = std::variant<TLogPen, TLogBrush, TLogFont, TRect>;

struct ObjectTable {
  std::mutex Lock;
  std::map<HGDIOBJ, ObjectData> Objects;
  HGDIOBJ Next = 1;
};

// Never destroyed: objects owned by other statics are freed after it would be.
ObjectTable& Table() {
  static ObjectTable* table = new ObjectTable;
  return *table;
}

HGDIOBJ Add(ObjectData Data) {
  auto& t = Table();
  std::lock_guard<std::mutex> guard(t.Lock);
  HGDIOBJ h = t.Next++;
  // Callers take 0 to mean no object, so the counter skips it when the 32-bit value wraps.
  if (t.Next == 0) t.Next = 1;
  t.Objects.emplace(h, std::move(Data));
  return h;
}

template <typename T>
std::optional<T> Get(HGDIOBJ Object) {
  auto& t = Table();
  std::lock_guard<std::mutex> guard(t.Lock);
  auto it = t.Objects.find(Object);
  if (it == t.Objects.end()) return std::nullopt;
  // A live handle of another kind also gives nullopt: a brush handle passed to GetPenObject reads
  // as no pen.
  if (auto* p = std::get_if<T>(&it->second)) return *p;
  return std::nullopt;
}

}  // namespace

bool IsNamedRasterOp(uint32_t Rop) {
  switch (Rop) {
    case BLACKNESS:
    case NOTSRCERASE:
    case NOTSRCCOPY:
    case SRCERASE:
    case DSTINVERT:
    case PATINVERT:
    case SRCINVERT:
    case SRCAND:
    case MERGEPAINT:
    case MERGECOPY:
    case SRCCOPY:
    case SRCPAINT:
    case PATCOPY:
    case PATPAINT:
    case WHITENESS:
      return true;
    default:
      return false;
  }
}

HPEN CreatePen(uint32_t Style, uint32_t Width, TColor Color) {
  TLogPen pen;
  uint32_t style = Style & PS_STYLE_MASK;
  // The mask leaves 0 to 15; a value above PS_INSIDEFRAME, such as 7, becomes a solid line.
  if (style > PS_INSIDEFRAME) style = PS_SOLID;
  if (Width > 1) {
    // Wide classic pens are geometric, round-capped and cannot be patterned.
    if (style != PS_NULL && style != PS_INSIDEFRAME) style = PS_SOLID;
    pen.Style = PS_GEOMETRIC | PS_ENDCAP_ROUND | style;
    pen.Width = Width;
  } else {
    pen.Style = PS_COSMETIC | style;
    pen.Width = 1;
  }
  pen.Color = Color;
  return Add(pen);
}

HPEN ExtCreatePen(uint32_t Style, uint32_t Width, const TLogBrush& Brush) {
  TLogPen pen;
  pen.Style = Style;
  pen.Color = Brush.lbColor;
  const bool geometric = (Style & PS_TYPE_MASK) == PS_GEOMETRIC;
  if (!geometric) {
    if (Width != 1) return 0;  // a cosmetic pen is one pixel wide
    pen.Width = 1;
  } else {
    // A refused pen comes back as handle 0, and nothing enters the table.
    if (Brush.lbStyle != BS_SOLID) return 0;
    pen.Width = Width;
  }
  return Add(pen);
}

HBRUSH CreateBrushIndirect(const TLogBrush& Brush) {
  return Add(Brush);
}

HFONT CreateFontIndirect(const TLogFont& Font) {
  return Add(Font);
}

HRGN CreateRectRgn(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom) {
  TRect r{std::min(Left, Right), std::min(Top, Bottom), std::max(Left, Right),
          std::max(Top, Bottom)};
  // Whatever its corners were, an empty region is stored in the one default form.
  if (r.IsEmpty()) r = {};
  return Add(r);
}

int CombineRgn(HRGN Dest, HRGN Src1, HRGN Src2, int Mode) {
  if (Mode != RGN_AND) return RGN_ERROR;
  // The sources are copied out before the table is locked for Dest: the mutex is not recursive, so
  // calling Get with the lock held would deadlock. Dest must already be a region, may be one of
  // the sources, and keeps its old rectangle on failure.
  auto a = Get<TRect>(Src1);
  auto b = Get<TRect>(Src2);
  if (!a || !b) return RGN_ERROR;
  TRect r = IntersectRect(*a, *b);
  auto& t = Table();
  std::lock_guard<std::mutex> guard(t.Lock);
  auto it = t.Objects.find(Dest);
  if (it == t.Objects.end() || !std::holds_alternative<TRect>(it->second)) return RGN_ERROR;
  it->second = r;
  return r.IsEmpty() ? NULLREGION : SIMPLEREGION;
}

bool DeleteObject(HGDIOBJ Object) {
  auto& t = Table();
  std::lock_guard<std::mutex> guard(t.Lock);
  return t.Objects.erase(Object) > 0;
}

TGdiObjectKind GdiObjectKind(HGDIOBJ Object) {
  auto& t = Table();
  std::lock_guard<std::mutex> guard(t.Lock);
  auto it = t.Objects.find(Object);
  if (it == t.Objects.end()) return gkNone;
  // The indices follow the order of the types in ObjectData, so the two have to change together.
  switch (it->second.index()) {
    case 0:
      return gkPen;
    case 1:
      return gkBrush;
    case 2:
      return gkFont;
    default:
      return gkRegion;
  }
}

std::optional<TLogPen> GetPenObject(HGDIOBJ Object) {
  return Get<TLogPen>(Object);
}
std::optional<TLogBrush> GetBrushObject(HGDIOBJ Object) {
  return Get<TLogBrush>(Object);
}
std::optional<TLogFont> GetFontObject(HGDIOBJ Object) {
  return Get<TLogFont>(Object);
}
std::optional<TRect> GetRegionRect(HRGN Object) {
  return Get<TRect>(Object);
}

size_t GdiObjectCount() {
  auto& t = Table();
  std::lock_guard<std::mutex> guard(t.Lock);
  return t.Objects.size();
}
