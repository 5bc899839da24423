#include "Forms.h"

#include <QWidget>

TForm::TForm() : FWidget(std::make_unique<QWidget>()) {
  FWidget->setAttribute(Qt::WA_DontShowOnScreen);
}

TForm::~TForm() = default;

QWidget* TForm::Widget() const {
  return FWidget.get();
}
