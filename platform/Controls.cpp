/*
 * Draws and drives a scrolling line of text, a clickable label, a frame around the focused control
 * and a colour choice. The text moves one step per timer tick and is painted at the offset that
 * step left; the label takes its font and colour from one hover flag. The frame follows the
 * application's focus changes and watches its window and the focused control through event
 * filters, placing itself again when they move or resize. Building a text or label first makes
 * sure the accessibility factory is installed.
 */
#include "Controls.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QColorDialog>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTimerEvent>

#include "Application.h"
#include "QtBridge.h"

// ---- Accessibility ----------------------------------------------------------------

namespace {

// The marquee reads as static text whose name is its whole text; a link
// reads as a link that can be pressed.
class TScrollTextAccessible : public QAccessibleWidget {
 public:
  explicit TScrollTextAccessible(QWidget* W) : QAccessibleWidget(W, QAccessible::StaticText) {}
  QString text(QAccessible::Text T) const override {
    // A name set on the widget itself wins; the shown text only fills in when there is none.
    if (T == QAccessible::Name && widget()->accessibleName().isEmpty())
      return ToQString(static_cast<TScrollText*>(widget())->Text());
    return QAccessibleWidget::text(T);
  }
};

class THyperLinkAccessible : public QAccessibleWidget {
 public:
  explicit THyperLinkAccessible(QWidget* W) : QAccessibleWidget(W, QAccessible::Link) {}
  QString text(QAccessible::Text T) const override {
    if (T == QAccessible::Name && widget()->accessibleName().isEmpty())
      return static_cast<QLabel*>(widget())->text();
    return QAccessibleWidget::text(T);
  }
  QStringList actionNames() const override { return {pressAction()}; }
  void doAction(const QString& Name) override {
    auto* link = static_cast<THyperLink*>(widget());
    if (Name == pressAction() && link->OnClick) link->OnClick();
  }
};

// Qt asks with a class name from the object's meta-object; nullptr leaves the object to other
// factories or Qt's own interfaces.
QAccessibleInterface* ControlsAccessible(const QString& ClassName, QObject* Object) {
  if (ClassName == QLatin1String("TScrollText"))
    return new TScrollTextAccessible(static_cast<QWidget*>(Object));
  if (ClassName == QLatin1String("THyperLink"))
    return new THyperLinkAccessible(static_cast<QWidget*>(Object));
  return nullptr;
}

void InstallAccessibleFactory() {
  // The static's initializer runs once, so many controls still install a single factory.
  static const bool installed = [] {
    QAccessible::installFactory(ControlsAccessible);
    return true;
  }();
  (void)installed;
}

}  // namespace

// ---- TScrollText -----------------------------------------------------------------

TScrollText::TScrollText(QWidget* Parent) : QWidget(Parent) {
  InstallAccessibleFactory();
}

void TScrollText::SetText(const std::string& Value) {
  FText = ToQString(Value);
  update();
}

std::string TScrollText::Text() const {
  return FromQString(FText);
}

void TScrollText::SetActive(bool Value) {
  if (Value)
    FTimer.start(FInterval, this);
  else
    FTimer.stop();
}

void TScrollText::SetInterval(int Ms) {
  FInterval = Ms;
  // A running timer keeps its old interval until started again; a stopped one stays stopped and
  // uses the new value at the next SetActive(true).
  if (FTimer.isActive()) FTimer.start(FInterval, this);
}

void TScrollText::Step() {
  // The start position waits for the first step, because the width at construction is not yet the
  // one a layout gives.
  if (!FStarted) {
    FOffset = width();
    FStarted = true;
  }
  FOffset -= FStep;
  const int textWidth = fontMetrics().horizontalAdvance(FText);
  // With width 200 and a text 50 wide, offset -50 still stays, while -51 puts the text back at
  // 200.
  if (FOffset + textWidth < 0) FOffset = width();  // gone at the left: in again at the right
  update();
}

void TScrollText::timerEvent(QTimerEvent* Event) {
  if (Event->timerId() == FTimer.timerId())
    Step();
  else
    QWidget::timerEvent(Event);
}

void TScrollText::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setPen(palette().color(QPalette::WindowText));
  // Baseline that centres the text: height 30, ascent 12 and descent 4 give 19, so the text spans
  // 7 to 23 around the middle, 15.
  const int y = (height() + fontMetrics().ascent() - fontMetrics().descent()) / 2;
  // Before the first step the text starts at the right edge, just out of sight.
  p.drawText(FStarted ? FOffset : width(), y, FText);
}

// ---- THyperLink -------------------------------------------------------------------

THyperLink::THyperLink(QWidget* Parent) : QLabel(Parent) {
  InstallAccessibleFactory();
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::TabFocus);
  setAlignment(Qt::AlignCenter);
  ApplyLook();
}

void THyperLink::SetFonts(const QFont& Normal, TColor NormalColor, const QFont& Hover,
                          TColor HoverColor) {
  FNormal = Normal;
  FNormalColor = NormalColor;
  FHover = Hover;
  FHoverColor = HoverColor;
  ApplyLook();
}

