/*
 * Turns a list of names into sheets shown by the main form, then prints or exports them. Edits and
 * option changes start a short timer whose timeout runs Apply; a file is read on a worker thread,
 * and ReadDone stores its list and runs Apply at once. Apply hands the list and options to the
 * form, and ShowReport reads the resulting layout back from it. FList, the list as read, takes
 * precedence over the box until the box is edited. Printing and exporting first run an Apply that
 * is still waiting, and hiding the window stops a read and clears the names from the form.
 */
#include "NamesWindow.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFutureWatcher>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QPromise>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include "Application.h"
#include "PatternNames.h"
#include "Settings.h"
#include "SysBase.h"
#include "Unit1.h"

namespace {

// A name or a file's name as the window shows it: control characters written out.
QString Shown(const std::string& Text) {
  return QString::fromStdString(Pattern::Printable(Text));
}

// Long work's progress, shown after half a second; Cancel stops it.
class TWorkProgress {
 public:
  // With auto close and auto reset off, a count that reaches its total neither hides nor resets
  // the dialog; it goes when this object is destroyed.
  TWorkProgress(QWidget* Parent, const QString& Label) : FDialog(Label, "Cancel", 0, 1, Parent) {
    FDialog.setObjectName("NamesProgress");
    FDialog.setWindowTitle("Names List");
    FDialog.setWindowModality(Qt::WindowModal);
    FDialog.setMinimumDuration(500);
    FDialog.setAutoClose(false);
    FDialog.setAutoReset(false);
  }
  // The callback captures this object, which must outlive the work. Setting the value of a
  // window-modal progress dialog also processes events, which is how a click on Cancel is noticed;
  // the callback then returns false. The maximum is at least 1 because a range of 0 to 0 would
  // show a busy bar.
  Pattern::TNamesProgress Callback() {
    return [this](int Done, int Total) {
      FDialog.setMaximum(std::max(Total, 1));
      FDialog.setValue(Done);
      return !FDialog.wasCanceled();
    };
  }

 private:
  QProgressDialog FDialog;
};

}  // namespace

// A list file being read on a worker thread; the watcher and the progress
// dialog are the window's children.
struct TNamesWindow::TReading {
  // Holds a list or the error text. A cancelled read adds no result at all, which is how ReadDone
  // tells it from a failed one.
  struct TResult {
    Pattern::TNamesList List;
    std::string Error;  // why it could not be read
  };
  QString File;
  QFutureWatcher<TResult>* Watcher = nullptr;
  QProgressDialog* Progress = nullptr;
};

