#include "NamePicker.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QShortcut>
#include <QVBoxLayout>

#include <functional>

#include "Application.h"
#include "Controls.h"
#include "Placement.h"
#include "QtBridge.h"
#include "Unit1.h"

namespace {

// The name list. A mouse gesture transfers once, when the button comes up,
// the name that ends up selected (also when pressed on one name and released
// on another); moves made without the mouse transfer as they happen.
class TNameList : public QListWidget {
 public:
  using QListWidget::QListWidget;
  std::function<void()> OnClick;

 protected:
  void mousePressEvent(QMouseEvent* Event) override {
    FPressedRow = currentRow();
    FPressedOnItem = indexAt(Event->position().toPoint()).isValid();
    QListWidget::mousePressEvent(Event);
  }
  void mouseReleaseEvent(QMouseEvent* Event) override {
    QListWidget::mouseReleaseEvent(Event);
    const bool chose = FPressedOnItem || currentRow() != FPressedRow;
    FPressedOnItem = false;
    if (Event->button() == Qt::LeftButton && chose && OnClick) OnClick();
  }

 private:
  int FPressedRow = -1;
  bool FPressedOnItem = false;
};

QAccessibleInterface* PickerAccessible(const QString& ClassName, QObject* Object) {
  if (ClassName == QLatin1String("TForm2") || ClassName == QLatin1String("TForm3") ||
      ClassName == QLatin1String("TNamePicker"))
    return new QAccessibleWidget(static_cast<QWidget*>(Object), QAccessible::Window);
  return nullptr;
}

}  // namespace

TNamePicker::TNamePicker(const TNamePickerLayout& Layout, QWidget* Parent)
    : QWidget(Parent, Qt::Window | Qt::WindowStaysOnTopHint), FCascade(Layout.Cascade) {
  static const bool accessible = [] {
    QAccessible::installFactory(PickerAccessible);
    return true;
  }();
  (void)accessible;
  setObjectName(Layout.FormName);
  setWindowTitle(Layout.Caption);
  setAccessibleName(Layout.Caption);
  resize(311, 326);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  auto* list = new TNameList(this);
  ListBox1 = list;
  ListBox1->setObjectName("ListBox1");
  ListBox1->setAccessibleName(Layout.Caption);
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

  // The bottom panel comes first, then the list; in the panel the hidden
  // transfer buffer sits before or after OK, which leaves OK, then Wings.
  setTabOrder(Button1, CheckBox1);
  setTabOrder(CheckBox1, ListBox1);
  new TFocusRing(this);

  // The mouse transfers on release; arrow keys and other moves as a change
  // of the selection. (The current row alone moves without one when the list
  // first takes the focus, which chooses nothing.)
  list->OnClick = Application::Guarded([this] { ListBox1Click(); });
  connect(ListBox1, &QListWidget::itemSelectionChanged, this, Application::Guarded([this] {
            if (QApplication::mouseButtons() == Qt::NoButton) ListBox1Click();
          }));
  connect(Button1, &QPushButton::clicked, this, Application::Guarded([this] { Button1Click(); }));
  auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
  connect(escape, &QShortcut::activated, this, Application::Guarded([this] { close(); }));
}

int TNamePicker::ItemIndex() const {
  const QModelIndexList chosen = ListBox1->selectionModel()->selectedRows();
  return chosen.isEmpty() ? -1 : chosen.front().row();
}

void TNamePicker::ListBox1Click() {
  const int index = ItemIndex();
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

void TNamePicker::Place() {
  QScreen* screen = Form1 && Form1->screen() ? Form1->screen() : QGuiApplication::primaryScreen();
  if (!screen) return;
  const QRect desk = screen->availableGeometry();
  if (!Form1 || !Form1->isVisible()) {
    move(desk.center() - rect().center());
    return;
  }
  // Frames are taken to be like the main window's.
  const QSize frame = Form1->frameGeometry().size() - Form1->size();
  const QRect editor(Form1->RichEdit1->mapToGlobal(QPoint(0, 0)), Form1->RichEdit1->size());
  move(PickerPlace(Form1->frameGeometry(), editor, size() + frame, desk, FCascade));
}

void TNamePicker::showEvent(QShowEvent* Event) {
  // Placed beside the main window's editor the first time; later showings
  // keep its place.
  if (!FPlaced) {
    FPlaced = true;
    Place();
  }
  QWidget::showEvent(Event);
  ListBox1->setFocus(Qt::ActiveWindowFocusReason);
}
