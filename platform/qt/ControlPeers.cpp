#include "ControlPeers.h"

#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyle>

#include <algorithm>
#include <map>
#include <vector>

#include "Application.h"
#include "PainterDevice.h"
#include "QtBridge.h"

namespace {

TShiftState ShiftOf(Qt::KeyboardModifiers Modifiers, Qt::MouseButtons Buttons) {
  TShiftState s = 0;
  if (Modifiers & Qt::ShiftModifier) s |= ssShift;
  if (Modifiers & Qt::AltModifier) s |= ssAlt;
  if (Modifiers & Qt::ControlModifier) s |= ssCtrl;
  if (Buttons & Qt::LeftButton) s |= ssLeft;
  if (Buttons & Qt::RightButton) s |= ssRight;
  if (Buttons & Qt::MiddleButton) s |= ssMiddle;
  return s;
}

bool ButtonOf(Qt::MouseButton Button, TMouseButton& Result) {
  switch (Button) {
    case Qt::LeftButton:
      Result = mbLeft;
      return true;
    case Qt::RightButton:
      Result = mbRight;
      return true;
    case Qt::MiddleButton:
      Result = mbMiddle;
      return true;
    default:
      return false;
  }
}

class TControlWidget;

TObject* DragSourceOf(const QDropEvent* Event);

// The control widgets whose events are running now, innermost last. A
// control freed by its own handler must not take these widgets with it
// while Qt is still inside their event.
std::vector<QWidget*> Busy;

struct TBusy {
  explicit TBusy(QWidget* W) { Busy.push_back(W); }
  ~TBusy() { Busy.pop_back(); }
  TBusy(const TBusy&) = delete;
  TBusy& operator=(const TBusy&) = delete;
};

bool InEvent(const QWidget* Outer) {
  return std::any_of(Busy.begin(), Busy.end(),
                     [&](const QWidget* W) { return W == Outer || Outer->isAncestorOf(W); });
}

// The widget of a control: paints it, and hands mouse, drag and posted
// messages to it. A windowed control's border lies inside the widget; its
// client area (where its children sit) starts after the border.
class TControlWidget : public QWidget {
 public:
  TControlWidget(TControl* AControl, QWidget* Parent, bool AReportsBounds)
      : QWidget(Parent), Control(AControl), ReportsBounds(AReportsBounds) {
    setMouseTracking(true);
    setAcceptDrops(true);
    // Windowed controls fill their background; windowless ones let their
    // parent show through where they paint nothing.
    Opaque = dynamic_cast<TWinControl*>(Control) != nullptr;
    if (Opaque) setAttribute(Qt::WA_OpaquePaintEvent);
  }

  TControl* Control;
  bool ReportsBounds;
  bool Opaque = false;
  int Border = 0;
  // Set when painting threw: until the control asks for a repaint the
  // widget shows only its background, so one failing paint gives one message.
  bool PaintFailed = false;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    if (Border >= 2) {
      // A sunken client edge: dark at the top and left, light at the bottom
      // and right, as one-pixel fills.
      const int w = width(), h = height();
      auto edge = [&](int i, QColor TopLeft, QColor BottomRight) {
        painter.fillRect(i, i, w - 2 * i - 1, 1, TopLeft);
        painter.fillRect(i, i + 1, 1, h - 2 * i - 2, TopLeft);
        painter.fillRect(i, h - 1 - i, w - 2 * i, 1, BottomRight);
        painter.fillRect(w - 1 - i, i, 1, h - 2 * i - 1, BottomRight);
      };
      edge(0, QColor(0x80, 0x80, 0x80), Qt::white);
      edge(1, QColor(0x40, 0x40, 0x40), QColor(0xE3, 0xE3, 0xE3));
    }
    if (!Control) return;  // its control is gone; the widget goes soon
    const QRect client = rect().adjusted(Border, Border, -Border, -Border);
    if (Opaque) painter.fillRect(client, ToQColor(ColorToRGB(Control->Color())));
    if (PaintFailed) return;
    TPainterDevice device(&painter, TDeviceCaps::ForSurface(client.width(), client.height(), 96));
    if (Border) device.SetDeviceOffset(Border, Border);
    if (!Application::Guard([&] { Control->PaintTo(&device); })) PaintFailed = true;
    device.Finish();
  }

