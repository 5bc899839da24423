/*
 * Keeps a tree of controls as a plain model and mirrors changes to an optional on-screen peer. A
 * typical setter stores the value and notifies the peer; changes of bounds or visibility also
 * reach the parent's ControlChanged, where a scrolling control recomputes its ranges. A new size
 * travels through Perform and WndProc as WM_SIZE, which makes a windowed control realign its
 * children. Peers are made parent first and dropped child first. The child lists hold plain
 * pointers and own nothing.
 */
#include "WinControls.h"

#include <algorithm>

std::function<std::unique_ptr<TControlPeer>(TControl* Control)> ControlPeerFactory;

// ---- TControl ------------------------------------------------------------------------------

TControl::TControl(TComponent* AOwner) : TComponent(AOwner) {}

// For a windowed control, ~TWinControl has already run and let go of the children, so only this
// control's own peer is left here.
TControl::~TControl() {
  // A child's peer lives inside its parent's: it goes first.
  DestroyPeer();
  if (FParent) FParent->RemoveControl(this);
}

void TControl::SetParent(TWinControl* Value) {
  if (Value == FParent) return;
  if (FParent) {
    // A peer belongs inside one parent's peer, so it is not carried over: it is dropped here, and
    // a new one is made below if the new parent has a peer.
    DestroyPeer();
    FParent->RemoveControl(this);
  }
  FParent = Value;
  if (FParent) {
    FParent->InsertControl(this);
    if (FParent->Peer()) CreatePeer();
    FParent->ControlChanged(this);
  }
}

void TControl::SetBoundsFields(int ALeft, int ATop, int AWidth, int AHeight) {
  FLeft = ALeft;
  FTop = ATop;
  FWidth = AWidth;
  FHeight = AHeight;
}

void TControl::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
  if (ALeft == FLeft && ATop == FTop && AWidth == FWidth && AHeight == FHeight) return;
  const bool resized = AWidth != FWidth || AHeight != FHeight;
  SetBoundsFields(ALeft, ATop, AWidth, AHeight);
  PeerChanged(pcBounds);
  // Height goes in the upper bits and width in the low 16: 200 wide by 100 high gives (100 << 16)
  // | 200 = 6553800. The fields are already set, so handlers see the new size.
  if (resized) Perform(WM_SIZE, 0, (intptr_t(AHeight) << 16) | (AWidth & 0xFFFF));
  if (FParent) FParent->ControlChanged(this);
}

// Does what SetBounds does except for PeerChanged: the change came from the peer, and reporting it
// back would echo it.
void TControl::BoundsFromPeer(int ALeft, int ATop, int AWidth, int AHeight) {
  if (ALeft == FLeft && ATop == FTop && AWidth == FWidth && AHeight == FHeight) return;
  const bool resized = AWidth != FWidth || AHeight != FHeight;
  SetBoundsFields(ALeft, ATop, AWidth, AHeight);
  if (resized) Perform(WM_SIZE, 0, (intptr_t(AHeight) << 16) | (AWidth & 0xFFFF));
  if (FParent) FParent->ControlChanged(this);
}

void TControl::SetVisible(bool Value) {
  if (Value == FVisible) return;
  FVisible = Value;
  PeerChanged(pcVisible);
  if (FParent) FParent->ControlChanged(this);
}

void TControl::SetColor(TColor Value) {
  // Cleared before the comparison, so that setting the colour the control already has still ends
  // its use of the parent's.
  FParentColor = false;
  if (Value == FColor) return;
  FColor = Value;
  PeerChanged(pcLook);
}

void TControl::SetParentColor(bool Value) {
  if (Value == FParentColor) return;
  FParentColor = Value;
  // The parent's colour is copied at this moment; without a parent the old colour stays.
  if (Value && FParent) FColor = FParent->Color();
  PeerChanged(pcLook);
}

void TControl::SetCursor(TCursor Value) {
  if (Value == FCursor) return;
  FCursor = Value;
  PeerChanged(pcCursor);
}

void TControl::SetHint(const std::string& Value) {
  FHint = Value;
  PeerChanged(pcLook);
}

void TControl::SetShowHint(bool Value) {
  FShowHint = Value;
  PeerChanged(pcLook);
}

void TControl::SetAlign(TAlign Value) {
  if (Value == FAlign) return;
  FAlign = Value;
  if (FParent) FParent->AlignControls();
}

void TControl::Invalidate() {
  PeerChanged(pcInvalidate);
}

intptr_t TControl::Perform(uint32_t Msg, intptr_t WParam, intptr_t LParam) {
  TMessage m{Msg, WParam, LParam, 0};
  WndProc(m);
  return m.Result;
}

void TControl::WndProc(TMessage& Message) {
  DefaultHandler(Message);
}

void TControl::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (OnMouseDown) OnMouseDown(this, Button, Shift, X, Y);
}

void TControl::MouseMove(TShiftState Shift, int X, int Y) {
  if (OnMouseMove) OnMouseMove(this, Shift, X, Y);
}

void TControl::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (OnMouseUp) OnMouseUp(this, Button, Shift, X, Y);
}