// The controls get their defaults before the signals are connected, so building the window starts
// no timer. The form is used up to the destructor and must still be there then.
TNamesWindow::TNamesWindow(TForm1* Form) : QDialog(Form), FForm(Form) {
  setObjectName("NamesWindow");
  setWindowTitle("Names List");
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  setSizeGripEnabled(true);

  Names = new QPlainTextEdit(this);
  Names->setObjectName("Names");
  Names->setTabChangesFocus(true);
  Names->setPlaceholderText("One name a line: type, paste, or open a text or CSV file.");
  auto* namesLabel = new QLabel("&Names, one a line:", this);
  namesLabel->setBuddy(Names);
  OpenButton = new QPushButton("&Open List\u2026", this);
  OpenButton->setObjectName("OpenList");
  OpenButton->setShortcut(QKeySequence::Open);
  OpenButton->setToolTip("A text file of names, or a CSV file's first column (Ctrl+O)");

  auto* layoutBox = new QGroupBox("Sheets", this);
  PerName = new QRadioButton("One name per &sheet set", layoutBox);
  PerName->setObjectName("PerName");
  Packed = new QRadioButton("P&acked: as many whole names as fit on a sheet", layoutBox);
  Packed->setObjectName("Packed");
  Packed->setChecked(true);
  auto* layoutColumn = new QVBoxLayout(layoutBox);
  layoutColumn->addWidget(PerName);
  layoutColumn->addWidget(Packed);

  // Radio buttons exclude one another within one parent, so the two group boxes keep the sheet
  // choice and the size choice independent.
  auto* sizeBox = new QGroupBox("Size", this);
  SameSize = new QRadioButton("The main window's si&ze", sizeBox);
  SameSize->setObjectName("SameSize");
  SameSize->setChecked(true);
  SameLength = new QRadioButton("Each name &long:", sizeBox);
  SameLength->setObjectName("SameLength");
  Length = new QDoubleSpinBox(sizeBox);
  Length->setObjectName("Length");
  Length->setEnabled(false);
  auto* lengthRow = new QHBoxLayout;
  lengthRow->addWidget(SameLength);
  lengthRow->addWidget(Length, 1);
  auto* sizeColumn = new QVBoxLayout(sizeBox);
  sizeColumn->addWidget(SameSize);
  sizeColumn->addLayout(lengthRow);
  Wings = new QCheckBox("&Wings on every name", this);
  Wings->setObjectName("Wings");

  Summary = new QLabel(this);
  Summary->setObjectName("Summary");
  Summary->setWordWrap(true);
  Report = new QPlainTextEdit(this);
  Report->setObjectName("Report");
  Report->setReadOnly(true);
  Report->setTabChangesFocus(true);
  Report->setAccessibleName("Names not drawn and notices");
  Report->setMaximumHeight(120);

  auto* buttons = new QDialogButtonBox(this);
  PrintButton = buttons->addButton("&Print\u2026", QDialogButtonBox::ActionRole);
  PrintButton->setObjectName("PrintNames");
  ExportButton = buttons->addButton("&Export\u2026", QDialogButtonBox::ActionRole);
  ExportButton->setObjectName("ExportNames");
  QPushButton* close = buttons->addButton(QDialogButtonBox::Close);

  auto* top = new QHBoxLayout;
  top->addWidget(namesLabel, 1);
  top->addWidget(OpenButton);
  auto* options = new QHBoxLayout;
  options->addWidget(layoutBox);
  options->addWidget(sizeBox);
  auto* column = new QVBoxLayout(this);
  column->addLayout(top);
  column->addWidget(Names, 1);
  column->addLayout(options);
  column->addWidget(Wings);
  column->addWidget(Summary);
  column->addWidget(Report);
  column->addWidget(buttons);
  // The range has to be set before the value: a new spin box goes from 0 to 99.99 and would cut
  // the 200 mm default down.
  UpdateLengthUnit();
  Length->setValue(FForm->LengthUnit() == Pattern::luInches ? 8 : 200);
  resize(560, 620);

  // Each start begins the 400 ms again, so a burst of typing, or the two toggles of one radio
  // button change, ends in a single Apply.
  FApplyTimer.setSingleShot(true);
  FApplyTimer.setInterval(400);
  connect(&FApplyTimer, &QTimer::timeout, this, Application::Guarded([this] { Apply(); }));
  auto later = [this] { FApplyTimer.start(); };
  // Edited, the box is the list: typed text, its lines the box's.
  connect(Names, &QPlainTextEdit::textChanged, this, [this] {
    // Filling the box from ReadDone also emits textChanged; without the flag that would drop the
    // list just stored.
    if (!FShowingList) FList.reset();
    FApplyTimer.start();
  });
  for (QAbstractButton* b :
       std::initializer_list<QAbstractButton*>{PerName, Packed, SameSize, SameLength, Wings})
    connect(b, &QAbstractButton::toggled, this, later);
  connect(SameLength, &QRadioButton::toggled, Length, &QWidget::setEnabled);
  connect(Length, &QDoubleSpinBox::valueChanged, this, later);
  connect(OpenButton, &QPushButton::clicked, this, Application::Guarded([this] { OpenClick(); }));
  connect(PrintButton, &QPushButton::clicked, this, Application::Guarded([this] { PrintClick(); }));
  connect(ExportButton, &QPushButton::clicked, this,
          Application::Guarded([this] { ExportClick(); }));
  connect(close, &QPushButton::clicked, this, &QWidget::close);
  // The form keeps a callback that captures this window, so that a layout made by the form
  // refreshes the report. The destructor has to take it back.
  FForm->NamesLaidOut = [this] { ShowReport(); };
  ShowReport();
}

// Defined here, where TReading and TNamesList are complete types, as the unique_ptr members need.
// Clearing the callback keeps the form from calling into a destroyed window.
TNamesWindow::~TNamesWindow() {
  StopReading();
  FForm->NamesLaidOut = nullptr;
}

// Changes how the number is shown and limited but does not convert it; a value outside the new
// range is clamped.
void TNamesWindow::UpdateLengthUnit() {
  const bool inches = FForm->LengthUnit() == Pattern::luInches;
  Length->setSuffix(inches ? " in" : " mm");
  Length->setDecimals(inches ? 2 : 1);
  Length->setRange(inches ? 0.5 : 10, inches ? 200 : 5000);
}

