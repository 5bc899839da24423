/*
 * Makes a form's toolkit window on first use and remembers, without owning it, the form that
 * stands for the main window.
 */
#include "Forms.h"

#include "QtForms.h"

TForm::TForm() = default;

TForm::TPeer& TForm::Peer() const {
  if (!FPeer) {
    FPeer = std::make_unique<TPeer>();
    FPeer->Widget.setAttribute(Qt::WA_DontShowOnScreen);
  }
  return *FPeer;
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
