#include "Placement.h"

#include <algorithm>

namespace {
// Start of a span of length Length moved inside [Low, Low + Room): the low
// end wins when it does not fit.
int Inside(int Start, int Length, int Low, int Room) {
  return std::max(Low, std::min(Start, Low + Room - Length));
}
}  // namespace

QRect FitCentred(QSize Wanted, QSize Minimum, const QRect& Available) {
  const QSize size(std::max(Minimum.width(), std::min(Wanted.width(), Available.width())),
                   std::max(Minimum.height(), std::min(Wanted.height(), Available.height())));
  const int left = Available.left() + (Available.width() - size.width()) / 2;
  const int top = Available.top() + (Available.height() - size.height()) / 2;
  return QRect(QPoint(Inside(left, size.width(), Available.left(), Available.width()),
                      Inside(top, size.height(), Available.top(), Available.height())),
               size);
}

QPoint PickerPlace(const QRect& MainFrame, const QRect& Editor, QSize Picker,
                   const QRect& Available, int Cascade) {
  const int step = 32 * Cascade;
  const int top = Inside(Editor.top() + step, Picker.height(), Available.top(), Available.height());
  int left = MainFrame.right() + 1 + step;
  if (left + Picker.width() > Available.right() + 1) {
    left = MainFrame.left() - Picker.width() - step;
    if (left < Available.left()) {
      // No room beside the window: off its left end as far as the screen
      // goes, over the end of the editor, so the preview pane stays in view
      // and the centred name too. Only where that would hide the name does
      // it go over the right end, clear of the name as far as the width
      // allows.
      left = Available.left() + step;
      const int nameLeft = Editor.center().x() - Editor.width() / 6;
      if (left + Picker.width() > nameLeft) {
        const int clear = Editor.center().x() + Editor.width() / 6;
        left = std::max(MainFrame.right() + 1 - Picker.width() - step, clear);
      }
    }
  }
  return QPoint(Inside(left, Picker.width(), Available.left(), Available.width()), top);
}
