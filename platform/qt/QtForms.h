// The Qt window behind a form, for the Qt side of the platform.
#pragma once

#include <QWidget>

#include "Forms.h"

struct TForm::TPeer {
  QWidget Widget;
};

inline QWidget* FormWidget(const TForm& Form) {
  return &Form.Peer().Widget;
}
