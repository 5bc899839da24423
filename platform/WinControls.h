// The control model the engine's visual classes derive from: controls with a
// parent, bounds, visibility, painting, mouse and drag input and window
// messages. It knows no toolkit; a peer behind each control (made by the
// toolkit part of the platform) shows it on screen and feeds it input.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Classes.h"
#include "Graphics.h"
#include "SysBase.h"

// ---- Input and message types ---------------------------------------------------------

enum TMouseButton { mbLeft, mbRight, mbMiddle };

using TShiftState = uint8_t;
inline constexpr TShiftState ssShift = 1;
inline constexpr TShiftState ssAlt = 2;
inline constexpr TShiftState ssCtrl = 4;
inline constexpr TShiftState ssLeft = 8;
inline constexpr TShiftState ssRight = 16;
inline constexpr TShiftState ssMiddle = 32;
inline constexpr TShiftState ssDouble = 64;

enum TDragState { dsDragEnter, dsDragLeave, dsDragMove };
enum TBorderStyle { bsNone, bsSingle };
enum TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient, alCustom };

using TAnchors = uint8_t;
inline constexpr TAnchors akLeft = 1;
inline constexpr TAnchors akTop = 2;
inline constexpr TAnchors akRight = 4;
inline constexpr TAnchors akBottom = 8;

using TControlStyle = uint32_t;
inline constexpr TControlStyle csAcceptsControls = 0x0001;
inline constexpr TControlStyle csCaptureMouse = 0x0002;
inline constexpr TControlStyle csDesignInteractive = 0x0004;
inline constexpr TControlStyle csClickEvents = 0x0008;
inline constexpr TControlStyle csFramed = 0x0010;
inline constexpr TControlStyle csSetCaption = 0x0020;
inline constexpr TControlStyle csOpaque = 0x0040;
inline constexpr TControlStyle csDoubleClicks = 0x0080;

// Index into the screen's cursor table.
using TCursor = int;
inline constexpr TCursor crDefault = 0;

struct TSizeConstraints {
  int MinWidth = 0, MinHeight = 0, MaxWidth = 0, MaxHeight = 0;  // 0: no limit
};

// A window message: its number, two parameters and the handler's answer.
struct TMessage {
  uint32_t Msg = 0;
  intptr_t WParam = 0;
  intptr_t LParam = 0;
  intptr_t Result = 0;
};

inline constexpr uint32_t WM_SIZE = 0x0005;
inline constexpr uint32_t WM_NCHITTEST = 0x0084;
inline constexpr uint32_t WM_USER = 0x0400;

using TMouseEvent =
    std::function<void(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y)>;
using TMouseMoveEvent = std::function<void(TObject* Sender, TShiftState Shift, int X, int Y)>;
using TDragOverEvent = std::function<void(TObject* Sender, TObject* Source, int X, int Y,
                                          TDragState State, bool& Accept)>;
using TDragDropEvent = std::function<void(TObject* Sender, TObject* Source, int X, int Y)>;
using TEndDragEvent = std::function<void(TObject* Sender, TObject* Target, int X, int Y)>;
using TStartDragEvent = std::function<void(TObject* Sender, TObject*& DragObject)>;

// ---- Peers -------------------------------------------------------------------------------

class TControl;

// What a peer is told about its control.
enum TPeerChange { pcBounds, pcVisible, pcInvalidate, pcLook, pcCursor, pcScrollBars };

// The on-screen side of a control. The control owns its peer; the peer reads
// the control's state when told that something changed.
class TControlPeer {
 public:
  virtual ~TControlPeer() = default;
  virtual void Changed(TPeerChange What) = 0;
  // Queues the message for the event loop; false when it cannot be delivered.
  virtual bool Post(const TMessage& Message) = 0;
};

// Makes the peer of a control (whose parent, if any, already has one). Set
// by the toolkit part of the platform; without it controls have no peers and
// live only as a model (posted messages are then not delivered).
extern std::function<std::unique_ptr<TControlPeer>(TControl* Control)> ControlPeerFactory;

// ---- Controls ----------------------------------------------------------------------------

class TWinControl;

class TControl : public TComponent {
 public:
  explicit TControl(TComponent* AOwner);
  ~TControl() override;
  TControl(const TControl&) = delete;
  TControl& operator=(const TControl&) = delete;

  TWinControl* Parent() const { return FParent; }
  virtual void SetParent(TWinControl* Value);

