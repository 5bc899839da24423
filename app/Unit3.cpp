/*
 * Builds the female names picker; Form3 points to the instance made while it was null, until that
 * one dies.
 */
#include "Unit3.h"

#include "NameLists.h"

TForm3* Form3 = nullptr;

TForm3::TForm3(QWidget* Parent)
    : TNamePicker(
          {"Female Names", "Form3", &FemaleNames(), QRect(16, 8, 81, 17), QRect(224, 8, 57, 21), 1},
          Parent) {
  if (!Form3) Form3 = this;
}

TForm3::~TForm3() {
  if (Form3 == this) Form3 = nullptr;
}
