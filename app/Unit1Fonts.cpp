// The main window's other faces: Fonts ▸ Other Font… and the widths that
// make any face cut-safe (the letters' overlap and the rail's height).
#include <QDialog>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFontDatabase>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>

#include "Application.h"
#include "PatternFonts.h"
#include "QtBridge.h"
#include "SawSettings.h"
#include "Unit1.h"

namespace {

using SawSettings::MaxOverlap;
using SawSettings::MaxRail;

// A width in the window's unit, or Zero's meaning (0).
std::optional<double> AskWidth(QWidget* Parent, const QString& What, double Current,
                               Pattern::TLengthUnit Unit, double Max, const QString& Zero) {
  // Current and Max come in hundredths of a millimetre, the box works in the window's unit, and
  // the answer leaves in that unit: at 100 to the millimetre, a Current of 250 shows as 2.5 and an
  // untouched OK returns 2.5. AskSetting multiplies it back.
  const double per = Pattern::UnitLength(Unit);
  QDialog dialog(Parent);
  dialog.setObjectName("WidthDialog");
  // What carries two texts: its first line is the window's title, the rest is the label. A text
  // without a line break would leave the label empty.
  dialog.setWindowTitle(What.section('\n', 0, 0));
  auto* label = new QLabel(What.section('\n', 1), &dialog);
  label->setWordWrap(true);
  auto* value = new QDoubleSpinBox(&dialog);
  value->setObjectName("WidthValue");
  // Decimals come before the range and the value, since the box rounds both to the decimals it has
  // at that moment; the default of two would cost an inch value its third.
  value->setDecimals(Unit == Pattern::luInches ? 3 : 1);
  value->setSingleStep(Unit == Pattern::luInches ? 0.005 : 0.1);
  // The range must start at 0, because the special text stands in for the minimum only. It must
  // also be set before the value, which is clamped to the range in force.
  value->setRange(0, Max / per);
  value->setSuffix(Unit == Pattern::luInches ? " in" : " mm");
  value->setSpecialValueText(Zero);
  value->setValue(Current / per);
  label->setBuddy(value);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
  auto* column = new QVBoxLayout(&dialog);
  column->addWidget(label);
  column->addWidget(value);
  column->addWidget(buttons);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return value->value();
}

// A width asked through WidthPrompt when it is set, else the dialog, in
// hundredths of a millimetre (0: Zero's meaning).
std::optional<double> AskSetting(QWidget* Parent, const QString& What, double Current,
                                 Pattern::TLengthUnit Unit, double Max,
                                 const QString& Zero = QStringLiteral("Automatic")) {
  const std::optional<double> wanted = TForm1::WidthPrompt
                                           ? TForm1::WidthPrompt(What, Current, Unit)
                                           : AskWidth(Parent, What, Current, Unit, Max, Zero);
  // Cancelled is not the same as 0: nothing leaves the setting alone, while 0 is a real answer
  // that chooses Zero's meaning.
  if (!wanted) return std::nullopt;
  return *wanted * Pattern::UnitLength(Unit);
}

// Fonts ▸ Other Font…: a family and one of its styles, nothing else (the
// size is the window's, and a pattern has no underline). Typing a family
// selects its upright style unless a style was picked in the list.
class TOtherFontDialog : public QDialog {
 public:
  TOtherFontDialog(QWidget* Parent, const TForm1::TFontChoice& Current) : QDialog(Parent) {
    setObjectName("OtherFontDialog");
    setWindowTitle("Other Font");
    FFamily = new QLineEdit(this);
    FFamily->setObjectName("FontFamily");
    FFamilies = new QListWidget(this);
    FFamilies->setObjectName("FontFamilies");
    for (const QString& f : QFontDatabase::families())
      if (!QFontDatabase::isPrivateFamily(f)) FFamilies->addItem(f);
    FStyles = new QListWidget(this);
    FStyles->setObjectName("FontStyles");
    FSample = new QLabel("AaBbCc .Lilian/", this);
    FSample->setObjectName("FontSample");
    FSample->setMinimumHeight(60);
    auto* family = new QLabel("&Family:", this);
    family->setBuddy(FFamily);
    auto* style = new QLabel("&Style:", this);
    style->setBuddy(FStyles);
    auto* lists = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    left->addWidget(family);
    left->addWidget(FFamily);
    left->addWidget(FFamilies, 1);
    auto* right = new QVBoxLayout;
    right->addWidget(style);
    right->addWidget(FStyles, 1);
    lists->addLayout(left, 2);
    lists->addLayout(right, 1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    auto* column = new QVBoxLayout(this);
    column->addLayout(lists, 1);
    column->addWidget(FSample);
    column->addWidget(buttons);
    resize(480, 360);
    // textEdited fires for typing only, not for setText: a click in the list can write the
    // family's name into the field without filtering the list down to it.
    connect(FFamily, &QLineEdit::textEdited, this,
            Application::Guarded([this] { FamilyTyped(FFamily->text()); }));
    // Both FamilyTyped's own selection and the user's arrow keys arrive here, so the styles follow
    // the list's current family whichever way it changed.
    connect(FFamilies, &QListWidget::currentItemChanged, this, Application::Guarded([this] {
              const QListWidgetItem* item = FFamilies->currentItem();
              FamilyShown(item ? item->text() : QString());
            }));
    connect(FFamilies, &QListWidget::itemClicked, this, Application::Guarded([this] {
              if (const QListWidgetItem* item = FFamilies->currentItem())
                FFamily->setText(item->text());
            }));
    // A click on the row already selected changes no row, yet it counts as a pick; hence a signal
    // of its own beside the row change below.
    connect(FStyles, &QListWidget::itemClicked, this,
            Application::Guarded([this] { StylePicked(); }));
    connect(FStyles, &QListWidget::currentRowChanged, this, Application::Guarded([this] {
              if (FStyles->hasFocus()) StylePicked();  // by the arrow keys
              ShowSample();
            }));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    const QString current = MatchFamily(QString::fromStdString(Current.Family));
    FFamily->setText(current);
    // setText sends no textEdited, so the first filtering is called by hand. It has to run before
    // the loop below, as it fills FStyles. The loop's selection isn't stored in FPicked, because
    // the list has no focus yet.
    FamilyTyped(current);
    // The current style stays selected until another family is typed.
    for (int i = 0; i < FStyles->count(); ++i)
      if (FStyles->item(i)->data(Qt::UserRole).toInt() == Current.Style) FStyles->setCurrentRow(i);
    FFamily->selectAll();
    FFamily->setFocus();
  }

  // Nothing when no family is selected or the filter hides the selected one; OtherFont1Click then
  // treats OK like Cancel. Without a selected style the answer is 0, the upright one.
  std::optional<TForm1::TFontChoice> Choice() const {
    const QListWidgetItem* family = FFamilies->currentItem();
    if (!family || family->isHidden()) return std::nullopt;
    const QListWidgetItem* style = FStyles->currentItem();
    return TForm1::TFontChoice{
        family->text().toStdString(),
        static_cast<TFontStyles>(style ? style->data(Qt::UserRole).toInt() : 0)};
  }

 private:
  // The list shows the families holding what is typed; the one that is it,
  // or else the first that starts with it, is selected.
  void FamilyTyped(const QString& Text) {
    const QString typed = Text.trimmed();
    QListWidgetItem* best = nullptr;
    // 3 means no match yet, and only a lower rank replaces the best, so the first of equals wins.
    // Typing "gar" with "Garamond" and "Old Garnet" in the list shows both but selects "Garamond"
    // (rank 2); the other merely contains it and stays at 3.
    int rank = 3;
    const QString matched = MatchFamily(typed);
    for (int i = 0; i < FFamilies->count(); ++i) {
      QListWidgetItem* item = FFamilies->item(i);
      const QString name = item->text();
      item->setHidden(!typed.isEmpty() && !name.contains(typed, Qt::CaseInsensitive));
      const int r = name.compare(typed, Qt::CaseInsensitive) == 0 ? 0
                    : matched == name                             ? 1
                    : name.startsWith(typed, Qt::CaseInsensitive) ? 2
                                                                  : 3;
      // Every name starts with an empty text, so without the test for it a cleared field would
      // select the first family instead of none.
      if (!typed.isEmpty() && r < rank) rank = r, best = item;
    }
    if (best) {
      // The same family typed again still goes back to its upright style.
      const bool same = FFamilies->currentItem() == best;
      // currentItemChanged runs FamilyShown only if the item really changes, which is why the
      // comparison is made before this call and the unchanged case is handled after it.
      FFamilies->setCurrentItem(best);
      if (same) FamilyShown(best->text());
      FFamilies->scrollToItem(best);
    } else {
      // If nothing was selected before, this sends no signal; the direct call below empties the
      // styles and resets the sample in either case.
      FFamilies->setCurrentItem(nullptr);
      FamilyShown({});
    }
  }
  // Keeps the style's value, not its row, since the same style may stand in another row of the
  // next family. The pick outlives a change of family.
  void StylePicked() {
    if (const QListWidgetItem* item = FStyles->currentItem())
      FPicked = item->data(Qt::UserRole).toInt();
  }
  // A family's styles, the upright one selected unless one was picked.
  void FamilyShown(const QString& Family) {
    // If the family lacks the picked style, its first row is selected, but FPicked stays and
    // applies again to the next family that has it.
    const int keep = FPicked.value_or(0);
    // Clearing and filling would otherwise send row changes, drawing samples from a half-filled
    // list and, with the focus in it, recording picks nobody made. So ShowSample is called by hand
    // on each way out.
    const QSignalBlocker quiet(FStyles);
    FStyles->clear();
    if (Family.isEmpty()) return ShowSample();
    int select = 0;
    for (const TFaceStyle& s : DrawableStyles(Family)) {
      // Giving the list as parent appends the item, so count() - 1 below is its row.
      auto* item = new QListWidgetItem(s.Name, FStyles);
      item->setData(Qt::UserRole, s.Style);
      if (s.Style == keep) select = FStyles->count() - 1;
    }
    if (FStyles->count() == 0) {
      // Qt knows no style of its own for it: the face as it comes.
      auto* item = new QListWidgetItem("Regular", FStyles);
      item->setData(Qt::UserRole, 0);
    }
    FStyles->setCurrentRow(select);
    ShowSample();
  }
  // Reads Choice(), so the sample shows the very family and style that OK would return; with no
  // choice it falls back to the dialog's own font.
  void ShowSample() {
    const std::optional<TForm1::TFontChoice> c = Choice();
    if (!c) {
      FSample->setFont(font());
      return;
    }
    QFont f(QString::fromStdString(c->Family));
    f.setBold(c->Style & fsBold);
    f.setItalic(c->Style & fsItalic);
    f.setPointSize(24);
    FSample->setFont(f);
  }
  QLineEdit* FFamily;
  QListWidget* FFamilies;
  QListWidget* FStyles;
  QLabel* FSample;
  std::optional<int> FPicked;  // the style picked in the list, if one was
};

}  // namespace

// True for a face outside PatternFontFamilies(), compared without regard to case. The setters of
// bridge, blade, overlap and rail paginate again only when it holds.
bool TForm1::CutSafeFace() const {
  const QString face = ToQString(RichEdit1->Font()->Name());
  for (const QString& f : PatternFontFamilies())
    if (f.compare(face, Qt::CaseInsensitive) == 0) return false;
  return true;
}

void TForm1::BuildOtherFontItems() {
  Fonts1->addSeparator();
  OtherFont1 = Fonts1->addAction("&Other Font\u2026");
  OtherFont1->setObjectName("OtherFont1");
  OtherFont1->setCheckable(true);
  LetterOverlap1 = Fonts1->addAction("&Letter Overlap\u2026");
  LetterOverlap1->setObjectName("LetterOverlap1");
  RailHeight1 = Fonts1->addAction("&Rail Height\u2026");
  RailHeight1->setObjectName("RailHeight1");
  connect(OtherFont1, &QAction::triggered, this, Application::Guarded([this] { OtherFont1Click(); }));
  connect(LetterOverlap1, &QAction::triggered, this,
          Application::Guarded([this] { LetterOverlap1Click(); }));
  connect(RailHeight1, &QAction::triggered, this, Application::Guarded([this] { RailHeight1Click(); }));
}

// Only fills the fields: nothing is paginated or checked here, so a pattern already built keeps
// its old widths until the next Paginate.
void TForm1::LoadCutSafeSettings() {
  const Pattern::TCutSafe saw = SawSettings::Saved();
  FBridge = saw.Bridge;
  FBlade = saw.Blade;
  FOverlap = saw.Overlap;
  FRail = saw.Rail;
}

void TForm1::OtherFontApplied() {
  const bool other = CutSafeFace();
  // The face in the menu, so one sees which it is without opening the dialog.
  OtherFont1->setText(other ? QString("&Other Font (%1)\u2026").arg(ToQString(RichEdit1->Font()->Name()))
                            : QString("&Other Font\u2026"));
  OtherFont1->setChecked(other);
  // Overlap and rail shape the pattern of an other face only; with a pattern face their setters
  // would store a value and change nothing on the page.
  LetterOverlap1->setEnabled(other);
  RailHeight1->setEnabled(other);
}

void TForm1::OtherFont1Click() {
  TFontChoice current{RichEdit1->Font()->Name(), RichEdit1->Font()->Style()};
  std::optional<TFontChoice> chosen;
  if (FontPrompt) {
    chosen = FontPrompt(current);
  } else {
    TOtherFontDialog dialog(this, current);
    if (dialog.exec() == QDialog::Accepted) chosen = dialog.Choice();
  }
  if (!chosen || chosen->Family.empty()) {
    RichEdit1->SetFocus();
    return;
  }
  // Tested before the editor's font is touched, so a refused name leaves face and pattern as they
  // were. FontPrompt may return a name that never came from the installed list.
  if (!QFontDatabase::hasFamily(ToQString(chosen->Family))) {
    ShowStatus(QString("The font \"%1\" is not installed.").arg(ToQString(chosen->Family)));
    return;
  }
  // The name goes first because CutSafeFace() reads it back from the editor's font: the style line
  // below must judge the new face, not the old one.
  RichEdit1->Font()->SetName(chosen->Family);
  // A pattern face chosen here is the pattern face, as its own menu item gives it.
  RichEdit1->Font()->SetStyle(CutSafeFace() ? chosen->Style : 0);
  PatternFontApplied();
  Paginate();
  RichEdit1->SetFocus();
}

void TForm1::LetterOverlap1Click() {
  const QString what =
      "Letter Overlap\nFor faces whose letters are made to touch (scripts): how far a letter "
      "reaches into its neighbour where their outlines meet. None: every letter stays where the "
      "face sets it, and the rail holds them.";
  if (const auto wanted = AskSetting(this, what, FOverlap, FUnit, MaxOverlap, QStringLiteral("None")))
    SetLetterOverlap(*wanted);
}

void TForm1::RailHeight1Click() {
  const QString what =
      "Rail Height\nThe height of the rail along the baseline that holds the letters. "
      "Automatic: 12 % of the cap height. Never less than twice the narrowest bridge.";
  if (const auto wanted = AskSetting(this, what, FRail, FUnit, MaxRail)) SetRailHeight(*wanted);
}

void TForm1::SetLetterOverlap(double Overlap) {
  // 0 or less means none; a smaller positive width is raised to MinBridge. std::clamp needs its
  // lower bound at or below the upper, so MaxOverlap must not drop under MinBridge.
  FOverlap = Overlap > 0 ? std::clamp(Overlap, Pattern::MinBridge, MaxOverlap) : 0;
  // Saved after the clamp, so the settings hold the value in use, and saved under a pattern face
  // too, ready for the next other face.
  SawSettings::KeepOverlap(FOverlap);
  if (CutSafeFace()) Paginate();
  NoteChange();
}

void TForm1::SetRailHeight(double Rail) {
  // 0 or less means automatic. The lower bound is the constant 2 * MinBridge; the bridge the user
  // has set, FBridge, plays no part in this clamp. MaxRail must stay at or above that bound.
  FRail = Rail > 0 ? std::clamp(Rail, 2 * Pattern::MinBridge, MaxRail) : 0;
  SawSettings::KeepRail(FRail);
  if (CutSafeFace()) Paginate();
  NoteChange();
}