  int Left() const { return FLeft; }
  int Top() const { return FTop; }
  int Width() const { return FWidth; }
  int Height() const { return FHeight; }
  void SetLeft(int Value) { SetBounds(Value, FTop, FWidth, FHeight); }
  void SetTop(int Value) { SetBounds(FLeft, Value, FWidth, FHeight); }
  void SetWidth(int Value) { SetBounds(FLeft, FTop, Value, FHeight); }
  void SetHeight(int Value) { SetBounds(FLeft, FTop, FWidth, Value); }
  TRect BoundsRect() const { return Rect(FLeft, FTop, FLeft + FWidth, FTop + FHeight); }
  // Moves and sizes the control; a windowed control whose size changed handles WM_SIZE.
  virtual void SetBounds(int ALeft, int ATop, int AWidth, int AHeight);
  virtual int ClientWidth() const { return FWidth; }
  virtual int ClientHeight() const { return FHeight; }

  bool Visible() const { return FVisible; }
  void SetVisible(bool Value);
  TColor Color() const { return FColor; }
  void SetColor(TColor Value);
  bool ParentColor() const { return FParentColor; }
  void SetParentColor(bool Value);
  TCursor Cursor() const { return FCursor; }
  void SetCursor(TCursor Value);
  const std::string& Hint() const { return FHint; }
  void SetHint(const std::string& Value);
  bool ShowHint() const { return FShowHint; }
  void SetShowHint(bool Value);
  TAlign Align() const { return FAlign; }
  void SetAlign(TAlign Value);
  TAnchors Anchors() const { return FAnchors; }
  void SetAnchors(TAnchors Value) { FAnchors = Value; }
  TSizeConstraints& Constraints() { return FConstraints; }
  TControlStyle ControlStyle() const { return FControlStyle; }
  void SetControlStyle(TControlStyle Value) { FControlStyle = Value; }
  TObject* PopupMenu() const { return FPopupMenu; }
  void SetPopupMenu(TObject* Value) { FPopupMenu = Value; }

  // Asks for a repaint; the peer paints later.
  void Invalidate();
  // Synchronous message to the control's own window procedure.
  intptr_t Perform(uint32_t Msg, intptr_t WParam, intptr_t LParam);
  virtual void WndProc(TMessage& Message);

  // Input, as the peer reports it in the control's own coordinates.
  virtual void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y);
  virtual void MouseMove(TShiftState Shift, int X, int Y);
  virtual void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y);
  // Accept is set False, then True when OnDragOver is assigned, before the handler runs.
  virtual void DragOver(TObject* Source, int X, int Y, TDragState State, bool& Accept);
  virtual void DragDrop(TObject* Source, int X, int Y);
  // Paints onto the device (the peer's surface); the base paints nothing.
  virtual void PaintTo(TDevice* Device) { (void)Device; }

  TControlPeer* Peer() const { return FPeer.get(); }
  // Makes the peer when the parent has one (or, for a windowed control, always).
  virtual void CreatePeer();
  virtual void DestroyPeer();
  // The peer moved or resized the control on screen.
  void BoundsFromPeer(int ALeft, int ATop, int AWidth, int AHeight);

  TMouseEvent OnMouseDown;
  TMouseMoveEvent OnMouseMove;
  TMouseEvent OnMouseUp;
  TDragOverEvent OnDragOver;
  TDragDropEvent OnDragDrop;
  TEndDragEvent OnEndDrag;
  TStartDragEvent OnStartDrag;

 protected:
  void PeerChanged(TPeerChange What) {
    if (FPeer) FPeer->Changed(What);
  }
  virtual void Resized() {}
  // The window procedure's default: nothing is done, Result stays 0.
  virtual void DefaultHandler(TMessage& Message) { (void)Message; }
  void SetBoundsFields(int ALeft, int ATop, int AWidth, int AHeight);

 private:
  friend class TWinControl;
  TWinControl* FParent = nullptr;
  int FLeft = 0, FTop = 0, FWidth = 0, FHeight = 0;
  bool FVisible = true;
  TColor FColor = clBtnFace;
  bool FParentColor = false;
  TCursor FCursor = crDefault;
  std::string FHint;
  bool FShowHint = false;
  TAlign FAlign = alNone;
  TAnchors FAnchors = akLeft | akTop;
  TSizeConstraints FConstraints;
  TControlStyle FControlStyle = csCaptureMouse | csClickEvents | csSetCaption | csDoubleClicks;
  TObject* FPopupMenu = nullptr;
  std::unique_ptr<TControlPeer> FPeer;
};

// A control with a window of its own: it holds child controls and receives
// posted messages.
class TWinControl : public TControl {
 public:
  using TControl::TControl;
  ~TWinControl() override;

