// Where the program's windows open: always fully on the screen's available
// area, the main window centred, the name pickers beside the editor.
#pragma once

#include <QRect>
#include <QSize>

// The frame rectangle for a window that wants a frame of Wanted size,
// centred on Available; larger than Available, it is shrunk to fit (but not
// below Minimum) and then kept inside Available as far as Minimum allows.
QRect FitCentred(QSize Wanted, QSize Minimum, const QRect& Available);

// The frame position of a name picker of frame size Picker. It goes right
// of the main window's frame MainFrame when there is room, else to its left,
// else at the screen's left edge over the editor's left end (never over the
// preview pane right of Editor), away from the middle of Editor where the
// chosen name shows; only a screen too small for that puts it over the
// window's right end. Cascade (0, 1, ...) shifts each picker so that two
// pickers never lie exactly over each other.
QPoint PickerPlace(const QRect& MainFrame, const QRect& Editor, QSize Picker,
                   const QRect& Available, int Cascade);
