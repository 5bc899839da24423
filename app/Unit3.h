// The female names picker.
#pragma once

#include "NamePicker.h"

class TForm3 : public TNamePicker {
  Q_OBJECT
 public:
  explicit TForm3(QWidget* Parent = nullptr);
  ~TForm3() override;
};

extern TForm3* Form3;
