// The main window's preview pane as a view: its width beside the editor (a
// splitter the user drags, the width kept between runs) and its zoom (the
// whole sheet, the sheet's width, or steps in and out), all through the
// preview control's own zoom and scroll bars.
#include <QApplication>
#include <QKeyEvent>
#include <QMenuBar>
#include <QStyle>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <functional>

#include "Application.h"
#include "Settings.h"
#include "Unit1.h"

namespace {

// The window's natural width, at which the pane has its natural width; a
// wider window gives most of what it adds to the pane, so a large window
// shows the sheet large enough to read its words.
constexpr int NaturalWidth = 1000, NaturalPane = 256;
constexpr int MinPane = 120, MinEditor = 60;
// Zoom steps multiply by this; the zoom's limits are the preview's.
constexpr double ZoomStep = 1.25;
// Pixels an arrow key scrolls a zoomed sheet.
constexpr int ArrowScroll = 40;

// Runs Action on a double click on the watched widget.
class TDoubleClick : public QObject {
 public:
  TDoubleClick(QWidget* Watched, std::function<void()> Action)
      : QObject(Watched), FAction(std::move(Action)) {
    Watched->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject*, QEvent* Event) override {
    if (Event->type() != QEvent::MouseButtonDblClick) return false;
    Application::Guard(FAction);
    return true;
  }

 private:
  std::function<void()> FAction;
};

int DefaultPaneWidth(int WindowWidth) {
  if (WindowWidth <= NaturalWidth) return NaturalPane;
  return NaturalPane + (WindowWidth - NaturalWidth) * 4 / 5;
}

}  // namespace

void TForm1::BuildPane(QWidget* Parent) {
  Splitter = new QSplitter(Qt::Horizontal, Parent);
  Splitter->setObjectName("Splitter");
  Splitter->setChildrenCollapsible(false);
  Splitter->setHandleWidth(5);
  auto* pane = new QWidget(Splitter);
  pane->setObjectName("PaneColumn");
  auto* paneColumn = new QVBoxLayout(pane);
  paneColumn->setContentsMargins(0, 0, 0, 0);
  paneColumn->setSpacing(0);
  paneColumn->addWidget(FPreviewPane, 1);
  paneColumn->addWidget(SheetBar);
  Splitter->addWidget(RichEdit1);
  Splitter->addWidget(pane);
  Splitter->setStretchFactor(0, 1);
  Splitter->setStretchFactor(1, 0);
  RichEdit1->setMinimumWidth(MinEditor);
  pane->setMinimumWidth(MinPane);
  Splitter->handle(1)->setToolTip(
      "Drag to make the preview wider or narrower; double-click for its usual width");
  new TDoubleClick(Splitter->handle(1), [this] { SetPaneWidth(0); });
  FPaneWidth = std::max(0, KerflineSettings().value("view/previewWidth", 0).toInt());
  connect(Splitter, &QSplitter::splitterMoved, this, Application::Guarded([this] {
            FPaneWidth = Splitter->sizes().value(1);
            KerflineSettings().setValue("view/previewWidth", FPaneWidth);
          }));
  Splitter->installEventFilter(this);
  // The sheets' paper grows past the pane when zoomed in: the scroll bars
  // then show, and only then.
  PvPreview1->HorzScrollBar()->SetVisible(true);
  PvPreview1->VertScrollBar()->SetVisible(true);
  PvPreview1->SetMinZoom(10);
  PvPreview1->SetMaxZoom(400);
}

void TForm1::BuildViewMenu() {
  View1 = new QMenu("&View", MainMenu1);
  View1->setObjectName("View1");
  MainMenu1->insertMenu(MaleNames1, View1);
  View1->setStyle(File1->style());
  ZoomIn1 = View1->addAction("Zoom &In");
  ZoomIn1->setObjectName("ZoomIn1");
  // Plus is Shift+= on most keyboards: both are taken.
  ZoomIn1->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Plus), QKeySequence(Qt::CTRL | Qt::Key_Equal)});
  ZoomOut1 = View1->addAction("Zoom &Out");
  ZoomOut1->setObjectName("ZoomOut1");
  ZoomOut1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Minus));
  View1->addSeparator();
  WholeSheet1 = View1->addAction("&Whole Sheet");
  WholeSheet1->setObjectName("WholeSheet1");
  WholeSheet1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_0));
  FitWidth1 = View1->addAction("&Fit Width");
  FitWidth1->setObjectName("FitWidth1");
  for (QAction* item : {WholeSheet1, FitWidth1}) item->setCheckable(true);
  WholeSheet1->setChecked(true);
  connect(ZoomIn1, &QAction::triggered, this, Application::Guarded([this] { ZoomBy(1); }));
  connect(ZoomOut1, &QAction::triggered, this, Application::Guarded([this] { ZoomBy(-1); }));
  connect(WholeSheet1, &QAction::triggered, this, Application::Guarded([this] { SetZoomMode(zmWholeSheet); }));
  connect(FitWidth1, &QAction::triggered, this, Application::Guarded([this] { SetZoomMode(zmFitWidth); }));
  connect(View1, &QMenu::aboutToShow, this, Application::Guarded([this] { CheckMnemonics(); }));
  connect(View1, &QMenu::aboutToHide, this, Application::Guarded([this] { CheckMnemonics(); }));
  // The same on the pane's own menu.
  FPreviewPane->setContextMenuPolicy(Qt::ActionsContextMenu);
  FPreviewPane->addActions(View1->actions());
}

void TForm1::SetPaneWidth(int Width) {
  FPaneWidth = std::max(0, Width);
  KerflineSettings().setValue("view/previewWidth", FPaneWidth);
  LayOutPane();
}

