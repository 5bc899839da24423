// A small window with a list of first names. Choosing a name puts it, with
// or without wings, into the main window's pattern editor by way of the
// clipboard. The male and female pickers differ only in their settings.
#pragma once

#include <QCheckBox>
#include <QFrame>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QWidget>

#include <string>
#include <vector>

#include "SysBase.h"

struct TNamePickerLayout {
  const char* Caption;
  const char* FormName;
  const std::vector<std::string>* Names;
  QRect CheckBox;
  QRect Edit;
  // Shifts this picker's opening place from the other's.
  int Cascade;
};

class TNamePicker : public QWidget, public TObject {
  Q_OBJECT
 public:
  TNamePicker(const TNamePickerLayout& Layout, QWidget* Parent);

  QListWidget* ListBox1;
  QFrame* Panel1;
  QCheckBox* CheckBox1;
  QPushButton* Button1;
  QLineEdit* Edit1;

  void ListBox1Click();
  void Button1Click();
  // The selected row, -1 when none.
  int ItemIndex() const;

 protected:
  void showEvent(QShowEvent* Event) override;

 private:
  void Place();
  int FCascade = 0;
  bool FPlaced = false;
};