  int ControlCount() const { return static_cast<int>(FControls.size()); }
  TControl* Controls(int Index) const { return FControls.at(Index); }
  bool HandleAllocated() const { return Peer() != nullptr; }
  // Makes the window (and its parents') now if there is none yet.
  void HandleNeeded();
  // Queues the message for the control's window; it is handled later by the
  // event loop, or dropped if the control is gone by then. Never waits.
  bool PostMessage(uint32_t Msg, intptr_t WParam, intptr_t LParam);

  bool DoubleBuffered() const { return FDoubleBuffered; }
  void SetDoubleBuffered(bool Value) { FDoubleBuffered = Value; }
  // Width of the frame around the client area on each side.
  virtual int BorderWidth() const { return 0; }
  int ClientWidth() const override { return Width() - 2 * BorderWidth(); }
  int ClientHeight() const override { return Height() - 2 * BorderWidth(); }
  int TabOrder() const { return FTabOrder; }
  void SetTabOrder(int Value) { FTabOrder = Value; }

  void WndProc(TMessage& Message) override;
  void CreatePeer() override;
  void DestroyPeer() override;

 protected:
  // Places aligned children in the client area.
  virtual void AlignControls();
  // A child's bounds or visibility changed.
  virtual void ControlChanged(TControl* Child) { (void)Child; }

 private:
  friend class TControl;
  void InsertControl(TControl* Child);
  void RemoveControl(TControl* Child);
  std::vector<TControl*> FControls;
  bool FDoubleBuffered = false;
  int FTabOrder = -1;
};

// One of the two scroll bars of a scrolling control.
class TControlScrollBar {
 public:
  explicit TControlScrollBar(class TScrollingWinControl* AControl, bool AHorizontal)
      : FControl(AControl), FHorizontal(AHorizontal) {}
  bool Visible() const { return FVisible; }
  void SetVisible(bool Value);
  int Position() const { return FPosition; }
  // Clamped to 0..Range − client size; the children move by the difference.
  void SetPosition(int Value);
  // The extent the bar scrolls over (the children's extent with auto-scroll).
  int Range() const { return FRange; }
  void SetRange(int Value);
  bool IsHorizontal() const { return FHorizontal; }
  // Largest position the range allows in the current client size.
  int MaxPosition() const;

 private:
  friend class TScrollingWinControl;
  TScrollingWinControl* FControl;
  bool FHorizontal;
  bool FVisible = true;
  int FPosition = 0;
  int FRange = 0;
};

class TScrollingWinControl : public TWinControl {
 public:
  explicit TScrollingWinControl(TComponent* AOwner);
  ~TScrollingWinControl() override;

  TControlScrollBar* HorzScrollBar() const { return FHorz.get(); }
  TControlScrollBar* VertScrollBar() const { return FVert.get(); }
  bool AutoScroll() const { return FAutoScroll; }
  void SetAutoScroll(bool Value);
  TBorderStyle BorderStyle() const { return FBorderStyle; }
  void SetBorderStyle(TBorderStyle Value);
  // A single border is drawn as a sunken client edge two pixels wide.
  int BorderWidth() const override { return FBorderStyle == bsSingle ? 2 : 0; }
  // Moves every child by the given amounts (positive: right and down).
  void ScrollBy(int DeltaX, int DeltaY);
  // Recomputes the scroll ranges from the children (auto-scroll).
  void UpdateScrollRanges();

 protected:
  void Resized() override;
  void ControlChanged(TControl* Child) override;

 private:
  friend class TControlScrollBar;
  std::unique_ptr<TControlScrollBar> FHorz, FVert;
  bool FAutoScroll = true;
  TBorderStyle FBorderStyle = bsNone;
  bool FUpdatingRanges = false;
};

// A windowless control that paints itself on its own canvas.
class TPaintBox : public TControl {
 public:
  explicit TPaintBox(TComponent* AOwner);
  ~TPaintBox() override;

  // Drawing is possible only during painting, when the canvas is bound to
  // the peer's surface.
  TCanvas* Canvas() const { return FCanvas.get(); }
  void PaintTo(TDevice* Device) override;
  // Raises OnPaint.
  virtual void Paint();

  TNotifyEvent OnPaint;

 private:
  std::unique_ptr<TCanvas> FCanvas;
};

// ---- Screen cursors ------------------------------------------------------------------

namespace Screen {
// Cursors known to the screen by number; the toolkit part draws the images
// behind the names.
void SetCursors(TCursor Index, const std::string& ResourceName);
// The resource name entered under Index; empty when there is none.
std::string Cursors(TCursor Index);
}  // namespace Screen

// The program's cursor images by resource name: "ZoomIn" and "ZoomOut".
// Returns the name when the program has such a cursor, empty otherwise.
std::string LoadCursor(const std::string& ResourceName);
