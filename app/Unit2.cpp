/*
 * Builds the male names picker; Form2 points to the instance made while it was null, until that
 * one dies.
 */
#include "Unit2.h"

#include "NameLists.h"

TForm2* Form2 = nullptr;

TForm2::TForm2(QWidget* Parent)
    : TNamePicker(
          {"Male Names", "Form2", &MaleNames(), QRect(24, 8, 65, 17), QRect(208, 8, 73, 21), 0},
          Parent) {
  if (!Form2) Form2 = this;
}

TForm2::~TForm2() {
  if (Form2 == this) Form2 = nullptr;
}
