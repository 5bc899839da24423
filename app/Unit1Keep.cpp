// The maker's work kept: the pattern as a document, undo and redo of every
// change, pattern files (open, save, recent) and what the window remembers
// between runs (the last pattern, the window's place).
#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QMenuBar>
#include <QUndoCommand>

#include <algorithm>
#include <cmath>

#include "Application.h"
#include "Branding.h"
#include "PatternExport.h"
#include "PatternFonts.h"
#include "QtBridge.h"
#include "SawSettings.h"
#include "Settings.h"
#include "Unit1.h"

namespace {

// Turns changes in the window into undo steps and carries the pattern to and from files and the
// settings. Document() takes a snapshot of the window and ApplyDocument() puts one back; undo,
// redo, opening a file and starting up all go through that pair. NoteChange() compares a fresh
// snapshot with FLastDocument and pushes the difference on FUndo, whose clean mark stands for the
// saved state. RestoreSession() has to run before steps are recorded or the session is written,
// since both wait for FStepsReady.
constexpr int MaxRecent = 8;
// Typing and a slider's keys merge into one step while they follow each
// other this closely.
constexpr qint64 MergeMs = 1500;
// What the window keeps is written this long after the last change.
constexpr int KeepMs = 500;

// The values double as QUndoCommand ids, by which Qt pairs steps for merging; skOther is turned
// into -1, Qt's sign for a step that never merges.
enum TStepKind { skOther = 1, skText, skSize };

// The same job: what a step is about. The length and how the size was
// found follow from it and make no step of their own.
bool SameJob(const Pattern::TPatternDocument& A, const Pattern::TPatternDocument& B) {
  // Mode, Wings and the names list are not compared either, so a change in those alone makes no
  // step.
  const Pattern::TPatternSpec &a = A.Job.Pattern, &b = B.Job.Pattern;
  // Colours are compared as RGB, so two TColor values that come to the same colour are no change.
  return a.Text == b.Text && a.Face == b.Face && a.Style == b.Style && a.Size == b.Size &&
         ColorToRGB(a.Color) == ColorToRGB(b.Color) && a.CutSafe.Bridge == b.CutSafe.Bridge &&
         a.CutSafe.Blade == b.CutSafe.Blade && a.CutSafe.Overlap == b.CutSafe.Overlap &&
         a.CutSafe.Rail == b.CutSafe.Rail && A.Job.Unit == B.Job.Unit && A.Job.Mirror == B.Job.Mirror;
}

// Only the text differs, or only the size.
bool OnlyText(const Pattern::TPatternDocument& A, Pattern::TPatternDocument B) {
  // B is a copy, so it can be given A's text; if the rest then matches, the text was the sole
  // difference. Two equal documents pass as well, which is why NoteChange rules those out
  // beforehand.
  B.Job.Pattern.Text = A.Job.Pattern.Text;
  return SameJob(A, B);
}
bool OnlySize(const Pattern::TPatternDocument& A, Pattern::TPatternDocument B) {
  B.Job.Pattern.Size = A.Job.Pattern.Size;
  return SameJob(A, B);
}

QString PatternFilter() {
  return QString("Kerfline patterns (*%1);;All files (*)").arg(Pattern::PatternFileSuffix);
}

}  // namespace

// One change the maker made: the pattern before and after it.
class TPatternStep : public QUndoCommand {
 public:
  TPatternStep(TForm1* Form, Pattern::TPatternDocument Before, Pattern::TPatternDocument After, int Kind,
               bool Merges)
      : FForm(Form), FBefore(std::move(Before)), FAfter(std::move(After)), FKind(Kind), FMerges(Merges) {
    // Qt puts this text after the prefix of the menu's actions, as in "Undo Typing".
    setText(Kind == skText ? "Typing" : Kind == skSize ? "Size" : "Change");
  }
  // ApplyDocument holds FApplying up while it works, so NoteChange does not record the undo itself
  // as a new step.
  void undo() override { FForm->ApplyDocument(FBefore); }
  void redo() override {
    // Pushed after the change was made: the first redo has nothing to do.
    if (FDone) FForm->ApplyDocument(FAfter);
    FDone = true;
  }
  int id() const override { return FKind == skOther ? -1 : FKind; }
  bool mergeWith(const QUndoCommand* Other) override {
    // Qt offers a step for merging only when both ids are equal and not -1; the cast relies on
    // that.
    const auto* next = static_cast<const TPatternStep*>(Other);
    // The newer step decides: NoteChange has worked out from time, kind and drag whether it
    // continues the one before.
    if (!next->FMerges) return false;
    // FBefore stays as it is, so one undo goes back to the state before the whole run of merged
    // changes.
    FAfter = next->FAfter;
    // Typed and taken back: no step at all.
    setObsolete(SameJob(FBefore, FAfter));
    return true;
  }

