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
// else over the right end of the main window, away from the middle of
// Editor where the chosen name shows. Cascade (0, 1, ...) shifts each
// picker so that two pickers never lie exactly over each other.
QPoint PickerPlace(const QRect& MainFrame, const QRect& Editor, QSize Picker,
                   const QRect& Available, int Cascade);
