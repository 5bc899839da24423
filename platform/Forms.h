// A window of the program's own that is never shown, used as the parent of
// controls that work out of sight.
#pragma once

#include <memory>

#include "SysBase.h"

class TForm : public TObject {
 public:
  // The toolkit's window behind the form; only the toolkit side knows it
  // (FormWidget in QtForms.h). Made when first asked for: a form that only
  // stands by (pagination's hidden form with a windowless holder) makes no
  // window at all.
  struct TPeer;
  TForm();
  ~TForm() override;
  TPeer& Peer() const;

 private:
  mutable std::unique_ptr<TPeer> FPeer;
};

// The form that stands for the application's main window when controls are
// parented to it out of sight; nullptr until the program names one.
TForm* ApplicationMainForm();
void SetApplicationMainForm(TForm* Form);
