/*
 * Lays a job out once, in the constructor; the const methods then derive the shapes, saw check and
 * drawings from what it left. A job is either a list, held in FNames, or one name, held in FShape
 * and FPlan, and the methods branch on IsList. SizeForBoard stands apart: it finds a size by
 * laying out trial shapes.
 */
#include "PatternJob.h"

#include <QString>

#include <algorithm>

#include "SysBase.h"

namespace Pattern {

// Text is cleared because it belongs to a job of one name; Length is passed on as it is, not
// turned into a size here.
TNamesSettings NamesSettingsOf(const TJobSpec& Spec) {
  TNamesSettings settings;
  settings.Spec = Spec.Pattern;
  settings.Spec.Text.clear();
  settings.Mode = Spec.Mode;
  settings.Wings = Spec.Wings;
  settings.Length = Spec.Length;
  return settings;
}

double SizeForBoard(const TPatternSpec& Spec, double Width, double Height) {
  TPatternSpec at = Spec;
  TPatternShape shape(at);
  if (!shape.HasInk() || Width <= 0 || Height <= 0) return 0;
  // The ink grows with the size; a cut-safe pattern's rail and bridges do
  // not, so the first guess is mended until one side meets the board.
  constexpr double Near = 2;  // hundredths of a millimetre
  double size = at.Size;
  for (int i = 0; i < 12; ++i) {
    const double w = shape.Ink().Width(), h = shape.Ink().Height();
    // The side with less room decides: ink 2000 by 500 on a board 3000 by 1000 gives min(1.5, 2),
    // so size 100 becomes 150.
    const double k = std::min(Width / w, Height / h);
    const bool fits = w <= Width && h <= Height;
    if (fits && (Width - w <= Near || Height - h <= Near)) break;
    const double next = std::clamp(size * (fits ? k : k * (1 - 1e-9)), MinSize, MaxSize);
    // Clamped at a limit, or no longer moving: another round would only lay out the same shape.
    if (next == size) break;
    size = next;
    at.Size = size;
    shape = TPatternShape(at);
  }
  // Never larger than the board: a size that overshoots steps back.
  for (int i = 0; i < 20 && size > MinSize &&
                  (shape.Ink().Width() > Width || shape.Ink().Height() > Height);
       ++i) {
    // The ratio is below 1 here and the margin lowers it further, so each step shrinks: ink 3030
    // wide on 3000 takes size 150 to about 148.5.
    size = std::max(MinSize, size * std::min(Width / shape.Ink().Width(), Height / shape.Ink().Height()) *
                                 (1 - 1e-4));
    at.Size = size;
    shape = TPatternShape(at);
  }
  return size;
}

TPatternJob::TPatternJob(const TJobSpec& Spec, const TSheetFrame& Frame, const TNamesProgress& Progress)
    : FSpec(Spec), FFrame(Frame) {
  if (FSpec.List) {
    FStopped = !LayOutNames(*FSpec.List, NamesSettingsOf(FSpec), FFrame, FNames, Progress);
    return;
  }
  if (FSpec.Length > 0) {
    // Made anew at the size found: a cut-safe pattern's widths do not scale.
    const double size = SizeForLength(TPatternShape(FSpec.Pattern), FSpec.Length);
    // Without ink the size found is 0, and the size already set stays.
    if (size > 0) FSpec.Pattern.Size = size;
    FSpec.Length = 0;
  }
  FShape = TPatternShape(FSpec.Pattern);
  FPlan = PlanSheets(FShape, FFrame);
}

std::string TPatternJob::Lacked() const {
  if (IsList()) return {};
  return LackedCharacter(FSpec.Pattern.Text, FSpec.Pattern);
}

// The pointers lead into this job's own members, so they hold only while the job lives and is not
// assigned to.
std::vector<const TPatternShape*> TPatternJob::Shapes() const {
  std::vector<const TPatternShape*> shapes;
  if (!IsList()) {
    if (FShape.HasInk()) shapes.push_back(&FShape);
    return shapes;
  }
  for (const TPatternShape& s : FNames.Shapes) shapes.push_back(&s);
  return shapes;
}

// Must stay in step with Shapes(), entry for entry: CutFailures pairs the two by index.
std::vector<int> TPatternJob::Lines() const {
  if (!IsList()) return FShape.HasInk() ? std::vector<int>{1} : std::vector<int>{};
  return FNames.Lines;
}

std::vector<TPatternJob::TCutFailure> TPatternJob::CutFailures(TLengthUnit Unit) const {
  std::vector<TCutFailure> failures;
  const std::vector<const TPatternShape*> shapes = Shapes();
  const std::vector<int> lines = Lines();
  for (size_t i = 0; i < shapes.size(); ++i) {
    const TPatternShape& shape = *shapes[i];
    const TCutCheck check =
        CheckCut(shape, BuildGeometry(shape, CheckTolerance(Bridge())), Bridge(), Blade());
    if (check.Ok()) continue;
    failures.push_back({lines[i], shape.Spec().Text, CutMessage(check, Bridge(), Unit)});
  }
  return failures;
}

std::vector<std::string> TPatternJob::ExportDrawings(const TExportChoice& Choice,
                                                     const TNamesProgress& Progress) const {
  TExportOptions options;
  options.OutlineOnly = Choice.OutlineOnly;
  options.Color = FSpec.Pattern.Color;
  options.Kerf = Choice.Kerf;
  options.Mirror = FSpec.Mirror;
  if (IsList()) {
    if (Choice.Kind == ekPdf) throw Exception("A names list is written as PDF by its sheets.");
    return ExportNames(FNames, Choice.File, Choice.Kind, options, Progress);
  }
  // Checked only after the list branch has returned, and before anything is written; a name of
  // spaces counts as none.
  if (QString::fromStdString(FSpec.Pattern.Text).trimmed().isEmpty())
    throw Exception("There is no pattern to export: type a name first.");
  if (const std::string lacked = Lacked(); !lacked.empty()) throw Exception(lacked);
  options.Title = FSpec.Pattern.Text;
  ExportGeometry(BuildGeometry(FShape), Choice.File, Choice.Kind, options);
  return {Choice.File};
}

}  // namespace Pattern
