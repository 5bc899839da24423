#include "Forms.h"

#include "QtBridge.h"

TForm::TForm() : FPeer(std::make_unique<TPeer>()) {
  FPeer->Widget.setAttribute(Qt::WA_DontShowOnScreen);
}

TForm::~TForm() = default;