  void mousePressEvent(QMouseEvent* Event) override { Press(Event, 0); }
  void mouseDoubleClickEvent(QMouseEvent* Event) override { Press(Event, ssDouble); }
  void mouseReleaseEvent(QMouseEvent* Event) override {
    TMouseButton button;
    if (!Control || !ButtonOf(Event->button(), button)) return;
    const QPoint p = ClientPoint(Event->position());
    const TShiftState shift = ShiftOf(Event->modifiers(), Event->buttons());
    Application::Guard([&] { Control->MouseUp(button, shift, p.x(), p.y()); });
  }
  void mouseMoveEvent(QMouseEvent* Event) override {
    if (!Control) return;
    const QPoint p = ClientPoint(Event->position());
    const TShiftState shift = ShiftOf(Event->modifiers(), Event->buttons());
    Application::Guard([&] { Control->MouseMove(shift, p.x(), p.y()); });
  }

  void dragEnterEvent(QDragEnterEvent* Event) override { Drag(Event, dsDragEnter); }
  void dragMoveEvent(QDragMoveEvent* Event) override { Drag(Event, dsDragMove); }
  void dragLeaveEvent(QDragLeaveEvent*) override {
    if (!Control) return;
    bool accept = false;
    Application::Guard([&] { Control->DragOver(nullptr, -1, -1, dsDragLeave, accept); });
  }
  void dropEvent(QDropEvent* Event) override {
    if (!Control) return;
    const QPoint p = ClientPoint(Event->position());
    TObject* source = DragSourceOf(Event);
    if (Application::Guard([&] { Control->DragDrop(source, p.x(), p.y()); }))
      Event->acceptProposedAction();
  }

  void moveEvent(QMoveEvent*) override { Report(); }
  void resizeEvent(QResizeEvent*) override { Report(); }

  void Report() {
    if (!ReportsBounds || !Control) return;
    const int b = Control->Parent() ? Control->Parent()->BorderWidth() : 0;
    const QRect g = geometry().translated(-b, -b);
    Application::Guard([&] { Control->BoundsFromPeer(g.x(), g.y(), g.width(), g.height()); });
  }

  bool event(QEvent* Event) override {
    const TBusy busy(this);
    if (auto* m = dynamic_cast<TMessageEvent*>(Event)) {
      if (Control) Application::Guard([&] { Control->WndProc(m->Message()); });
      return true;
    }
    return QWidget::event(Event);
  }

 private:
  QPoint ClientPoint(QPointF P) const { return P.toPoint() - QPoint(Border, Border); }

  void Press(QMouseEvent* Event, TShiftState Extra) {
    TMouseButton button;
    if (!Control || !ButtonOf(Event->button(), button)) return;
    const QPoint p = ClientPoint(Event->position());
    const TShiftState shift = ShiftOf(Event->modifiers(), Event->buttons()) | Extra;
    Application::Guard([&] { Control->MouseDown(button, shift, p.x(), p.y()); });
  }

  void Drag(QDropEvent* Event, TDragState State) {
    if (!Control) return Event->ignore();
    const QPoint p = ClientPoint(Event->position());
    TObject* source = DragSourceOf(Event);
    bool accept = false;
    Application::Guard([&] { Control->DragOver(source, p.x(), p.y(), State, accept); });
    if (accept)
      Event->acceptProposedAction();
    else
      Event->ignore();
  }
};

TObject* DragSourceOf(const QDropEvent* Event) {
  auto* w = qobject_cast<QWidget*>(Event->source());
  auto* cw = dynamic_cast<TControlWidget*>(w);
  return cw ? cw->Control : nullptr;
}