 private:
  TForm1* FForm;
  Pattern::TPatternDocument FBefore, FAfter;
  int FKind;
  bool FMerges;
  // False until QUndoStack::push makes its own call of redo().
  bool FDone = false;
};

// Reads the window's present state, not what was last applied; a shape with no ink gives length 0.
Pattern::TPatternDocument TForm1::Document() const {
  Pattern::TPatternDocument d;
  d.Job = JobSpec();
  d.SizedBy = FSizedBy;
  d.Length = FShape.HasInk() ? FShape.Ink().Width() : 0;
  return d;
}

// Puts a whole document into the window as one change. FApplying keeps NoteChange quiet meanwhile,
// and FHoldPagination is raised during the edits and lowered before the single Paginate() at the
// end. Both are put back if a setter throws. The old FApplying value is restored, not false, so a
// call within another apply does not end the outer one early.
void TForm1::ApplyDocument(const Pattern::TPatternDocument& Document) {
  const Pattern::TPatternSpec& p = Document.Job.Pattern;
  const bool wasApplying = FApplying;
  FApplying = true;
  ++FHoldPagination;
  try {
    const QString before = RichEdit1->toPlainText();
    const QString after = QString::fromStdString(p.Text).left(PatternMaxLength);
    if (before != after) {
      RichEdit1->SetText(after.toStdString());
      // The cursor where the change was, as an editor's own undo leaves it.
      qsizetype suffix = 0;
      // Counts the characters both texts share at their end. From "Mary" to "Marry" the shared end
      // is "ry", so suffix is 2 and the cursor goes to 5 - 2 = 3, just behind the added "r".
      while (suffix < before.size() && suffix < after.size() &&
             before[before.size() - 1 - suffix] == after[after.size() - 1 - suffix])
        ++suffix;
      QTextCursor cursor = RichEdit1->textCursor();
      cursor.setPosition(static_cast<int>(after.size() - suffix));
      RichEdit1->setTextCursor(cursor);
    }
    const bool faceChanged = RichEdit1->Font()->Name() != p.Face || RichEdit1->Font()->Style() != p.Style;
    if (faceChanged) {
      RichEdit1->Font()->SetName(p.Face);
      RichEdit1->Font()->SetStyle(CutSafeFace() ? p.Style : 0);
    }
    if (ColorToRGB(RichEdit1->Font()->Color()) != ColorToRGB(p.Color)) RichEdit1->Font()->SetColor(p.Color);
    FBridge = std::clamp(p.CutSafe.Bridge, Pattern::MinBridge, Pattern::MaxBridge);
    FBlade = std::clamp(p.CutSafe.Blade, Pattern::MinBlade, Pattern::MaxBlade);
    // Zero means none for overlap and rail, so it must get past the clamp, which would raise it to
    // the minimum. A positive rail below 2 * MinBridge does become 2 * MinBridge; a negative value
    // becomes 0.
    FOverlap = p.CutSafe.Overlap > 0 ? std::clamp(p.CutSafe.Overlap, Pattern::MinBridge, Pattern::MaxOverlap) : 0;
    FRail = p.CutSafe.Rail > 0 ? std::clamp(p.CutSafe.Rail, 2 * Pattern::MinBridge, Pattern::MaxRail) : 0;
    // The widths are written to the saw settings too, so undo and opening a pattern change what
    // SawSettings::Saved() gives at the next start.
    SawSettings::KeepBridge(FBridge);
    SawSettings::KeepBlade(FBlade);
    SawSettings::KeepOverlap(FOverlap);
    SawSettings::KeepRail(FRail);
    FMirror = Document.Job.Mirror;
    Mirror1->setChecked(FMirror);
    FSizedBy = Document.SizedBy;
    SetPatternSize(p.Size);
    SetLengthUnit(Document.Job.Unit);
    if (faceChanged) PatternFontApplied();
  } catch (...) {
    --FHoldPagination;
    FApplying = wasApplying;
    throw;
  }
  --FHoldPagination;
  // PaginateNames places a list again only when its settings or frame changed or Placed is false;
  // this forces it even where the settings match.
  if (FNames) FNames->Placed = false;
  Paginate();
  // Read back from the window, not copied from the argument, because the text may have been cut
  // and the widths clamped; otherwise the next NoteChange would see a difference nobody made. The
  // parameter hides the method's name, hence this->.
  FLastDocument = this->Document();
  FApplying = wasApplying;
  KeepSession();
}

