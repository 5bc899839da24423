#include "NamePicker.h"

#include <QApplication>
#include <QScreen>
#include <QVBoxLayout>

#include "Application.h"
#include "QtBridge.h"
#include "Unit1.h"

TNamePicker::TNamePicker(const TNamePickerLayout& Layout, QWidget* Parent)
    : QWidget(Parent, Qt::Window | Qt::WindowStaysOnTopHint) {
  setObjectName(Layout.FormName);
  setWindowTitle(Layout.Caption);
  resize(311, 326);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  ListBox1 = new QListWidget(this);
  ListBox1->setObjectName("ListBox1");
  for (const auto& name : *Layout.Names) ListBox1->addItem(ToQString(name));
  ListBox1->setSortingEnabled(true);
  ListBox1->sortItems();
  column->addWidget(ListBox1, 1);

  Panel1 = new QFrame(this);
  Panel1->setObjectName("Panel1");
  Panel1->setFixedHeight(41);
  Panel1->setFrameShape(QFrame::StyledPanel);
  column->addWidget(Panel1);

  CheckBox1 = new QCheckBox("Wings", Panel1);
  CheckBox1->setObjectName("CheckBox1");
  CheckBox1->setGeometry(Layout.CheckBox);
  CheckBox1->setChecked(true);
  CheckBox1->setToolTip("Frame the name with a full stop and a slash");

  Button1 = new QPushButton("OK", Panel1);
  Button1->setObjectName("Button1");
  Button1->setGeometry(112, 8, 75, 25);

  Edit1 = new QLineEdit("Edit1", Panel1);  // the transfer buffer
  Edit1->setObjectName("Edit1");
  Edit1->setGeometry(Layout.Edit);
  Edit1->hide();

  if (Layout.OkFirstInTabOrder) {
    setTabOrder(Button1, ListBox1);
    setTabOrder(ListBox1, CheckBox1);
  } else {
    setTabOrder(ListBox1, Button1);
    setTabOrder(Button1, CheckBox1);
  }

  // A mouse click arrives as itemClicked (also on the item already chosen);
  // arrow keys and other moves arrive as a change of the current row.
  connect(ListBox1, &QListWidget::itemClicked, this,
          Application::Guarded([this] { ListBox1Click(); }));
  connect(ListBox1, &QListWidget::currentRowChanged, this, Application::Guarded([this] {
            if (QApplication::mouseButtons() == Qt::NoButton) ListBox1Click();
          }));
  connect(Button1, &QPushButton::clicked, this, Application::Guarded([this] { Button1Click(); }));
}

void TNamePicker::ListBox1Click() {
  const int index = ListBox1->currentRow();
  if (index < 0 || index >= ListBox1->count() || !Form1) return;  // nothing chosen
  Edit1->setText(ListBox1->item(index)->text());
  if (CheckBox1->isChecked()) Edit1->setText("." + Edit1->text() + "/");
  Edit1->selectAll();
  Edit1->copy();
  Form1->RichEdit1->Clear();
  Form1->RichEdit1->PasteFromClipboard();
  Form1->RichEdit1->SetFocus();
}

void TNamePicker::Button1Click() {
  close();
}

void TNamePicker::showEvent(QShowEvent* Event) {
  // Centred on the desktop the first time; later showings keep its place.
  if (!FPlaced) {
    FPlaced = true;
    if (QScreen* screen = QGuiApplication::primaryScreen())
      move(screen->availableGeometry().center() - rect().center());
  }
  QWidget::showEvent(Event);
}
