// The main window with a names list in its pattern's place: the list laid
// out with the window's settings and shown in the preview pane.
#include <QProgressDialog>

#include "Application.h"
#include "NamesWindow.h"
#include "Unit1.h"

namespace {

// What a names list is laid out with; the text the editor holds plays no part.
bool SameSettings(const Pattern::TJobSpec& A, const Pattern::TJobSpec& B) {
  return A.Pattern.Face == B.Pattern.Face && A.Pattern.Style == B.Pattern.Style &&
         A.Pattern.Size == B.Pattern.Size && A.Pattern.Color == B.Pattern.Color &&
         A.Length == B.Length && A.Wings == B.Wings && A.Mode == B.Mode && A.Unit == B.Unit &&
         A.Mirror == B.Mirror;
}

// The editor's settings with a names list in its text's place.
Pattern::TJobSpec ListSpec(Pattern::TJobSpec Spec, const Pattern::TNamesList& List,
                           const TForm1::TNamesChoice& Choice) {
  Spec.Pattern.Text.clear();
  Spec.List = List;
  Spec.Mode = Choice.Mode;
  Spec.Wings = Choice.Wings;
  Spec.Length = Choice.Length;
  return Spec;
}

}  // namespace

void TForm1::NamesList1Click() {
  if (!FNamesWindow) FNamesWindow = new TNamesWindow(this);
  FNamesWindow->show();
  FNamesWindow->raise();
  FNamesWindow->activateWindow();
}

bool TForm1::ShowNames(const Pattern::TNamesList& List, const TNamesChoice& Choice,
                       const Pattern::TNamesProgress& Progress) {
  auto state = std::make_unique<TNamesState>();
  state->Choice = Choice;
  state->Job = Pattern::TPatternJob(ListSpec(JobSpec(), List, Choice), FPages->Frame(), Progress);
  if (state->Job.Stopped()) return false;
  FNames = std::move(state);
  Paginate();
  return true;
}

void TForm1::ClearNames() {
  if (!FNames) return;
  FNames.reset();
  // The editor's pattern goes back (after a print run under way).
  Paginate();
}

void TForm1::PaginateNames() {
  TNamesState& names = *FNames;
  const Pattern::TJobSpec& before = names.Job.Spec();
  const Pattern::TJobSpec spec = ListSpec(JobSpec(), *before.List, names.Choice);
  const Pattern::TSheetFrame frame = FPages->Frame();
  // Typing in the editor changes nothing in the list.
  const bool again = !SameSettings(spec, before) || frame != names.Job.Frame();
  if (again) names.Job = Pattern::TPatternJob(spec, frame);
  if (again || !names.Placed) {
    FPages->Place(names.Job);
    names.Placed = true;
  }
  const Pattern::TNamesLayout& layout = names.Job.Names();
  FPlan = Pattern::TSheetPlan{};
  FPlan.Frame = frame;
  FOnSheets = true;
  const int count = static_cast<int>(layout.Shapes.size());
  const int sheets = static_cast<int>(layout.Sheets.size());
  SizeInfo->setText(QString("%1 \u00b7 %2")
                        .arg(count == 1 ? QString("1 name") : QString("%1 names").arg(count))
                        .arg(sheets == 1 ? QString("1 sheet") : QString("%1 sheets").arg(sheets)));
  SizeInfo->setAccessibleName(SizeInfo->text());
  UpdateSheetBar();
  if (again && NamesLaidOut) NamesLaidOut();
}