void TForm1::SetMirrored(bool Mirror) {
  FMirror = Mirror;
  Mirror1->setChecked(Mirror);
  if (FNames) FNames->Placed = false;
  Paginate();
}

// To be called after a change is in the window: it finds out by comparison what changed, so
// callers need not say.
void TForm1::NoteChange() {
  if (FApplying || !FStepsReady) return;
  Pattern::TPatternDocument now = Document();
  // Still taken over, since the length or SizedBy may have moved on without making a step.
  if (SameJob(now, FLastDocument)) {
    FLastDocument = std::move(now);
    return;
  }
  const qint64 at = QDateTime::currentMSecsSinceEpoch();
  // The documents are known to differ here, so a match in all but the text means typing. Text and
  // size changed together fall through to skOther.
  const int kind = OnlyText(FLastDocument, now)   ? skText
                   : OnlySize(FLastDocument, now) ? skSize
                                                  : skOther;
  // A drag of the slider is one step, however long; typing and the
  // slider's keys merge while they follow each other closely.
  const bool dragging = kind == skSize && TrackBar2->isSliderDown();
  // Merging also needs the stack at its top, with nothing undone waiting for redo. The time runs
  // from the latest change, not the first: keys at 0, 1000 and 2600 ms give two steps, as 1000 is
  // under 1500 but the gap of 1600 is not.
  const bool merges = kind != skOther && kind == FLastStepKind && FUndo.canUndo() &&
                      FUndo.index() == FUndo.count() &&
                      (dragging ? FSliderDrag == FLastStepDrag : at - FLastStepAt < MergeMs);
  FLastStepKind = kind;
  FLastStepAt = at;
  FLastStepDrag = dragging ? FSliderDrag : -1;
  Pattern::TPatternDocument before = std::move(FLastDocument);
  // Copied before now is moved into the step below; the other way round FLastDocument would take a
  // moved-from value.
  FLastDocument = now;
  FUndo.push(new TPatternStep(this, std::move(before), std::move(now), kind, merges));
  // Starting a running timer begins its wait anew, so a burst of typing is written once, after it
  // pauses.
  FKeepTimer.start(KeepMs);
}

void TForm1::BuildEditMenu() {
  // Alt+E is Female Names': the menu's key is T.
  EditMenu1 = new QMenu("Edi&t", MainMenu1);
  EditMenu1->setObjectName("EditMenu1");
  MainMenu1->insertMenu(Fonts1->menuAction(), EditMenu1);
  EditMenu1->setStyle(File1->style());
  Undo1 = FUndo.createUndoAction(this, "&Undo");
  Undo1->setObjectName("Undo1");
  Undo1->setShortcut(QKeySequence::Undo);
  Redo1 = FUndo.createRedoAction(this, "&Redo");
  Redo1->setObjectName("Redo1");
  // Ctrl+Y as well: makers come from desktops where it is Redo.
  Redo1->setShortcuts({QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)});
  EditMenu1->addAction(Undo1);
  EditMenu1->addAction(Redo1);
  connect(EditMenu1, &QMenu::aboutToShow, this, Application::Guarded([this] { CheckMnemonics(); }));
  connect(EditMenu1, &QMenu::aboutToHide, this, Application::Guarded([this] { CheckMnemonics(); }));
  // The title's asterisk follows the clean mark, so undoing back to the saved step takes it away
  // again.
  connect(&FUndo, &QUndoStack::cleanChanged, this, Application::Guarded([this] { UpdateTitle(); }));
  // The editor's own undo knew only its text: the window's steps take its place.
  RichEdit1->setUndoRedoEnabled(false);
  FKeepTimer.setSingleShot(true);
  connect(&FKeepTimer, &QTimer::timeout, this, Application::Guarded([this] { KeepSession(); }));
  // Numbers the drags; NoteChange compares the numbers to tell one long drag from two drags in
  // quick succession.
  connect(TrackBar2, &QSlider::sliderPressed, this, [this] { ++FSliderDrag; });
}