// Returns at once, and the result arrives in ReadDone. A read still running is dropped first, so
// there is one TReading at a time.
void TNamesWindow::LoadFile(const QString& File) {
  StopReading();
  FReading = std::make_unique<TReading>();
  TReading& r = *FReading;
  r.File = File;
  r.Watcher = new QFutureWatcher<TReading::TResult>(this);
  r.Progress = new QProgressDialog(
      QString("Reading %1\u2026").arg(Shown(QFileInfo(File).fileName().toStdString())), "Cancel", 0,
      1000, this);
  r.Progress->setObjectName("NamesReading");
  r.Progress->setWindowTitle("Names List");
  r.Progress->setWindowModality(Qt::WindowModal);
  r.Progress->setMinimumDuration(500);
  r.Progress->setAutoClose(false);
  r.Progress->setAutoReset(false);
  // Cancel lets the window go at once, even from a read that waits (a pipe
  // no one writes to): the worker holds nothing of the window.
  connect(r.Progress, &QProgressDialog::canceled, this, Application::Guarded([this, File] {
            // File is a captured copy, because StopReading frees the TReading that holds the other
            // one.
            StopReading();
            FForm->ShowStatus(QString("Reading %1 was cancelled.").arg(Shown(File.toStdString())));
          }));
  connect(r.Watcher, &QFutureWatcherBase::progressValueChanged, r.Progress,
          &QProgressDialog::setValue);
  // Connected before setFuture, so that even a read that ends at once is reported.
  connect(r.Watcher, &QFutureWatcherBase::finished, this,
          Application::Guarded([this] { ReadDone(); }));
  OpenButton->setEnabled(false);
  const std::string file = File.toStdString();
  // The worker gets a copy of the path and talks back through the promise alone. Progress is
  // scaled to the dialog's 0 to 1000: 500 done of 2000 gives 250. The product is taken in 64 bits,
  // since Done * 1000 overflows an int from about 2.1 million on, and a total of 0 gives 0 instead
  // of dividing.
  r.Watcher->setFuture(QtConcurrent::run([file](QPromise<TReading::TResult>& Promise) {
    Promise.setProgressRange(0, 1000);
    TReading::TResult result;
    try {
      const bool read = Pattern::ReadNamesFile(file, result.List, [&Promise](int Done, int Total) {
        Promise.setProgressValue(
            Total > 0 ? static_cast<int>(static_cast<int64_t>(Done) * 1000 / Total) : 0);
        return !Promise.isCanceled();
      });
      // Leaves without a result, which ReadDone reports as cancelled.
      if (!read) return;
    } catch (const std::exception& e) {
      // The error travels as text, to be thrown again on the window's thread, where the guarded
      // slot can deal with it.
      result.Error = Pattern::Printable(e.what());
    }
    Promise.addResult(std::move(result));
  }));
}

bool TNamesWindow::Reading() const {
  return FReading != nullptr;
}

// Does nothing when no read is running. FReading is emptied first, so a nested call finds nothing
// left to stop, and the signals are cut before cancel, so the cancelled read's finished signal
// cannot reach ReadDone.
void TNamesWindow::StopReading() {
  if (!FReading) return;
  const std::unique_ptr<TReading> r = std::move(FReading);
  r->Watcher->disconnect(this);
  r->Progress->disconnect(this);
  r->Watcher->cancel();  // the worker stops at its next chunk; its result is dropped
  // Not deleted here: this may run inside the progress dialog's own events.
  r->Progress->hide();
  r->Progress->deleteLater();
  r->Watcher->deleteLater();
  OpenButton->setEnabled(true);
}

