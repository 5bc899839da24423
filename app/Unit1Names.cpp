// The main window with a names list in its pattern's place: the list laid
// out with the window's settings and shown in the preview pane.
#include <QProgressDialog>

#include "Application.h"
#include "NamesWindow.h"
#include "PatternSheets.h"
#include "Unit1.h"

namespace {

bool SameSettings(const Pattern::TNamesSettings& A, const Pattern::TNamesSettings& B) {
  return A.Spec.Face == B.Spec.Face && A.Spec.Style == B.Spec.Style && A.Spec.Size == B.Spec.Size &&
         A.Spec.Color == B.Spec.Color && A.Length == B.Length && A.Wings == B.Wings &&
         A.Mode == B.Mode;
}

bool SameFrame(const Pattern::TSheetFrame& A, const Pattern::TSheetFrame& B) {
  return A.PageWidth == B.PageWidth && A.PageHeight == B.PageHeight && A.TextLeft == B.TextLeft &&
         A.TextTop == B.TextTop && A.TextRight == B.TextRight && A.TextBottom == B.TextBottom;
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
  state->List = List;
  state->Choice = Choice;
  Pattern::TNamesSettings& settings = state->Settings;
  settings.Spec = PatternSpec();
  settings.Spec.Text.clear();
  settings.Mode = Choice.Mode;
  settings.Wings = Choice.Wings;
  settings.Length = Choice.Length;
  state->Layout.Frame = Pattern::FrameOf(*PvPreview1, *rtfpreview1);
  if (!Pattern::LayOutNames(List, settings, state->Layout.Frame, state->Layout, Progress))
    return false;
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
  Pattern::TNamesSettings settings = names.Settings;
  settings.Spec = PatternSpec();
  settings.Spec.Text.clear();
  const Pattern::TSheetFrame frame = Pattern::FrameOf(*PvPreview1, *rtfpreview1);
  // Typing in the editor changes nothing in the list.
  const bool again =
      !SameSettings(settings, names.Settings) || !SameFrame(frame, names.Layout.Frame);
  if (again) {
    Pattern::LayOutNames(names.List, settings, frame, names.Layout);
    names.Settings = settings;
  }
  if (again || !names.Placed) {
    Pattern::PlaceNameSheets(*PvPreview1, names.Layout, FUnit);
    names.Placed = true;
  }
  FPlan = Pattern::TSheetPlan{};
  FPlan.Frame = frame;
  FOnSheets = true;
  const int count = static_cast<int>(names.Layout.Shapes.size());
  const int sheets = static_cast<int>(names.Layout.Sheets.size());
  SizeInfo->setText(QString("%1 \u00b7 %2")
                        .arg(count == 1 ? QString("1 name") : QString("%1 names").arg(count))
                        .arg(sheets == 1 ? QString("1 sheet") : QString("%1 sheets").arg(sheets)));
  SizeInfo->setAccessibleName(SizeInfo->text());
  UpdateSheetBar();
  if (again && NamesLaidOut) NamesLaidOut();
}