void TForm1::BuildFileItems() {
  OpenPattern1 = new QAction("&Open Pattern\u2026", this);
  OpenPattern1->setObjectName("OpenPattern1");
  OpenPattern1->setShortcut(QKeySequence::Open);
  OpenRecent1 = new QMenu("Open &Recent", File1);
  OpenRecent1->setObjectName("OpenRecent1");
  SavePattern1 = new QAction("&Save Pattern", this);
  SavePattern1->setObjectName("SavePattern1");
  SavePattern1->setShortcut(QKeySequence::Save);
  SavePatternAs1 = new QAction("Save Pattern &As\u2026", this);
  SavePatternAs1->setObjectName("SavePatternAs1");
  SavePatternAs1->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
  // Inserting in turn before the same action keeps the items in the order written here. With an
  // empty menu this is null, and Qt then appends.
  QAction* first = File1->actions().value(0);
  File1->insertAction(first, OpenPattern1);
  File1->insertMenu(first, OpenRecent1);
  File1->insertAction(first, SavePattern1);
  File1->insertAction(first, SavePatternAs1);
  File1->insertSeparator(first);
  connect(OpenPattern1, &QAction::triggered, this, Application::Guarded([this] { OpenPattern1Click(); }));
  connect(SavePattern1, &QAction::triggered, this, Application::Guarded([this] { SavePattern(); }));
  connect(SavePatternAs1, &QAction::triggered, this, Application::Guarded([this] {
            const QString keep = FFile;
            FFile.clear();  // asks for a name
            // A cancelled prompt and a failed write both return false, and the window then keeps
            // its former file.
            if (!SavePattern()) FFile = keep;
            UpdateTitle();
          }));
  connect(OpenRecent1, &QMenu::aboutToShow, this, Application::Guarded([this] { RebuildRecentMenu(); }));
  RebuildRecentMenu();
}

QStringList TForm1::RecentPatterns() {
  QStringList files = KerflineSettings().value("files/recent").toStringList();
  files.removeAll(QString());
  return files.mid(0, MaxRecent);
}

void TForm1::AddRecent(const QString& File) {
  QStringList files = RecentPatterns();
  // Absolute, so a file reached by a relative and by a full path is one entry. Adding C to A, B, C
  // gives C, A, B; a ninth file pushes out the oldest.
  const QString path = QFileInfo(File).absoluteFilePath();
  files.removeAll(path);
  files.prepend(path);
  QSettings settings = KerflineSettings();
  settings.setValue("files/recent", files.mid(0, MaxRecent));
  settings.setValue("files/folder", QFileInfo(path).absolutePath());
}

void TForm1::RebuildRecentMenu() {
  OpenRecent1->clear();
  const QStringList files = RecentPatterns();
  for (int i = 0; i < files.size(); ++i) {
    // Numbered for the keyboard; an ampersand in a name is not a key.
    QString shown = QFileInfo(files[i]).fileName();
    shown.replace('&', "&&");
    // The name is filled in last, so a "%1" within a file name is not taken for a place marker.
    QAction* item = OpenRecent1->addAction(QString("&%1 %2").arg(i + 1).arg(shown));
    item->setToolTip(files[i]);
    item->setStatusTip(files[i]);
    const QString file = files[i];
    connect(item, &QAction::triggered, this, Application::Guarded([this, file] {
              if (SaveChangesFirst()) OpenPattern(file);
            }));
  }
  if (files.isEmpty()) OpenRecent1->addAction("No patterns yet")->setEnabled(false);
  OpenRecent1->addSeparator();
  QAction* clear = OpenRecent1->addAction("&Clear List");
  clear->setEnabled(!files.isEmpty());
  connect(clear, &QAction::triggered, this, Application::Guarded([this] {
            KerflineSettings().remove("files/recent");
            RebuildRecentMenu();
          }));
}

