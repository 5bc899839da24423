/*
 * Tests controls at three levels: the model alone, the model joined to Qt widgets, and the
 * handling of exceptions that leave a handler. In the first level a fake peer writes down what the
 * model tells it; in the second, Qt events are sent to the peer widgets and the controls record
 * what arrives. In the third, a failing handler must leave its message pending, and the message
 * box may come up only once the event loop runs again. The peer factory and the message box hook
 * are global, so small scope objects install them and undo that at the end of a test.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>

#include "Application.h"
#include "ControlPeers.h"
#include "RichEdit.h"
#include "WinControls.h"

namespace {

// ---- The model with a peer that records what it is told ---------------------------------

struct TPeerLog {
  std::vector<std::string> Lines;
};

// Stands in for a window and turns the peer calls into lines of text. It owns neither pointer: the
// destructor still reads the control's name and writes to the log, so both must outlive the peer.
class TLogPeer : public TControlPeer {
 public:
  TLogPeer(TControl* C, TPeerLog* L) : Control(C), Log(L) {
    Log->Lines.push_back("create " + C->Name());
  }
  ~TLogPeer() override { Log->Lines.push_back("destroy " + Control->Name()); }
  void Changed(TPeerChange What) override {
    // Indexed by the TPeerChange value, so the order here must match that enumeration, and a new
    // value there needs a name here.
    static const char* names[] = {"bounds", "visible", "invalidate", "look", "cursor", "scroll"};
    Log->Lines.push_back(std::string(names[What]) + " " + Control->Name());
  }
  bool Post(const TMessage&) override { return true; }
  TControl* Control;
  TPeerLog* Log;
};

// Swaps the peer factory for the test's lifetime.
struct TPeerFactoryScope {
  // The old factory is copied before the new one replaces it, so the destructor can put it back
  // even when an assertion leaves the test early.
  explicit TPeerFactoryScope(std::function<std::unique_ptr<TControlPeer>(TControl*)> F)
      : Saved(ControlPeerFactory) {
    ControlPeerFactory = std::move(F);
  }
  ~TPeerFactoryScope() { ControlPeerFactory = Saved; }
  std::function<std::unique_ptr<TControlPeer>(TControl*)> Saved;
};

class TSizeLog : public TScrollingWinControl {
 public:
  using TScrollingWinControl::TScrollingWinControl;
  std::vector<std::string> Sizes;
  void WndProc(TMessage& M) override {
    // WM_SIZE packs the width in the low 16 bits of LParam and the height above them: 200 x 100
    // arrives as 100 * 65536 + 200 and is logged as "200x100".
    if (M.Msg == WM_SIZE)
      Sizes.push_back(std::to_string(M.LParam & 0xFFFF) + "x" + std::to_string(M.LParam >> 16));
    TScrollingWinControl::WndProc(M);
  }
};

TEST(ControlModel, ResizeReachesWmSizeAndChildrenFollowTheirParent) {
  TPeerLog log;
  // Log and scope are declared before the controls, so they are destroyed after them and a peer
  // that goes with its control can still write its last line.
  TPeerFactoryScope scope([&](TControl* C) { return std::make_unique<TLogPeer>(C, &log); });
  TSizeLog parent(nullptr);
  parent.SetName("parent");
  auto child = std::make_unique<TPaintBox>(nullptr);
  child->SetName("child");
  child->SetParent(&parent);
  EXPECT_TRUE(log.Lines.empty());  // no window yet: no peers
  parent.HandleNeeded();
  // Asking for the parent's window also makes the children's peers, parent first.
  EXPECT_EQ(log.Lines, (std::vector<std::string>{"create parent", "create child"}));
  log.Lines.clear();
  parent.SetBounds(0, 0, 200, 100);
  parent.SetBounds(10, 10, 200, 100);  // a move is no resize
  EXPECT_EQ(parent.Sizes, (std::vector<std::string>{"200x100"}));
  child->Invalidate();
  EXPECT_EQ(log.Lines.back(), "invalidate child");
  child.reset();  // a child going leaves its parent
  EXPECT_EQ(parent.ControlCount(), 0);
  EXPECT_EQ(log.Lines.back(), "destroy child");
  // A parent going first leaves the child without parent or peer.
  auto parent2 = std::make_unique<TWinControl>(nullptr);
  TPaintBox orphan(nullptr);
  orphan.SetParent(parent2.get());
  parent2->HandleNeeded();
  parent2.reset();
  EXPECT_EQ(orphan.Parent(), nullptr);
  EXPECT_EQ(orphan.Peer(), nullptr);
}

TEST(ControlModel, AlignAndAutoScroll) {
  TScrollingWinControl box(nullptr);
  box.SetBorderStyle(bsSingle);
  // The single border takes 2 pixels on each side: 104 - 4 = 100 and 84 - 4 = 80.
  box.SetBounds(0, 0, 104, 84);  // client 100 x 80
  TPaintBox right(nullptr), big(nullptr);
  right.SetWidth(10);
  right.SetAlign(alRight);
  right.SetParent(&box);
  box.SetBounds(0, 0, 104, 84);
  // The message carries a zero size, yet the aligned child ends up filling the right edge of the
  // 100 x 80 client area, so the layout works from the control's own bounds.
  box.Perform(WM_SIZE, 0, 0);
  EXPECT_EQ(right.BoundsRect(), Rect(90, 0, 100, 80));
  big.SetParent(&box);
  big.SetBounds(5, 5, 300, 50);
  // The range reaches the far edge of the child, 5 + 300 = 305. The last position leaves a full
  // client width in view: 305 - 100 = 205.
  EXPECT_EQ(box.HorzScrollBar()->Range(), 305);
  EXPECT_EQ(box.HorzScrollBar()->MaxPosition(), 205);
  box.HorzScrollBar()->SetPosition(1000);  // clamped
  EXPECT_EQ(box.HorzScrollBar()->Position(), 205);
  // Scrolling moves the child itself, so its Left becomes -200. The range has to add the position
  // back, or it would shrink while scrolling.
  EXPECT_EQ(big.Left(), 5 - 205);
  EXPECT_EQ(box.HorzScrollBar()->Range(), 305);  // the extent stays put while scrolled
  box.HorzScrollBar()->SetPosition(0);
  EXPECT_EQ(big.Left(), 5);
  // The child ends at 5 + 50 = 55, within the client height of 80, so there is nothing to scroll
  // vertically.
  EXPECT_EQ(box.VertScrollBar()->MaxPosition(), 0);
}

TEST(ControlModel, DragOverAcceptsOnlyWithAHandler) {
  TPaintBox box(nullptr);
  bool accept = true;
  box.DragOver(nullptr, 1, 1, dsDragMove, accept);
  EXPECT_FALSE(accept);
  bool seen = false;
  // Records the flag as it comes in. The first call left it false, so seeing true shows that
  // DragOver sets it before asking the handler.
  box.OnDragOver = [&](TObject*, TObject*, int, int, TDragState, bool& A) { seen = A; };
  box.DragOver(nullptr, 1, 1, dsDragMove, accept);
  EXPECT_TRUE(seen);
  EXPECT_TRUE(accept);
}

// ---- Qt peers -----------------------------------------------------------------------------

class TRecorder : public TWinControl {
 public:
  using TWinControl::TWinControl;
  std::vector<std::string> Got;
  std::function<void()> OnMessage;
  void WndProc(TMessage& M) override {
    if (M.Msg >= WM_USER) {
      // Noted before OnMessage runs, so a handler that throws still leaves its message in the
      // list.
      Got.push_back(std::to_string(M.Msg) + ":" + std::to_string(M.WParam) + "," +
                    std::to_string(M.LParam));
      if (OnMessage) OnMessage();
    }
    TWinControl::WndProc(M);
  }
  void MouseDown(TMouseButton B, TShiftState S, int X, int Y) override {
    Got.push_back("down " + std::to_string(B) + " " + std::to_string(S) + " " + std::to_string(X) +
                  "," + std::to_string(Y));
  }
};

TEST(QtPeers, PostedMessagesArriveLaterInOrderAndDieWithTheirReceiver) {
  TRecorder r(nullptr);
  EXPECT_TRUE(r.PostMessage(WM_USER + 1, 7, 8));
  EXPECT_TRUE(r.PostMessage(WM_USER + 2, 0, 0));
  EXPECT_TRUE(r.Got.empty());
  QCoreApplication::processEvents();
  // WM_USER is 1024, so the two numbers are 1025 and 1026, in the order of posting.
  EXPECT_EQ(r.Got, (std::vector<std::string>{"1025:7,8", "1026:0,0"}));
  auto gone = std::make_unique<TRecorder>(nullptr);
  gone->PostMessage(WM_USER + 3, 0, 0);
  gone.reset();
  QCoreApplication::processEvents();           // dropped with the window
  EXPECT_FALSE(r.PostMessage(WM_SIZE, 0, 0));  // not a posted-message number
}

TEST(QtPeers, MouseAndResizeFromTheWidgetReachTheControl) {
  TSizeLog c(nullptr);
  TRecorder inner(nullptr);
  inner.SetBounds(10, 10, 50, 50);
  inner.SetParent(&c);
  QWidget window;
  QWidget* w = EmbedControl(&c, &window);
  ASSERT_NE(w, nullptr);
  w->resize(160, 120);
  QCoreApplication::sendPostedEvents();
  window.show();
  // Qt delivers a resize to a visible widget at once, while a hidden one gets it later. That is
  // why the exact size is checked after show().
  w->resize(150, 110);
  EXPECT_EQ(c.Width(), 150);
  ASSERT_FALSE(c.Sizes.empty());
  // Just the last entry counts, since embedding and showing may add sizes of their own.
  EXPECT_EQ(c.Sizes.back(), "150x110");
  QWidget* target = PeerWidget(&inner);
  ASSERT_NE(target, nullptr);
  // Children live in the client widget of their parent, so that is where the mouse position is
  // measured from.
  EXPECT_EQ(target->parentWidget(), ClientWidget(&c));
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(4, 6), target->mapToGlobal(QPointF(4, 6)),
                    Qt::RightButton, Qt::RightButton, Qt::ShiftModifier);
  QCoreApplication::sendEvent(target, &press);
  // The position is relative to the inner control, not to its parent, where the same point would
  // be 14,16.
  EXPECT_EQ(inner.Got, (std::vector<std::string>{"down 1 17 4,6"}));  // ssShift | ssRight
}

TEST(QtPeers, ZoomCursorsAreDrawn) {
  Screen::SetCursors(101, LoadCursor("ZoomIn"));
  Screen::SetCursors(102, LoadCursor("ZoomOut"));
  // An unknown name gives an empty string, and below a number without a cursor falls back to the
  // arrow.
  EXPECT_EQ(LoadCursor("Nothing"), "");
  const QCursor in = CursorOf(101), out = CursorOf(102);
  EXPECT_EQ(in.shape(), Qt::BitmapCursor);
  EXPECT_EQ(out.shape(), Qt::BitmapCursor);
  EXPECT_NE(in.pixmap().toImage(), out.pixmap().toImage());
  EXPECT_EQ(CursorOf(99).shape(), Qt::ArrowCursor);
}

// ---- The error boundary -------------------------------------------------------------------

// Routes message boxes to a list for the test's lifetime.
struct TBoxes {
  // The hook holds a pointer to this object, so the destructor must clear it. It sets the hook to
  // null rather than restoring an earlier one, so two of these cannot be nested.
  TBoxes() {
    Application::MessageBoxHook = [this](const std::string& Kind, const std::string&,
                                         const std::string& Text) {
      Shown.push_back(Kind + ": " + Text);
      if (OnShow) OnShow();
    };
  }
  ~TBoxes() { Application::MessageBoxHook = nullptr; }
  // Lets the event loop run until nothing is waiting (at most a second).
  void Settle() {
    QElapsedTimer t;
    t.start();
    // The body runs at least once, so events are handled even when no error is pending yet.
    do QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    while (Application::PendingErrors() > 0 && t.elapsed() < 1000);
    QCoreApplication::processEvents();
  }
  std::vector<std::string> Shown;
  // Runs as each box is shown, to check where that happens.
  std::function<void()> OnShow;
};

TEST(ErrorBoundary, AThrowingButtonHandlerShowsItsMessageOnceAfterReturning) {
  TBoxes boxes;
  QPushButton button;
  int clicks = 0;
  // Guarded catches what the handler throws, so that the exception does not travel through Qt's
  // signal code.
  QObject::connect(&button, &QPushButton::clicked, &button, Application::Guarded([&] {
    ++clicks;
    throw Exception("handler failed");
  }));
  bool clicking = false;
  boxes.OnShow = [&] { EXPECT_FALSE(clicking); };  // not inside the handler's signal
  clicking = true;
  button.click();
  button.click();  // the same message already waiting
  clicking = false;
  EXPECT_TRUE(boxes.Shown.empty());
  boxes.Settle();
  EXPECT_EQ(clicks, 2);
  EXPECT_EQ(boxes.Shown, (std::vector<std::string>{"error: handler failed"}));
  // Merging applies only to messages still waiting. The first one has been shown by now, so the
  // same text counts as new.
  button.click();  // the program goes on; a later failure is shown again
  boxes.Settle();
  EXPECT_EQ(boxes.Shown.size(), 2u);
}

TEST(ErrorBoundary, AThrowingPaintIsShownOnceAndTheProgramGoesOn) {
  TBoxes boxes;
  TWinControl host(nullptr);
  host.SetBounds(0, 0, 100, 80);
  TPaintBox box(nullptr);
  box.SetBounds(10, 10, 50, 40);
  box.SetParent(&host);
  int paints = 0;
  bool fail = false;
  box.OnPaint = [&](TObject*) {
    ++paints;
    // A standard exception rather than the platform's own type: the boundary has to catch both.
    if (fail) throw std::runtime_error("paint failed");
    box.Canvas()->Brush()->SetColor(clRed);
    box.Canvas()->FillRect(Rect(0, 0, 50, 40));
  };
  QWidget window;
  QWidget* w = EmbedControl(&host, &window);
  window.show();
  boxes.Settle();
  ASSERT_GT(paints, 0);
  // How often showing the window paints is up to Qt, so the count starts again from here.
  paints = 0;
  fail = true;
  box.Invalidate();
  w->repaint();  // paints now, and fails
  EXPECT_EQ(paints, 1);
  EXPECT_TRUE(boxes.Shown.empty());  // never inside the paint
  EXPECT_EQ(Application::PendingErrors(), 1);
  boxes.Settle();
  // Without Invalidate a repaint does not call OnPaint, even after a failure. Otherwise a broken
  // handler would bring up a new box with every repaint.
  w->repaint();  // the failed paint is not retried on its own
  boxes.Settle();
  EXPECT_EQ(paints, 1);
  EXPECT_EQ(boxes.Shown, (std::vector<std::string>{"error: paint failed"}));
  fail = false;
  box.Invalidate();  // asked for again: painted
  const QImage px = w->grab().toImage();
  // The box covers 10..60 by 10..50 in the host, so this pixel lies inside it.
  EXPECT_EQ(px.pixel(20, 20), qRgb(255, 0, 0));
  EXPECT_EQ(paints, 2);
}

TEST(ErrorBoundary, PostedMessageFailuresWaitUntilProcessMessagesReturns) {
  TBoxes boxes;
  TRecorder r(nullptr);
  r.OnMessage = [] { throw Exception("message failed"); };
  r.PostMessage(WM_USER + 5, 0, 0);
  bool between = true;
  boxes.OnShow = [&] { EXPECT_FALSE(between); };
  // The first call delivers the message and its handler throws. Neither call may show the box,
  // which would interrupt the work going on between them.
  Application::ProcessMessages();  // as between printed pages
  Application::ProcessMessages();
  between = false;
  EXPECT_EQ(r.Got.size(), 1u);
  EXPECT_EQ(Application::PendingErrors(), 1);
  EXPECT_TRUE(boxes.Shown.empty());
  boxes.Settle();
  EXPECT_EQ(boxes.Shown, (std::vector<std::string>{"error: message failed"}));
}

// A control freed by its own mouse or posted-message handler: its widget
// lives until Qt has left the event (the sanitizers see a use after free
// otherwise), hidden and deaf; freed outside its events, it goes at once.
class TSelfFreeing : public TWinControl {
 public:
  using TWinControl::TWinControl;
  // Points to a function kept outside the control. Were the function a member, freeing the control
  // would destroy it while it is still running.
  const std::function<void()>* Free = nullptr;  // frees this control
  void MouseDown(TMouseButton, TShiftState, int, int) override { (*Free)(); }
  void WndProc(TMessage& M) override {
    // Returns at once without the inherited handler, because the object no longer exists after the
    // call.
    if (M.Msg == WM_USER + 9) return (*Free)();
    TWinControl::WndProc(M);
  }
};

// Frees the control in four ways: in its own mouse press, in its own posted message, in a press
// that also frees the parent, and outside any event. In the first three the widget must survive
// the event, hidden, and go when Qt handles deferred deletions.
TEST(QtPeers, AControlFreedInItsOwnEventLeavesItsWidgetUntilTheEventEnds) {
  enum TWay { byMouse, byMessage, byParent, outside };
  for (TWay way : {byMouse, byMessage, byParent, outside}) {
    SCOPED_TRACE(way);
    auto host = std::make_unique<TWinControl>(nullptr);
    host->SetBounds(0, 0, 100, 80);
    auto box = std::make_unique<TSelfFreeing>(nullptr);
    box->SetBounds(10, 10, 50, 40);
    box->SetParent(host.get());
    QWidget window;
    EmbedControl(host.get(), &window);
    window.show();
    // QPointer turns null when the widget is destroyed, so it watches the lifetime without
    // prolonging it.
    QPointer<QWidget> boxWidget = PeerWidget(box.get());
    QPointer<QWidget> hostWidget = PeerWidget(host.get());
    ASSERT_FALSE(boxWidget.isNull());
    const std::function<void()> freeing = [&] {
      box.reset();
      if (way == byParent) host.reset();
    };
    box->Free = &freeing;
    if (way == outside) {
      freeing();
      EXPECT_TRUE(boxWidget.isNull());
      continue;
    }
    if (way == byMessage) {
      box->PostMessage(WM_USER + 9, 0, 0);
      // A posted message travels as a Qt event whose type is the message number. Naming receiver
      // and type delivers this one alone and leaves a pending deferred deletion for the checks
      // below.
      QCoreApplication::sendPostedEvents(boxWidget.data(), WM_USER + 9);
    } else {
      QMouseEvent press(QEvent::MouseButtonPress, QPointF(4, 6),
                        boxWidget->mapToGlobal(QPointF(4, 6)), Qt::LeftButton, Qt::LeftButton,
                        Qt::NoModifier);
      QCoreApplication::sendEvent(boxWidget.data(), &press);
    }
    ASSERT_EQ(box, nullptr);
    ASSERT_FALSE(boxWidget.isNull());
    EXPECT_FALSE(boxWidget->isVisible());
    // Events that reach it now find no control.
    QMouseEvent move(QEvent::MouseMove, QPointF(5, 5), boxWidget->mapToGlobal(QPointF(5, 5)),
                     Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(boxWidget.data(), &move);
    boxWidget->repaint();
    // Deferred deletions are asked for by type, so they run here and not at some later turn of the
    // event loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(boxWidget.isNull());
    // The host's widget goes too when its control was freed in the same event; otherwise the host
    // still lives and keeps it.
    EXPECT_EQ(hostWidget.isNull(), way == byParent);
  }
}

// The editor's "too long" event comes from its key and paste handlers, inside
// Qt's event delivery: a failing handler is shown afterwards, never thrown
// through Qt.
TEST(ErrorBoundary, AThrowingMaxTextHandlerFromTypingOrPastingIsShownLater) {
  TBoxes boxes;
  TRichEdit editor;
  editor.SetPlainText(true);
  editor.SetWantReturns(false);
  editor.SetMaxLength(4);
  // Four characters fill the limit exactly, so any further input is too long.
  editor.SetText("ADAM");
  int fired = 0;
  editor.OnMaxText = [&](TObject*) {
    ++fired;
    throw Exception("too long");
  };
  bool delivering = false;
  boxes.OnShow = [&] { EXPECT_FALSE(delivering); };
  delivering = true;
  QKeyEvent key(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, "X");
  EXPECT_NO_THROW(QCoreApplication::sendEvent(&editor, &key));
  // Moving the cursor also drops any selection, so the paste has nothing to replace and must
  // exceed the limit.
  editor.moveCursor(QTextCursor::End);
  QApplication::clipboard()->setText("EVE");
  EXPECT_NO_THROW(editor.PasteFromClipboard());
  delivering = false;
  // Both attempts reach the handler, but their equal messages wait together and give a single box
  // below.
  EXPECT_EQ(fired, 2);
  EXPECT_EQ(editor.toPlainText(), "ADAM");
  boxes.Settle();
  EXPECT_EQ(boxes.Shown, (std::vector<std::string>{"error: too long"}));
}

}  // namespace
