#include "Controls.h"

#include <QColorDialog>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTimerEvent>

#include "Application.h"
#include "QtBridge.h"

// ---- TScrollText -----------------------------------------------------------------

TScrollText::TScrollText(QWidget* Parent) : QWidget(Parent) {}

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
  if (FTimer.isActive()) FTimer.start(FInterval, this);
}

void TScrollText::Step() {
  if (!FStarted) {
    FOffset = width();
    FStarted = true;
  }
  FOffset -= FStep;
  const int textWidth = fontMetrics().horizontalAdvance(FText);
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
  const int y = (height() + fontMetrics().ascent() - fontMetrics().descent()) / 2;
  p.drawText(FStarted ? FOffset : width(), y, FText);
}

// ---- THyperLink -------------------------------------------------------------------

THyperLink::THyperLink(QWidget* Parent) : QLabel(Parent) {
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
  if (Event->button() == Qt::LeftButton && rect().contains(Event->position().toPoint()) && OnClick)
    Application::Guard(OnClick);
  QLabel::mouseReleaseEvent(Event);
}

void THyperLink::keyPressEvent(QKeyEvent* Event) {
  if ((Event->key() == Qt::Key_Return || Event->key() == Qt::Key_Space) && OnClick) {
    Application::Guard(OnClick);
    return;
  }
  QLabel::keyPressEvent(Event);
}

// ---- TColorDialog -----------------------------------------------------------------

bool TColorDialog::Execute(QWidget* Parent) {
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