// Puts the progress dialog away and frees the button before looking at the outcome, so that the
// early return and the throw leave the window usable.
void TNamesWindow::ReadDone() {
  if (!FReading) return;
  const std::unique_ptr<TReading> r = std::move(FReading);
  r->Progress->hide();
  r->Progress->deleteLater();
  r->Watcher->deleteLater();
  OpenButton->setEnabled(true);
  // deleteLater waits for the event loop, so the watcher is still there to give its future.
  const QFuture<TReading::TResult> future = r->Watcher->future();
  if (future.isCanceled() || future.resultCount() == 0) {
    FForm->ShowStatus(QString("Reading %1 was cancelled.").arg(Shown(r->File.toStdString())));
    return;
  }
  TReading::TResult result = future.result();
  // Thrown before FList and the box are touched: after a failed read the previous list stays.
  if (!result.Error.empty()) throw Exception(result.Error);
  FList = std::make_unique<Pattern::TNamesList>(std::move(result.List));
  // The names as the box shows them, one a line: the list's own lines are in the report.
  QStringList lines;
  for (const Pattern::TNameEntry& e : FList->Names) lines << Shown(e.Name);
  FShowingList = true;
  Names->setPlainText(lines.join('\n'));
  FShowingList = false;
  KerflineSettings().setValue("names/folder", QFileInfo(r->File).absolutePath());
  // Filling the box has started the timer; Apply stops it, so the new list is laid out once.
  Apply();
}

void TNamesWindow::OpenClick() {
  std::optional<QString> file;
  if (OpenPrompt) {
    file = OpenPrompt();
  } else {
    const QString chosen = QFileDialog::getOpenFileName(
        this, "Open Names List", StartFolder("names/folder"), "Names lists (*.txt *.csv *.tsv);;All files (*)");
    if (!chosen.isEmpty()) file = chosen;
  }
  if (file) LoadFile(*file);
}

void TNamesWindow::Apply() {
  // This call covers the change the timer was waiting for; left running, it would lay the same
  // names out again.
  FApplyTimer.stop();
  // A list read from a file is laid out as read, never parsed again from the box.
  Pattern::TNamesList typed;
  if (!FList) typed = Pattern::ParseNames(Names->toPlainText().toStdString(), false);
  const Pattern::TNamesList& list = FList ? *FList : typed;
  if (list.Names.empty()) {
    FForm->ClearNames();
    ShowReport();
    // A file with no name in it says what its lines are.
    if (FList && !FList->Notes.empty()) {
      // ShowReport has just written that there are no names; a file's notes replace that text, so
      // this has to come after it.
      Pattern::TNamesLayout notes;
      notes.Notes = FList->Notes;
      Summary->setText("No name to draw:");
      Report->setPlainText(QString::fromStdString(Pattern::NamesReport(notes)));
    }
    return;
  }
  TForm1::TNamesChoice choice;
  choice.Mode = Packed->isChecked() ? Pattern::nmPacked : Pattern::nmPerName;
  choice.Wings = Wings->isChecked();
  // Otherwise choice.Length keeps its own default. The number shown is in the form's unit and is
  // multiplied by that unit's length.
  if (SameLength->isChecked())
    choice.Length = Length->value() * Pattern::UnitLength(FForm->LengthUnit());
  TWorkProgress progress(this, "Laying the names out\u2026");
  FForm->ShowNames(list, choice, progress.Callback());
  ShowReport();
}

// Asks the form for its layout on each call and keeps no pointer to it. Without a layout both
// buttons are disabled. With one shape, one sheet and two undrawn names the summary reads "1 name
// on 1 sheet. 2 names cannot be drawn:", and the colon leads into the report below.
void TNamesWindow::ShowReport() {
  const Pattern::TNamesLayout* layout = FForm->NamesLayout();
  PrintButton->setEnabled(layout && !layout->Sheets.empty());
  ExportButton->setEnabled(layout && !layout->Shapes.empty());
  if (!layout) {
    Summary->setText("No names yet.");
    Report->clear();
    return;
  }
  const int names = static_cast<int>(layout->Shapes.size()),
            sheets = static_cast<int>(layout->Sheets.size());
  QString summary = QString("%1 on %2.")
                        .arg(names == 1 ? QString("1 name") : QString("%1 names").arg(names))
                        .arg(sheets == 1 ? QString("1 sheet") : QString("%1 sheets").arg(sheets));
  if (const int undrawn = layout->Undrawn())
    summary += QString(" %1 cannot be drawn:")
                   .arg(undrawn == 1 ? QString("1 name") : QString("%1 names").arg(undrawn));
  Summary->setText(summary);
  Report->setPlainText(QString::fromStdString(Pattern::NamesReport(*layout)));
}

void TNamesWindow::PrintClick() {
  // A change made in the last 400 ms has not been laid out yet; without this the old sheets would
  // be printed.
  if (FApplyTimer.isActive()) Apply();
  if (!FForm->NamesLayout()) return;
  FForm->SpeedButton1Click();
}