void TControl::DragOver(TObject* Source, int X, int Y, TDragState State, bool& Accept) {
  Accept = false;
  if (OnDragOver) {
    Accept = true;
    OnDragOver(this, Source, X, Y, State, Accept);
  }
}

void TControl::DragDrop(TObject* Source, int X, int Y) {
  if (OnDragDrop) OnDragDrop(this, Source, X, Y);
}

void TControl::CreatePeer() {
  // Having a peer already, or no factory, makes this a no-op, so it can be called repeatedly.
  if (FPeer || !ControlPeerFactory) return;
  if (FParent && !FParent->Peer()) return;
  FPeer = ControlPeerFactory(this);
}

void TControl::DestroyPeer() {
  FPeer.reset();
}

// ---- TWinControl ---------------------------------------------------------------------------

TWinControl::~TWinControl() {
  // Children are owned elsewhere; they only lose their parent (and their
  // peers, which live inside this control's).
  for (TControl* child : FControls) {
    child->DestroyPeer();
    // The field is cleared directly because SetParent would call RemoveControl and change
    // FControls during this loop.
    child->FParent = nullptr;
  }
  FControls.clear();
}

void TWinControl::InsertControl(TControl* Child) {
  FControls.push_back(Child);
}

void TWinControl::RemoveControl(TControl* Child) {
  FControls.erase(std::remove(FControls.begin(), FControls.end(), Child), FControls.end());
}

void TWinControl::HandleNeeded() {
  if (Peer()) return;
  // The parent comes first because TControl::CreatePeer refuses while the parent has no peer. The
  // parent's CreatePeer also makes its children's peers, so this control may have one by the time
  // the call returns; CreatePeer then does nothing.
  if (Parent()) Parent()->HandleNeeded();
  CreatePeer();
}

void TWinControl::CreatePeer() {
  if (Peer()) return;
  TControl::CreatePeer();
  if (!Peer()) return;
  for (TControl* child : FControls) child->CreatePeer();
}

void TWinControl::DestroyPeer() {
  // Children go first, since their peers live inside this one.
  for (TControl* child : FControls) child->DestroyPeer();
  TControl::DestroyPeer();
}

bool TWinControl::PostMessage(uint32_t Msg, intptr_t WParam, intptr_t LParam) {
  HandleNeeded();
  if (!Peer()) return false;
  return Peer()->Post(TMessage{Msg, WParam, LParam, 0});
}

void TWinControl::WndProc(TMessage& Message) {
  if (Message.Msg == WM_SIZE) {
    // Resized runs before the alignment, and WM_SIZE ends here without reaching DefaultHandler.
    Resized();
    AlignControls();
    return;
  }
  TControl::WndProc(Message);
}

// Each aligned child takes a strip off the rectangle that is left, top and bottom before left and
// right; within a kind, the order in FControls decides. In a 100 x 80 client area, a top child 20
// high takes the full width, a left child 30 wide gets (0, 20) at 30 x 60, and a client child gets
// (30, 20) at 70 x 60. Client children do not shrink the rectangle, so several of them share the
// same area.
void TWinControl::AlignControls() {
  TRect r = Rect(0, 0, ClientWidth(), ClientHeight());
  for (TAlign kind : {alTop, alBottom, alLeft, alRight, alClient}) {
    for (TControl* c : FControls) {
      if (c->Align() != kind || !c->Visible()) continue;
      switch (kind) {
        case alTop:
          c->SetBounds(r.Left, r.Top, r.Width(), c->Height());
          // The height is read again after SetBounds, which is virtual, so the strip removed
          // matches the size the child really took.
          r.Top += c->Height();
          break;
        case alBottom:
          c->SetBounds(r.Left, r.Bottom - c->Height(), r.Width(), c->Height());
          r.Bottom -= c->Height();
          break;
        case alLeft:
          c->SetBounds(r.Left, r.Top, c->Width(), r.Height());
          r.Left += c->Width();
          break;
        case alRight:
          c->SetBounds(r.Right - c->Width(), r.Top, c->Width(), r.Height());
          r.Right -= c->Width();
          break;
        default:
          c->SetBounds(r.Left, r.Top, r.Width(), r.Height());
          break;
      }
    }
  }
}

// ---- Scrolling -----------------------------------------------------------------------------

void TControlScrollBar::SetVisible(bool Value) {
  if (Value == FVisible) return;
  FVisible = Value;
  FControl->PeerChanged(pcScrollBars);
}

int TControlScrollBar::MaxPosition() const {
  const int client = FHorizontal ? FControl->ClientWidth() : FControl->ClientHeight();
  // A range that fits in the client area gives 0, so the bar cannot move.
  return std::max(0, FRange - client);
}

void TControlScrollBar::SetPosition(int Value) {
  const int v = std::clamp(Value, 0, MaxPosition());
  if (v == FPosition) return;
  // Children move against the bar: going from 0 to 30 gives -30, which shifts them up or left.
  const int delta = FPosition - v;
  FPosition = v;
  if (FHorizontal)
    FControl->ScrollBy(delta, 0);
  else
    FControl->ScrollBy(0, delta);
  FControl->PeerChanged(pcScrollBars);
}

