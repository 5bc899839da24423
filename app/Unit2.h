// The male names picker.
#pragma once

#include "NamePicker.h"

class TForm2 : public TNamePicker {
  Q_OBJECT
 public:
  explicit TForm2(QWidget* Parent = nullptr);
  ~TForm2() override;
};

extern TForm2* Form2;