void TNamesWindow::ExportClick() {
  if (FApplyTimer.isActive()) Apply();
  const Pattern::TNamesLayout* layout = FForm->NamesLayout();
  if (!layout) return;
  const QString proposed = QDir(StartFolder("names/folder")).filePath("names.pdf");
  std::optional<QString> file;
  if (ExportPrompt) {
    file = ExportPrompt(proposed);
  } else {
    QString filter;
    const QString chosen =
        QFileDialog::getSaveFileName(this, "Export Names", proposed,
                                     "PDF, all sheets in one file (*.pdf);;SVG, one file per name "
                                     "(*.svg);;DXF, one file per name (*.dxf)",
                                     &filter);
    if (!chosen.isEmpty()) {
      file = chosen;
      // The filter chosen names the kind when the name has no extension.
      const QString ext = filter.section("*.", 1).left(3);
      // For "SVG, one file per name (*.svg)" the part after "*." is "svg)", and its first three
      // characters are the extension.
      if (QFileInfo(chosen).suffix().isEmpty()) *file += "." + ext;
    }
  }
  if (!file || file->isEmpty()) return;
  Pattern::TExportKind kind;
  // The ending alone decides the kind. An unknown one throws before the folder is remembered or a
  // file is written.
  if (!Pattern::ExportKindOf(file->toStdString(), kind))
    throw Exception("The file must end in .pdf, .svg or .dxf: " + file->toStdString());
  KerflineSettings().setValue("names/folder", QFileInfo(*file).absolutePath());
  // The sheets as printed in one PDF; or one drawing per name, "{name}" standing for each.
  QString pattern = *file;
  if (kind != Pattern::ekPdf && !pattern.contains("{name}")) {
    // A typed "smith.svg" becomes "smith-{name}.svg", while "names.svg" becomes plain
    // "{name}.svg", because "names" is merely the proposed file name. A path that already contains
    // "{name}" is used as typed.
    const QFileInfo info(pattern);
    const QString base = info.completeBaseName();
    pattern = QDir(info.path())
                  .filePath((base.isEmpty() || base == "names" ? QString() : base + "-") +
                            "{name}." + info.suffix());
  }
  Pattern::TExportChoice choice;
  choice.File = pattern.toStdString();
  choice.Kind = kind;
  TWorkProgress progress(this, "Exporting the names\u2026");
  // An empty result is reported as a cancelled export.
  const std::vector<std::string> written = FForm->WriteJob(choice, progress.Callback());
  FForm->ShowStatus(written.empty() ? QString("The export was cancelled; nothing was written.")
                    : kind == Pattern::ekPdf
                        ? QString("Exported %1.").arg(*file)
                        : QString("Exported %1 files as %2.").arg(written.size()).arg(pattern));
}

// Accepting the event makes Qt hide the window, and hideEvent then stops the read and clears the
// names.
void TNamesWindow::closeEvent(QCloseEvent* Event) {
  FApplyTimer.stop();
  Event->accept();
}

void TNamesWindow::hideEvent(QHideEvent* Event) {
  // The editor's pattern comes back when the list is put away (not when the
  // window is only minimised).
  if (!Event->spontaneous()) {
    // Stopped before ClearNames, so that no late Apply puts the names back into the form.
    FApplyTimer.stop();
    StopReading();
    // An exception must not pass from an event handler into Qt, hence the guard.
    Application::Guard([this] { FForm->ClearNames(); });
  }
  QDialog::hideEvent(Event);
}

void TNamesWindow::showEvent(QShowEvent* Event) {
  QDialog::showEvent(Event);
  // The first time left of the main window, over its editor rather than
  // its preview pane when the screen is narrow, so the sheets stay in view.
  if (!FPlaced && !Event->spontaneous()) {
    FPlaced = true;
    const QRect main = FForm->frameGeometry(), screen = FForm->screen()->availableGeometry();
    // With the screen starting at 0 and a frame 580 wide, a main window at 700 puts this one at
    // 120; a main window at 300 would give -280, which becomes 0.
    move(std::max(screen.left(), main.left() - frameGeometry().width()),
         std::max(screen.top(), main.top()));
  }
  // Opened again: its list goes back into the preview pane.
  if (!Event->spontaneous() && (FList || !Names->toPlainText().trimmed().isEmpty()))
    FApplyTimer.start();
}