// A scrolling control: its border and client area in one widget, with two
// scroll bars over the client's edges.
class TScrollingFrame : public TControlWidget {
 public:
  TScrollingFrame(TScrollingWinControl* AControl, QWidget* Parent)
      : TControlWidget(AControl, Parent, true), Scrolling(AControl) {
    Horz = new QScrollBar(Qt::Horizontal, this);
    Vert = new QScrollBar(Qt::Vertical, this);
    for (QScrollBar* bar : {Horz, Vert}) {
      connect(bar, &QScrollBar::valueChanged, this, [this, bar](int Value) {
        if (!Scrolling) return;
        const TBusy busy(bar);
        TControlScrollBar* b =
            bar == Horz ? Scrolling->HorzScrollBar() : Scrolling->VertScrollBar();
        Application::Guard([&] { b->SetPosition(Value); });
      });
    }
  }

  void UpdateLook() {
    if (!Scrolling) return;
    Border = Scrolling->BorderWidth();
    LayoutParts();
    update();
  }

  void LayoutParts() {
    if (!Scrolling) return;
    const int b = Scrolling->BorderWidth();
    const int w = Scrolling->ClientWidth(), h = Scrolling->ClientHeight();
    TControlScrollBar* hs = Scrolling->HorzScrollBar();
    TControlScrollBar* vs = Scrolling->VertScrollBar();
    const bool showH = hs->Visible() && hs->MaxPosition() > 0;
    const bool showV = vs->Visible() && vs->MaxPosition() > 0;
    const int extent = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    const QSignalBlocker blockH(Horz), blockV(Vert);
    Horz->setRange(0, hs->MaxPosition());
    Horz->setPageStep(std::max(1, w));
    Horz->setValue(hs->Position());
    Vert->setRange(0, vs->MaxPosition());
    Vert->setPageStep(std::max(1, h));
    Vert->setValue(vs->Position());
    Horz->setGeometry(b, b + h - extent, w - (showV ? extent : 0), extent);
    Vert->setGeometry(b + w - extent, b, extent, h - (showH ? extent : 0));
    Horz->setVisible(showH);
    Vert->setVisible(showV);
    Horz->raise();
    Vert->raise();
  }

  TScrollingWinControl* Scrolling;
  QScrollBar* Horz;
  QScrollBar* Vert;

 protected:
  void resizeEvent(QResizeEvent* Event) override {
    TControlWidget::resizeEvent(Event);
    LayoutParts();
  }
};

// Where a control's widget lies in its parent's widget: client coordinates
// start after the parent's border.
QRect PeerGeometry(const TControl* Control) {
  const int b = Control->Parent() ? Control->Parent()->BorderWidth() : 0;
  return QRect(Control->Left() + b, Control->Top() + b, Control->Width(), Control->Height());
}

class TQtPeer : public TControlPeer {
 public:
  explicit TQtPeer(TControl* AControl) : Control(AControl) {
    QWidget* parent = Control->Parent() ? ClientWidget(Control->Parent()) : nullptr;
    if (auto* s = dynamic_cast<TScrollingWinControl*>(Control)) {
      Frame = new TScrollingFrame(s, parent);
      Client = Frame.data();
    } else {
      Client = new TControlWidget(Control, parent, true);
    }
    Outer = Client.data();
    Outer->setGeometry(PeerGeometry(Control));
    if (Frame) Frame->UpdateLook();
    Client->setCursor(CursorOf(Control->Cursor()));
    if (parent && Control->Visible()) Outer->show();
  }

  ~TQtPeer() override {
    if (!Outer) return;
    if (!InEvent(Outer)) {
      delete Outer.data();
      return;
    }
    // Freed from inside an event of its own widget (or of one within it):
    // the widget forgets the control, hides, and goes once Qt has left it.
    for (QWidget* w : Outer->findChildren<QWidget*>())
      if (auto* cw = dynamic_cast<TControlWidget*>(w)) cw->Control = nullptr;
    Client->Control = nullptr;
    if (Frame) Frame->Scrolling = nullptr;
    Outer->hide();
    Outer->deleteLater();
  }

