/*
 * Turns device calls into records that can be compared as text, while the base classes keep the
 * state that later calls depend on. Setters such as those for the origin, colours and background
 * mode log their arguments, pass the call on and return the base class's answer. Shape drawing
 * stops at the log, except that some shapes also move FPos to their end point. The overrides
 * record through Add, with point lists flattened by AddPoints first, and Log turns the records
 * back into strings in call order.
 */
#include "RecordingDevice.h"

#include "Graphics.h"

std::string TDeviceCall::ToString() const {
  std::string s = Name + "(";
  for (size_t i = 0; i < Args.size(); ++i) {
    if (i) s += ",";
    s += std::to_string(Args[i]);
  }
  // The two text calls show their quotes even for an empty string, so TextOut at 10,20 with no
  // characters reads TextOut(10,20,""). Other names show Text only when it holds something, as
  // SelectFont does with its face name.
  if (!Text.empty() || Name == "TextOut" || Name == "DrawText") {
    if (!Args.empty()) s += ",";
    s += "\"" + Text + "\"";
  }
  return s + ")";
}

TRecordingDevice::TRecordingDevice(const TDeviceCaps& Caps) : TMeasuringDevice(Caps) {}

std::vector<std::string> TRecordingDevice::Log() const {
  std::vector<std::string> out;
  for (const auto& c : Calls) out.push_back(c.ToString());
  return out;
}

std::vector<std::string> TRecordingDevice::Log(const std::string& Name) const {
  std::vector<std::string> out;
  // Matches the recorded name exactly, which is not always the method's name: a selected pen is
  // found under "SelectPen", not "SelectObject".
  for (const auto& c : Calls)
    if (c.Name == Name) out.push_back(c.ToString());
  return out;
}

void TRecordingDevice::Add(const std::string& Name, std::vector<long long> Args,
                           const std::string& Text) {
  Calls.push_back({Name, std::move(Args), Text});
}

// Flattens the points to X,Y pairs, so (1,2) and (3,4) log as 1,2,3,4. An empty list still leaves
// a record, with no arguments.
void TRecordingDevice::AddPoints(const std::string& Name, const std::vector<TPoint>& Points) {
  std::vector<long long> args;
  for (const auto& p : Points) {
    args.push_back(p.X);
    args.push_back(p.Y);
  }
  Add(Name, std::move(args));
}

TPoint TRecordingDevice::SetWindowOrgEx(int X, int Y) {
  Add("SetWindowOrgEx", {X, Y});
  return TDevice::SetWindowOrgEx(X, Y);
}

// Logs what the handle stands for rather than the handle itself, whose value would say nothing
// about the pen, brush or font in a comparison. Other kinds of object leave no record but are
// still selected by the base class.
HGDIOBJ TRecordingDevice::SelectObject(HGDIOBJ Object) {
  switch (GdiObjectKind(Object)) {
    case gkPen: {
      auto p = GetPenObject(Object);
      Add("SelectPen", {static_cast<long long>(p->Style), p->Width, p->Color});
      break;
    }
    case gkBrush: {
      auto b = GetBrushObject(Object);
      Add("SelectBrush", {static_cast<long long>(b->lbStyle), b->lbColor, b->lbHatch});
      break;
    }
    case gkFont: {
      auto f = GetFontObject(Object);
      Add("SelectFont",
          {f->lfHeight, f->lfEscapement, f->lfOrientation, f->lfWeight, f->lfItalic,
           f->lfUnderline},
          f->lfFaceName);
      break;
    }
    default:
      break;
  }
  return TDevice::SelectObject(Object);
}

int TRecordingDevice::SelectClipRgn(HRGN Region) {
  // The base call has to come first: the record takes its numbers from FClip as that call leaves
  // it, not from the region handle. Removing the clip with a zero region is logged without
  // arguments.
  int r = TDevice::SelectClipRgn(Region);
  if (Region == 0)
    Add("SelectClipRgn", {});
  else
    Add("SelectClipRgn", {FClip.Left, FClip.Top, FClip.Right, FClip.Bottom});
  return r;
}

int TRecordingDevice::SetBkMode(int Mode) {
  Add("SetBkMode", {Mode});
  return TDevice::SetBkMode(Mode);
}

TColor TRecordingDevice::SetTextColor(TColor Color) {
  Add("SetTextColor", {Color});
  return TDevice::SetTextColor(Color);
}

TColor TRecordingDevice::SetBkColor(TColor Color) {
  Add("SetBkColor", {Color});
  return TDevice::SetBkColor(Color);
}

void TRecordingDevice::MoveToEx(int X, int Y) {
  Add("MoveToEx", {X, Y});
  TDevice::MoveToEx(X, Y);
}

void TRecordingDevice::LineTo(int X, int Y) {
  Add("LineTo", {X, Y});
  // The base method is not called here, so the current position has to be moved by hand to the
  // line's end.
  FPos = {X, Y};
}

