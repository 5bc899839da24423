// A window of the program's own that is never shown, used as the parent of
// controls that work out of sight.
#pragma once

#include <memory>

#include "SysBase.h"

class QWidget;

class TForm : public TObject {
 public:
  TForm();
  ~TForm() override;
  QWidget* Widget() const;

 private:
  std::unique_ptr<QWidget> FWidget;
};