void TControlScrollBar::SetRange(int Value) {
  const int v = std::max(0, Value);
  if (v == FRange) return;
  FRange = v;
  // MaxPosition uses the new FRange, so it must be stored first. With client size 200 and position
  // 300, cutting the range from 500 to 400 lowers the limit to 200, and the children move back by
  // 100.
  if (FPosition > MaxPosition()) SetPosition(MaxPosition());
  FControl->PeerChanged(pcScrollBars);
}

TScrollingWinControl::TScrollingWinControl(TComponent* AOwner)
    : TWinControl(AOwner),
      FHorz(std::make_unique<TControlScrollBar>(this, true)),
      FVert(std::make_unique<TControlScrollBar>(this, false)) {}

TScrollingWinControl::~TScrollingWinControl() = default;

void TScrollingWinControl::SetAutoScroll(bool Value) {
  if (Value == FAutoScroll) return;
  FAutoScroll = Value;
  UpdateScrollRanges();
}

void TScrollingWinControl::SetBorderStyle(TBorderStyle Value) {
  if (Value == FBorderStyle) return;
  FBorderStyle = Value;
  PeerChanged(pcLook);
  // The border takes two pixels per side from the client area, so the peer hears of the bounds as
  // well as the look.
  PeerChanged(pcBounds);
}

void TScrollingWinControl::ScrollBy(int DeltaX, int DeltaY) {
  if (DeltaX == 0 && DeltaY == 0) return;
  // The old flag is put back afterwards, so a call made during another update does not end that
  // update's guard early.
  const bool wasUpdating = FUpdatingRanges;
  FUpdatingRanges = true;  // moving the children does not change the ranges
  // The loop runs over a copy, so its iterators stay valid even if a SetBounds call alters the
  // child list.
  std::vector<TControl*> children;
  for (int i = 0; i < ControlCount(); ++i) children.push_back(Controls(i));
  for (TControl* c : children)
    c->SetBounds(c->Left() + DeltaX, c->Top() + DeltaY, c->Width(), c->Height());
  FUpdatingRanges = wasUpdating;
  Invalidate();
}

void TScrollingWinControl::UpdateScrollRanges() {
  if (FUpdatingRanges) return;
  FUpdatingRanges = true;
  int right = 0, bottom = 0;
  if (FAutoScroll) {
    for (int i = 0; i < ControlCount(); ++i) {
      TControl* c = Controls(i);
      if (!c->Visible()) continue;
      // Scrolling has already shifted the children, so the position is added back to get the
      // unscrolled extent. A child placed at 250, 100 wide and scrolled by 50, has Left 200, and
      // 200 + 100 + 50 is still 350.
      right = std::max(right, c->Left() + c->Width() + FHorz->FPosition);
      bottom = std::max(bottom, c->Top() + c->Height() + FVert->FPosition);
    }
  }
  // The guard covers only the measuring. SetRange may scroll the children, and ScrollBy then sets
  // the guard itself.
  FUpdatingRanges = false;
  FHorz->SetRange(right);
  FVert->SetRange(bottom);
}

void TScrollingWinControl::Resized() {
  UpdateScrollRanges();
  // SetRange stays silent when the range is unchanged, yet the new client size still alters how
  // far the bars can go, so the peer is told here in any case.
  PeerChanged(pcScrollBars);
}

void TScrollingWinControl::ControlChanged(TControl*) {
  UpdateScrollRanges();
}

// ---- TPaintBox ---------------------------------------------------------------------------

TPaintBox::TPaintBox(TComponent* AOwner)
    : TControl(AOwner), FCanvas(std::make_unique<TCanvas>(nullptr)) {
  // Sets the fields directly: a control under construction has no peer or parent to notify.
  SetBoundsFields(0, 0, 105, 105);
}

TPaintBox::~TPaintBox() = default;

void TPaintBox::PaintTo(TDevice* Device) {
  // The destructor unbinds the canvas even when OnPaint throws, so it never keeps a device after
  // painting ends.
  struct TUnbind {
    TCanvas* Canvas;
    ~TUnbind() { Canvas->SetDevice(nullptr); }
  } unbind{FCanvas.get()};
  FCanvas->SetDevice(Device);
  Paint();
}

void TPaintBox::Paint() {
  if (OnPaint) OnPaint(this);
}

// ---- Screen cursors ------------------------------------------------------------------------

namespace {
std::map<TCursor, std::string>& CursorTable() {
  // Built on first use, so cursors can be entered even while other globals are still being
  // initialised.
  static std::map<TCursor, std::string> table;
  return table;
}
}  // namespace

namespace Screen {
void SetCursors(TCursor Index, const std::string& ResourceName) {
  CursorTable()[Index] = ResourceName;
}
std::string Cursors(TCursor Index) {
  // Uses find because operator[] would add an empty entry for an unknown index.
  auto it = CursorTable().find(Index);
  return it == CursorTable().end() ? std::string() : it->second;
}
}  // namespace Screen

std::string LoadCursor(const std::string& ResourceName) {
  return ResourceName == "ZoomIn" || ResourceName == "ZoomOut" ? ResourceName : std::string();
}
