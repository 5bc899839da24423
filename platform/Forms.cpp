#include "Forms.h"

#include "QtForms.h"

TForm::TForm() : FPeer(std::make_unique<TPeer>()) {
  FPeer->Widget.setAttribute(Qt::WA_DontShowOnScreen);
}

TForm::~TForm() = default;