void TForm1::OpenPattern1Click() {
  if (!SaveChangesFirst()) return;
  std::optional<QString> file;
  if (PatternFilePrompt) {
    file = PatternFilePrompt(false, {});
  } else {
    const QString chosen =
        QFileDialog::getOpenFileName(this, "Open Pattern", StartFolder("files/folder"), PatternFilter());
    if (!chosen.isEmpty()) file = chosen;
  }
  if (file && !file->isEmpty()) OpenPattern(*file);
}

// Asks nothing about unsaved changes: callers go through SaveChangesFirst() beforehand. The file
// is read in full before the window is touched, so a failed read leaves the present pattern, file
// and steps as they were.
bool TForm1::OpenPattern(const QString& File) {
  Pattern::TPatternDocument document;
  try {
    document = Pattern::ReadPatternFile(File.toStdString());
  } catch (const Exception& e) {
    Application::ShowErrorBox(Application::Title(), e.Message());
    return false;
  }
  if (FNames) ClearNames();
  ApplyDocument(document);
  FFile = QFileInfo(File).absoluteFilePath();
  // The old steps hold the previous pattern; undoing into them would put it under the new file's
  // name.
  FUndo.clear();
  FUndo.setClean();
  AddRecent(FFile);
  UpdateTitle();
  if (!QFontDatabase::hasFamily(QString::fromStdString(document.Job.Pattern.Face)))
    ShowStatus(QString("The pattern's font \"%1\" is not installed here; \"%2\" stands in for it.")
                   .arg(QString::fromStdString(document.Job.Pattern.Face), QFontInfo(RichEdit1->font()).family()));
  else
    ShowStatus(QString("Opened %1.").arg(QFileInfo(File).fileName()));
  RichEdit1->SetFocus();
  return true;
}

// Takes the given file, else the current one, else asks. FFile, the clean mark and the recent list
// change only after the write succeeded, so a failure leaves the pattern marked as it was.
bool TForm1::SavePattern(const QString& File) {
  QString file = File.isEmpty() ? FFile : File;
  if (file.isEmpty()) {
    // Named after the pattern, as an export is.
    QString name = QString::fromStdString(Pattern::FileNamePart(PatternSpec().Text));
    if (name.isEmpty()) name = "pattern";
    const QString proposed = QDir(StartFolder("files/folder")).filePath(name.left(80) + Pattern::PatternFileSuffix);
    std::optional<QString> chosen;
    if (PatternFilePrompt) {
      chosen = PatternFilePrompt(true, proposed);
    } else {
      const QString got = QFileDialog::getSaveFileName(this, "Save Pattern", proposed, PatternFilter());
      if (!got.isEmpty()) chosen = got;
    }
    if (!chosen || chosen->isEmpty()) return false;
    file = *chosen;
    // "roses" gets the pattern suffix, while a name typed with some other suffix is kept as typed.
    if (QFileInfo(file).suffix().isEmpty()) file += Pattern::PatternFileSuffix;
  }
  try {
    Pattern::WritePatternFile(file.toStdString(), Document());
  } catch (const Exception& e) {
    Application::ShowErrorBox(Application::Title(), e.Message());
    return false;
  }
  FFile = QFileInfo(file).absoluteFilePath();
  FUndo.setClean();
  AddRecent(FFile);
  UpdateTitle();
  ShowStatus(QString("Saved %1.").arg(QFileInfo(FFile).fileName()));
  return true;
}

// True means the caller may go on and replace the pattern. Cancel gives false, and so does
// choosing Save when the save is then cancelled or fails, so the changes are not lost.
bool TForm1::SaveChangesFirst() {
  if (!PatternModified()) return true;
  const QString question =
      QString("The pattern %1 has changes that are not saved. Save them?").arg(QFileInfo(FFile).fileName());
  QMessageBox::StandardButton answer;
  if (SaveChangesPrompt) {
    answer = SaveChangesPrompt(question);
  } else {
    answer = QMessageBox::question(this, Application::Title().c_str(), question,
                                   QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel,
                                   QMessageBox::Save);
  }
  if (answer == QMessageBox::Save) return SavePattern();
  return answer == QMessageBox::Discard;
}