void TForm1::LayOutPane() {
  const int room = Splitter->width() - Splitter->handleWidth();
  if (FLayingOutPane || room <= 0) return;
  FLayingOutPane = true;
  const int wanted = FPaneWidth > 0 ? FPaneWidth : DefaultPaneWidth(Splitter->width());
  const int pane = std::clamp(wanted, std::min(MinPane, room), std::max(MinPane, room - MinEditor));
  Splitter->setSizes({room - pane, pane});
  FLayingOutPane = false;
}

void TForm1::SetZoomMode(TZoomMode Mode) {
  FZoomMode = Mode;
  WholeSheet1->setChecked(Mode == zmWholeSheet);
  FitWidth1->setChecked(Mode == zmFitWidth);
  FitZoom();
}

void TForm1::FitZoom() {
  if (FZoomMode == zmFixed) return;
  // The room for the sheet (the pane widget's size is current even while
  // the control learns of a resize). The preview centres the paper on its
  // outer size, so the paper stays clear of the far border only when it
  // leaves two borders on each side.
  const int border = PvPreview1->BorderWidth();
  const double gutter = 2.0 * PvPreview1->Gutter() + 1;
  const double w = FPreviewPane->width() - 4 * border - gutter;
  const double h = FPreviewPane->height() - 4 * border - gutter;
  const TPvPage* page = PvPreview1->GetPage(PvPreview1->CurrentPage());
  const double inW = (page ? page->PageSize()->Width() : PvPreview1->PageWidth())->AsInches() * 96;
  const double inH = (page ? page->PageSize()->Height() : PvPreview1->PageHeight())->AsInches() * 96;
  if (w <= 0 || h <= 0 || inW <= 0 || inH <= 0) return;
  double zoom = w / inW;
  if (FZoomMode == zmWholeSheet) {
    zoom = std::min(zoom, h / inH);
  } else if (zoom * inH > h) {
    // The sheet's height then scrolls: its bar lies over the pane's right edge.
    zoom = (w - FPreviewPane->style()->pixelMetric(QStyle::PM_ScrollBarExtent)) / inW;
  }
  const int percent = static_cast<int>(std::floor(zoom * 100));
  PvPreview1->SetZoom(std::clamp(percent, PvPreview1->MinZoom(), PvPreview1->MaxZoom()));
}

void TForm1::ZoomBy(int Steps, std::optional<QPoint> Anchor) {
  const int from = PvPreview1->Zoom();
  int to = from;
  for (int i = 0; i < std::abs(Steps); ++i)
    to = Steps > 0 ? std::max(to + 1, static_cast<int>(std::lround(to * ZoomStep)))
                   : std::min(to - 1, static_cast<int>(std::lround(to / ZoomStep)));
  to = std::clamp(to, PvPreview1->MinZoom(), PvPreview1->MaxZoom());
  SetZoomMode(zmFixed);
  if (to == from) return;
  // The point of the paper under the anchor stays under it.
  const QPoint at = Anchor.value_or(QPoint(PvPreview1->ClientWidth() / 2, PvPreview1->ClientHeight() / 2));
  TPvPaperImage* paper = PvPreview1->PaperImage();
  const int g = PvPreview1->Gutter();
  const double fx = (at.x() - paper->Left() - g) / std::max(1.0, paper->Width() - 2.0 * g);
  const double fy = (at.y() - paper->Top() - g) / std::max(1.0, paper->Height() - 2.0 * g);
  PvPreview1->SetZoom(to);
  const double left = at.x() - g - fx * (paper->Width() - 2.0 * g);
  const double top = at.y() - g - fy * (paper->Height() - 2.0 * g);
  TControlScrollBar* hs = PvPreview1->HorzScrollBar();
  TControlScrollBar* vs = PvPreview1->VertScrollBar();
  hs->SetPosition(hs->Position() + paper->Left() - static_cast<int>(std::lround(left)));
  vs->SetPosition(vs->Position() + paper->Top() - static_cast<int>(std::lround(top)));
}

bool TForm1::PaneEvent(QObject* Watched, QEvent* Event) {
  const QEvent::Type type = Event->type();
  if (type == QEvent::Resize) {
    Application::Guard([&] {
      if (Watched == Splitter) LayOutPane();
      if (Watched == FPreviewPane) FitZoom();
    });
    return false;
  }
  if (Watched != FPreviewPane) return false;
  if (type == QEvent::Wheel) {
    // Ctrl and the wheel zoom about the pointer; the plain wheel turns sheets.
    auto* wheel = static_cast<QWheelEvent*>(Event);
    const int delta = wheel->angleDelta().y();
    if (!(wheel->modifiers() & Qt::ControlModifier) || delta == 0) return false;
    const int border = PvPreview1->BorderWidth();
    const QPoint at = wheel->position().toPoint() - QPoint(border, border);
    Application::Guard([&] { ZoomBy(delta > 0 ? 1 : -1, at); });
    return true;
  }
  if (type == QEvent::KeyPress) {
    // The arrows move a sheet larger than the pane.
    const int key = static_cast<QKeyEvent*>(Event)->key();
    TControlScrollBar* bar = key == Qt::Key_Left || key == Qt::Key_Right ? PvPreview1->HorzScrollBar()
                             : key == Qt::Key_Up || key == Qt::Key_Down  ? PvPreview1->VertScrollBar()
                                                                         : nullptr;
    if (!bar || bar->MaxPosition() == 0) return false;
    const int by = key == Qt::Key_Left || key == Qt::Key_Up ? -ArrowScroll : ArrowScroll;
    Application::Guard([&] { bar->SetPosition(bar->Position() + by); });
    return true;
  }
  return false;
}
