#include "Forms.h"

#include "QtForms.h"

TForm::TForm() : FPeer(std::make_unique<TPeer>()) {
  FPeer->Widget.setAttribute(Qt::WA_DontShowOnScreen);
}

TForm::~TForm() = default;

namespace {
TForm* MainFormLink = nullptr;
}

TForm* ApplicationMainForm() {
  return MainFormLink;
}

void SetApplicationMainForm(TForm* Form) {
  MainFormLink = Form;
}