void TRecordingDevice::Rectangle(int X1, int Y1, int X2, int Y2) {
  Add("Rectangle", {X1, Y1, X2, Y2});
}
void TRecordingDevice::Ellipse(int X1, int Y1, int X2, int Y2) {
  Add("Ellipse", {X1, Y1, X2, Y2});
}
void TRecordingDevice::RoundRect(int X1, int Y1, int X2, int Y2, int W, int H) {
  Add("RoundRect", {X1, Y1, X2, Y2, W, H});
}
void TRecordingDevice::Arc(int X1, int Y1, int X2, int Y2, int X3, int Y3, int X4, int Y4) {
  Add("Arc", {X1, Y1, X2, Y2, X3, Y3, X4, Y4});
}
void TRecordingDevice::Chord(int X1, int Y1, int X2, int Y2, int X3, int Y3, int X4, int Y4) {
  Add("Chord", {X1, Y1, X2, Y2, X3, Y3, X4, Y4});
}
void TRecordingDevice::Pie(int X1, int Y1, int X2, int Y2, int X3, int Y3, int X4, int Y4) {
  Add("Pie", {X1, Y1, X2, Y2, X3, Y3, X4, Y4});
}
void TRecordingDevice::Polyline(const std::vector<TPoint>& Points) {
  AddPoints("Polyline", Points);
}
void TRecordingDevice::Polygon(const std::vector<TPoint>& Points) {
  AddPoints("Polygon", Points);
}
void TRecordingDevice::PolyBezier(const std::vector<TPoint>& Points) {
  AddPoints("PolyBezier", Points);
}
void TRecordingDevice::PolylineTo(const std::vector<TPoint>& Points) {
  AddPoints("PolylineTo", Points);
  // The last point becomes the current position. An empty list leaves FPos alone, since back()
  // needs at least one element.
  if (!Points.empty()) FPos = Points.back();
}
void TRecordingDevice::PolyBezierTo(const std::vector<TPoint>& Points) {
  AddPoints("PolyBezierTo", Points);
  if (!Points.empty()) FPos = Points.back();
}

void TRecordingDevice::FillRect(const TRect& R, HBRUSH Brush) {
  auto b = GetBrushObject(Brush);
  // A brush handle that yields no brush object is logged with colour -1 instead of being
  // dereferenced.
  Add("FillRect", {R.Left, R.Top, R.Right, R.Bottom, b ? b->lbColor : -1});
}

void TRecordingDevice::TextOut(int X, int Y, const std::string& Text) {
  Add("TextOut", {X, Y}, Text);
}

int TRecordingDevice::DrawText(const std::string& Text, TRect& R, uint32_t Flags) {
  // Logged before measuring because R is passed by reference and the base call may change it; the
  // record holds the rectangle as the caller gave it.
  Add("DrawText", {R.Left, R.Top, R.Right, R.Bottom, static_cast<long long>(Flags)}, Text);
  return TMeasuringDevice::DrawText(Text, R, Flags);
}

void TRecordingDevice::BeginPath() {
  Add("BeginPath", {});
  TDevice::BeginPath();
}
void TRecordingDevice::EndPath() {
  Add("EndPath", {});
  TDevice::EndPath();
}
void TRecordingDevice::FillPath() {
  Add("FillPath", {});
}

void TRecordingDevice::StretchDIBits(int DestX, int DestY, int DestW, int DestH, int SrcX, int SrcY,
                                     int SrcW, int SrcH, const TBitmap&, uint32_t Rop) {
  // A raster operation that IsNamedRasterOp does not accept is logged as SRCCOPY, so the record
  // shows the replacement and not the caller's value. The bitmap itself leaves no trace in the
  // log.
  if (!IsNamedRasterOp(Rop)) Rop = SRCCOPY;
  Add("StretchDIBits",
      {DestX, DestY, DestW, DestH, SrcX, SrcY, SrcW, SrcH, static_cast<long long>(Rop)});
}

void TRecordingDevice::PlayEnhMetaFile(const TMetafile& Metafile, const TRect& R) {
  // The metafile is not played into the log; its own size follows the target rectangle, so the
  // scaling can be worked out from the record.
  Add("PlayEnhMetaFile", {R.Left, R.Top, R.Right, R.Bottom, Metafile.Width(), Metafile.Height()});
}

int TRecordingDevice::StartPage() {
  Add("StartPage", {});
  return 1;
}

int TRecordingDevice::EndPage() {
  Add("EndPage", {});
  return 1;
}

bool TRecordingDevice::ResetDC(const TDevMode& DevMode) {
  Add("ResetDC", {DevMode.dmOrientation});
  // The present orientation is read from the sheet's proportions, and a square sheet counts as
  // portrait.
  const bool landscape = FCaps.PhysicalWidth > FCaps.PhysicalHeight;
  // Swaps only when the requested orientation differs, so repeating a request does not turn the
  // sheet back: 2480 x 3508 asked for landscape becomes 3508 x 2480, and asking again changes
  // nothing. Any value other than DMORIENT_LANDSCAPE is taken as portrait. The resolutions swap
  // too, so each edge keeps its own dots per inch.
  if ((DevMode.dmOrientation == DMORIENT_LANDSCAPE) != landscape) {
    std::swap(FCaps.PhysicalWidth, FCaps.PhysicalHeight);
    std::swap(FCaps.HorzRes, FCaps.VertRes);
    std::swap(FCaps.PhysicalOffsetX, FCaps.PhysicalOffsetY);
    std::swap(FCaps.LogPixelsX, FCaps.LogPixelsY);
  }
  return true;
}