void TForm1::UpdateTitle() {
  const QString caption = ToQString(MainWindowCaption());
  if (FFile.isEmpty()) {
    setWindowTitle(caption);
    return;
  }
  setWindowTitle(QString("%1%2 \u2014 %3")
                     .arg(PatternModified() ? "*" : "", QFileInfo(FFile).fileName(), caption));
}

void TForm1::KeepSession() {
  FKeepTimer.stop();
  // Before RestoreSession() has finished, a write would replace the kept pattern with the window's
  // starting state; ApplyDocument calls this even while restoring.
  if (!FStepsReady) return;
  QSettings settings = KerflineSettings();
  settings.setValue("pattern/last", QString::fromStdString(Pattern::PatternDocumentText(Document())));
  settings.setValue("pattern/file", FFile);
  if (FShown) settings.setValue("window/geometry", saveGeometry());
}

void TForm1::RestoreSession() {
  QSettings settings = KerflineSettings();
  QStringList problems;
  if (settings.status() == QSettings::FormatError) {
    // Kept aside for the maker to look at; the program goes on with its
    // defaults and writes a sound file in its place.
    const QString file = settings.fileName();
    // QFile::copy does not overwrite, so an earlier damaged copy has to go first.
    QFile::remove(file + ".damaged");
    const bool kept = QFile::copy(file, file + ".damaged");
    settings.clear();
    settings.sync();
    problems << (kept ? QString("The settings file %1 was damaged and is kept as %2.damaged; the defaults are used.")
                            .arg(file, QFileInfo(file).fileName())
                      : QString("The settings file %1 was damaged; the defaults are used.").arg(file));
  }
  const QByteArray geometry = settings.value("window/geometry").toByteArray();
  if (!geometry.isEmpty()) FGeometryRestored = restoreGeometry(geometry);
  const QVariant kept = settings.value("pattern/last");
  // A value of another type counts as empty here, and the check below then reports it.
  const QString last = kept.typeId() == QMetaType::QString ? kept.toString() : QString();
  if (settings.contains("pattern/last") && last.isEmpty())
    problems << QString("The settings file %1 holds a last pattern this program did not write; the defaults are used.")
                    .arg(settings.fileName());
  if (!last.isEmpty()) {
    try {
      Pattern::TPatternDocument d = Pattern::ParsePatternDocument(last.toStdString(), "the last pattern");
      // The saw's widths are the maker's settings, kept on their own.
      const Pattern::TCutSafe saw = SawSettings::Saved();
      d.Job.Pattern.CutSafe.Bridge = saw.Bridge;
      d.Job.Pattern.CutSafe.Blade = saw.Blade;
      d.Job.Pattern.CutSafe.Overlap = saw.Overlap;
      d.Job.Pattern.CutSafe.Rail = saw.Rail;
      ApplyDocument(d);
      const QString file = settings.value("pattern/file").toString();
      // The file it came from, while it still holds this pattern.
      if (!file.isEmpty() && QFileInfo(file).isFile()) {
        try {
          // Compared with the window after applying, as text. If the file has changed since or
          // cannot be read, FFile stays empty and the next save asks for a name.
          if (Pattern::PatternDocumentText(Pattern::ReadPatternFile(file.toStdString())) ==
              Pattern::PatternDocumentText(Document()))
            FFile = file;
        } catch (const Exception&) {
        }
      }
    } catch (const Exception& e) {
      problems << QString("The settings file %1 could not be read (%2); the defaults are used.")
                      .arg(settings.fileName(), QString::fromStdString(e.Message()));
    }
  }
  // Taken before FStepsReady goes up, so the restored pattern is the starting point for steps and
  // not itself a change to undo.
  FLastDocument = Document();
  FStepsReady = true;
  FUndo.clear();
  FUndo.setClean();
  UpdateTitle();
  if (!problems.isEmpty()) ShowStatus(problems.join(' '));
}