// Everything that changes the hover flag or the fonts must call this afterwards, or the label
// keeps its former look.
void THyperLink::ApplyLook() {
  setFont(FHovered ? FHover : FNormal);
  QPalette pal = palette();
  pal.setColor(QPalette::WindowText, ToQColor(FHovered ? FHoverColor : FNormalColor));
  setPalette(pal);
}

void THyperLink::enterEvent(QEnterEvent* Event) {
  FHovered = true;
  ApplyLook();
  QLabel::enterEvent(Event);
}

void THyperLink::leaveEvent(QEvent* Event) {
  FHovered = false;
  ApplyLook();
  QLabel::leaveEvent(Event);
}

void THyperLink::mouseReleaseEvent(QMouseEvent* Event) {
  // A release outside the label does not count, so a press can be called off by dragging away.
  if (Event->button() == Qt::LeftButton && rect().contains(Event->position().toPoint()) && OnClick)
    Application::Guard(OnClick);
  QLabel::mouseReleaseEvent(Event);
}

void THyperLink::keyPressEvent(QKeyEvent* Event) {
  if ((Event->key() == Qt::Key_Return || Event->key() == Qt::Key_Space) && OnClick) {
    Application::Guard(OnClick);
    // The key is used up here; without an OnClick it goes on to QLabel instead.
    return;
  }
  QLabel::keyPressEvent(Event);
}

// ---- TFocusRing -------------------------------------------------------------------

TFocusRing::TFocusRing(QWidget* Window) : QWidget(Window) {
  setObjectName("FocusRing");
  // The ring lies over the control, so clicks must pass through it, and it must not take the focus
  // it is showing.
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setFocusPolicy(Qt::NoFocus);
  hide();
  connect(qApp, &QApplication::focusChanged, this,
          [this](QWidget*, QWidget* Now) { Application::Guard([&] { Follow(Now); }); });
  // A resized window moves its controls without moving them in their own
  // parents; place the ring again once the layouts have run.
  Window->installEventFilter(this);
  // focusChanged reports only later changes; a control that already has the focus is picked up
  // here.
  Follow(QApplication::focusWidget());
}

void TFocusRing::Follow(QWidget* Focused) {
  if (FTarget) FTarget->removeEventFilter(this);
  // Only controls inside this window count. The window itself is left out also because dropping it
  // as a target would remove the filter that watches its resizing.
  FTarget = Focused && Focused != window() && Focused->window() == window() ? Focused : nullptr;
  if (!FTarget) {
    hide();
    return;
  }
  FTarget->installEventFilter(this);
  Place();
}

void TFocusRing::Place() {
  // The filter stays on a hidden target, so its Show event brings the ring back.
  if (!FTarget || !FTarget->isVisible()) {
    hide();
    return;
  }
  constexpr int gap = 2;
  const QRect around(FTarget->mapTo(window(), QPoint(0, 0)), FTarget->size());
  // A control at (10,10) sized 80x20 gives a ring at (8,8) sized 84x24. Near the window's edge the
  // ring is clipped, losing its gap on that side.
  setGeometry(around.adjusted(-gap, -gap, gap, gap).intersected(window()->rect()));
  // Cut out the middle so the ring never hides the control's own painting
  // and takes no paint of its own inside it.
  const QRect inner = around.translated(-pos());
  // The hole is measured from the ring's position after clipping, so setGeometry must come first.
  // In the example above it is 78x18 at (3,3), leaving a band 3 pixels wide: 2 outside the control
  // and 1 over its edge.
  setMask(QRegion(rect()).subtracted(QRegion(inner.adjusted(1, 1, -1, -1))));
  show();
  raise();
  update();
}

bool TFocusRing::eventFilter(QObject* Watched, QEvent* Event) {
  if (Watched == window() && Event->type() == QEvent::Resize)
    QMetaObject::invokeMethod(this, &TFocusRing::Place, Qt::QueuedConnection);
  if (Watched == FTarget) {
    switch (Event->type()) {
      case QEvent::Move:
      case QEvent::Resize:
      case QEvent::Show:
      case QEvent::Hide:
        Place();
        break;
      default:
        break;
    }
  }
  // The base returns false, so watched events still reach their widgets.
  return QWidget::eventFilter(Watched, Event);
}

void TFocusRing::paintEvent(QPaintEvent*) {
  QPainter p(this);
  QPen pen(palette().color(QPalette::Highlight), 2);
  p.setPen(pen);
  // Inset by half the pen's width, so the stroke is not cut off at the widget's edge.
  p.drawRect(QRectF(rect()).adjusted(1, 1, -1, -1));
}

// ---- TColorDialog -----------------------------------------------------------------

bool TColorDialog::Execute(QWidget* Parent) {
  // A Runner, when set, answers in place of the dialog. An empty result means cancelled and, as
  // with the dialog, leaves FColor unchanged.
  if (Runner) {
    auto chosen = Runner(FColor);
    if (!chosen) return false;
    FColor = *chosen;
    return true;
  }
  const QColor c = QColorDialog::getColor(ToQColor(ColorToRGB(FColor)), Parent);
  if (!c.isValid()) return false;
  FColor = FromQColor(c);
  return true;
}