  void Changed(TPeerChange What) override {
    if (!Outer) return;  // the widget went with a window of the application
    switch (What) {
      case pcBounds:
        Outer->setGeometry(PeerGeometry(Control));
        if (Frame) Frame->LayoutParts();
        break;
      case pcVisible:
        if (Outer->parentWidget()) Outer->setVisible(Control->Visible());
        break;
      case pcInvalidate:
        Client->PaintFailed = false;
        // The control widgets have no meta-object of their own, so Qt's typed
        // child search would hand out the scroll bars as well.
        for (QWidget* child : Client->findChildren<QWidget*>())
          if (auto* w = dynamic_cast<TControlWidget*>(child)) w->PaintFailed = false;
        Client->update();
        break;
      case pcLook:
        if (Frame) {
          Frame->UpdateLook();
          // The border moves the client area and the children with it.
          for (int i = 0; i < Frame->Scrolling->ControlCount(); ++i)
            if (TControlPeer* child = Frame->Scrolling->Controls(i)->Peer())
              child->Changed(pcBounds);
        }
        Client->setToolTip(Control->ShowHint() ? ToQString(Control->Hint()) : QString());
        Client->update();
        break;
      case pcCursor:
        Client->setCursor(CursorOf(Control->Cursor()));
        break;
      case pcScrollBars:
        if (Frame) Frame->LayoutParts();
        break;
    }
  }

  bool Post(const TMessage& Message) override {
    if (!Client || Message.Msg < QEvent::User || Message.Msg > QEvent::MaxUser) return false;
    // Qt drops the event if the widget is destroyed before it is delivered.
    QCoreApplication::postEvent(Client.data(), new TMessageEvent(Message));
    return true;
  }

  TControl* Control;
  QPointer<QWidget> Outer;
  QPointer<TControlWidget> Client;
  QPointer<TScrollingFrame> Frame;
};

QPixmap DrawZoomCursor(bool In) {
  QPixmap pm(32, 32);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  // A magnifying glass: white lens, black rim and handle, + or − inside.
  p.setPen(QPen(Qt::black, 2));
  p.setBrush(Qt::white);
  p.drawEllipse(QPointF(12, 12), 9, 9);
  p.setPen(QPen(Qt::black, 4, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(QPointF(19, 19), QPointF(29, 29));
  p.setPen(QPen(Qt::black, 2));
  p.drawLine(QPointF(7, 12), QPointF(17, 12));
  if (In) p.drawLine(QPointF(12, 7), QPointF(12, 17));
  return pm;
}

}  // namespace

void InstallControlPeers() {
  ControlPeerFactory = [](TControl* Control) -> std::unique_ptr<TControlPeer> {
    return std::make_unique<TQtPeer>(Control);
  };
}

QWidget* PeerWidget(const TControl* Control) {
  auto* peer = dynamic_cast<TQtPeer*>(Control ? Control->Peer() : nullptr);
  return peer ? peer->Outer.data() : nullptr;
}

QWidget* ClientWidget(const TControl* Control) {
  auto* peer = dynamic_cast<TQtPeer*>(Control ? Control->Peer() : nullptr);
  return peer ? static_cast<QWidget*>(peer->Client.data()) : nullptr;
}

QWidget* EmbedControl(TWinControl* Control, QWidget* Parent) {
  Control->HandleNeeded();
  QWidget* w = PeerWidget(Control);
  if (!w) return nullptr;
  w->setParent(Parent);
  w->setGeometry(Control->Left(), Control->Top(), Control->Width(), Control->Height());
  w->setVisible(Control->Visible());
  return w;
}

QCursor CursorOf(TCursor Index) {
  static std::map<std::string, QCursor> drawn;
  const std::string name = Screen::Cursors(Index);
  if (name != "ZoomIn" && name != "ZoomOut") return QCursor(Qt::ArrowCursor);
  auto it = drawn.find(name);
  if (it == drawn.end())
    it = drawn.emplace(name, QCursor(DrawZoomCursor(name == "ZoomIn"), 12, 12)).first;
  return it->second;
}
