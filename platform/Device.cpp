/*
 * Holds the state common to devices: selected pen, brush and font, clip, colours, window origin
 * and current position. Lines and curves that start at the current position become calls of the
 * virtual Polyline and PolyBezier, which derived classes draw, and a masked bitmap becomes two
 * StretchDIBits calls. The page calls here do nothing and report success.
 */
#include "Device.h"

#include "Graphics.h"

TDeviceCaps TDeviceCaps::ForSurface(int Width, int Height, int Dpi) {
  TDeviceCaps c;
  c.LogPixelsX = c.LogPixelsY = Dpi;
  c.PhysicalWidth = c.HorzRes = Width;
  c.PhysicalHeight = c.VertRes = Height;
  return c;
}

TDeviceCaps TDeviceCaps::Screen() {
  return ForSurface(1920, 1080, 96);
}

int TDeviceCaps::Get(int Index) const {
  switch (Index) {
    case LOGPIXELSX:
      return LogPixelsX;
    case LOGPIXELSY:
      return LogPixelsY;
    case PHYSICALWIDTH:
      return PhysicalWidth;
    case PHYSICALHEIGHT:
      return PhysicalHeight;
    case PHYSICALOFFSETX:
      return PhysicalOffsetX;
    case PHYSICALOFFSETY:
      return PhysicalOffsetY;
    case HORZRES:
      return HorzRes;
    case VERTRES:
      return VertRes;
    default:
      return 0;
  }
}

TDevice::TDevice(const TDeviceCaps& Caps) : FCaps(Caps) {
  FFont.lfHeight = -13;
  FFont.lfFaceName = "Sans Serif";
}

TDevice::~TDevice() = default;

int TDevice::GetDeviceCaps(int Index) const {
  return FCaps.Get(Index);
}

TPoint TDevice::SetWindowOrgEx(int X, int Y) {
  TPoint old = FWindowOrg;
  FWindowOrg = {X, Y};
  return old;
}

// The first selection of a kind returns 0, the handle's initial value. A region has no remembered
// handle: its own comes back, or 0 if it is unknown.
HGDIOBJ TDevice::SelectObject(HGDIOBJ Object) {
  switch (GdiObjectKind(Object)) {
    case gkPen: {
      FPen = *GetPenObject(Object);
      HGDIOBJ old = FPenHandle;
      FPenHandle = Object;
      return old;
    }
    case gkBrush: {
      FBrush = *GetBrushObject(Object);
      HGDIOBJ old = FBrushHandle;
      FBrushHandle = Object;
      return old;
    }
    case gkFont: {
      FFont = *GetFontObject(Object);
      HGDIOBJ old = FFontHandle;
      FFontHandle = Object;
      return old;
    }
    case gkRegion:
      return SelectClipRgn(Object) == RGN_ERROR ? 0 : Object;
    case gkNone:
      break;
  }
  return 0;
}

int TDevice::SelectClipRgn(HRGN Region) {
  if (Region == 0) {
    FHasClip = false;
    FClip = {};
    return SIMPLEREGION;
  }
  auto r = GetRegionRect(Region);
  // An unknown region leaves the clip in force as it was. An empty rectangle is still a clip, one
  // that lets nothing through, unlike region 0.
  if (!r) return RGN_ERROR;
  FHasClip = true;
  FClip = *r;
  return r->IsEmpty() ? NULLREGION : SIMPLEREGION;
}

int TDevice::SetBkMode(int Mode) {
  int old = FBkMode;
  FBkMode = Mode;
  return old;
}

TColor TDevice::SetTextColor(TColor Color) {
  TColor old = FTextColor;
  FTextColor = Color;
  return old;
}

TColor TDevice::SetBkColor(TColor Color) {
  TColor old = FBkColor;
  FBkColor = Color;
  return old;
}

void TDevice::MoveToEx(int X, int Y) {
  FPos = {X, Y};
}

void TDevice::LineTo(int X, int Y) {
  Polyline({FPos, {X, Y}});
  FPos = {X, Y};
}

void TDevice::PolylineTo(const std::vector<TPoint>& Points) {
  if (Points.empty()) return;
  std::vector<TPoint> all{FPos};
  all.insert(all.end(), Points.begin(), Points.end());
  Polyline(all);
  FPos = Points.back();
}

void TDevice::PolyBezierTo(const std::vector<TPoint>& Points) {
  if (Points.size() < 3) return;
  std::vector<TPoint> all{FPos};
  // Curves take whole triples of points. Of 7 points 6 are used, and the position ends on the
  // sixth.
  const size_t n = Points.size() - Points.size() % 3;
  all.insert(all.end(), Points.begin(), Points.begin() + static_cast<long>(n));
  PolyBezier(all);
  FPos = all.back();
}

void TDevice::BeginPath() {
  FInPath = true;
}
void TDevice::EndPath() {
  FInPath = false;
}

int TDevice::StartPage() {
  return 1;
}
int TDevice::EndPage() {
  return 1;
}
bool TDevice::ResetDC(const TDevMode&) {
  return true;
}

void TDevice::StretchMasked(const TRect& R, const TBitmap& Colours, const TBitmap& Mask) {
  // The order matters. SRCAND first blackens the destination where the mask is black and keeps it
  // where the mask is white; SRCPAINT then adds the colours, whose black parts change nothing.
  // Reversed, the AND would wipe out the colours just drawn.
  StretchDIBits(R.Left, R.Top, R.Width(), R.Height(), 0, 0, Mask.Width(), Mask.Height(), Mask,
                SRCAND);
  StretchDIBits(R.Left, R.Top, R.Width(), R.Height(), 0, 0, Colours.Width(), Colours.Height(),
                Colours, SRCPAINT);
}
