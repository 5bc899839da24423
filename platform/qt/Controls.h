// Small controls and dialogs of the program's windows: the scrolling
// marquee, link labels, the focus ring and the colour dialog.
#pragma once

#include <QBasicTimer>
#include <QLabel>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>
#include <string>

#include "SysBase.h"

// Text scrolling from right to left, PixelStep pixels every Interval ms. It
// only paints itself.
class TScrollText : public QWidget {
  Q_OBJECT
 public:
  explicit TScrollText(QWidget* Parent = nullptr);
  void SetText(const std::string& Value);
  std::string Text() const;
  void SetActive(bool Value);
  bool Active() const { return FTimer.isActive(); }
  void SetInterval(int Ms);
  int Interval() const { return FInterval; }
  void SetPixelStep(int Value) { FStep = Value; }
  int PixelStep() const { return FStep; }
  // Left edge of the text, in pixels from the control's left edge.
  int Offset() const { return FOffset; }
  // One step, as the timer takes it.
  void Step();

 protected:
  void paintEvent(QPaintEvent* Event) override;
  void timerEvent(QTimerEvent* Event) override;

 private:
  QString FText;
  QBasicTimer FTimer;
  int FInterval = 25;
  int FStep = 2;
  int FOffset = 0;
  bool FStarted = false;
};

// A label that opens something when clicked, with its own font while the
// mouse is over it.
class THyperLink : public QLabel {
  Q_OBJECT
 public:
  explicit THyperLink(QWidget* Parent = nullptr);
  void SetFonts(const QFont& Normal, TColor NormalColor, const QFont& Hover, TColor HoverColor);
  bool Hovered() const { return FHovered; }
  std::function<void()> OnClick;

 protected:
  void enterEvent(QEnterEvent* Event) override;
  void leaveEvent(QEvent* Event) override;
  void mouseReleaseEvent(QMouseEvent* Event) override;
  void keyPressEvent(QKeyEvent* Event) override;

 private:
  void ApplyLook();
  QFont FNormal, FHover;
  TColor FNormalColor = clGreen, FHoverColor = clLime;
  bool FHovered = false;
};

// A ring drawn around whichever control of its window has the keyboard
// focus, so focus shows on controls whose style draws none (flat buttons,
// links, the slider, panes).
class TFocusRing : public QWidget {
  Q_OBJECT
 public:
  explicit TFocusRing(QWidget* Window);
  // The control the ring surrounds, or nullptr while it is hidden.
  QWidget* Target() const { return FTarget.data(); }

 protected:
  void paintEvent(QPaintEvent* Event) override;
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  void Follow(QWidget* Focused);
  void Place();
  QPointer<QWidget> FTarget;
};

class TColorDialog {
 public:
  TColor Color() const { return FColor; }
  void SetColor(TColor Value) { FColor = Value; }
  // Shows the dialog; true and Color() set only when the user confirms.
  bool Execute(QWidget* Parent);
  // Replaces the dialog (for tests): gets the current colour, returns the
  // confirmed one or nothing for a cancel.
  static inline std::function<std::optional<TColor>(TColor)> Runner;

 private:
  TColor FColor = clBlack;
};
