#include "SawSettings.h"

#include <QSettings>

#include <algorithm>

#include "PatternGeometry.h"
#include "PatternUnits.h"
#include "Settings.h"

namespace SawSettings {

namespace {

// A width kept in millimetres, as hundredths held to Min..Max; Default when
// none is kept, it is unreadable or not above zero.
double Kept(const QSettings& Settings, const char* Key, double Min, double Max, double Default) {
  bool ok = false;
  const double mm = Settings.value(Key).toDouble(&ok);
  return ok && mm > 0 ? std::clamp(Pattern::FromMillimetres(mm), Min, Max) : Default;
}

}  // namespace

Pattern::TCutSafe Saved() {
  const QSettings settings = KerflineSettings();
  Pattern::TCutSafe saw;
  // A bridge kept at all is held to the range, however small.
  bool ok = false;
  const double bridge = settings.value("cut/narrowestBridge").toDouble(&ok);
  saw.Bridge = ok ? std::clamp(Pattern::FromMillimetres(bridge), Pattern::MinBridge, Pattern::MaxBridge) : Pattern::DefaultBridge;
  saw.Blade = Kept(settings, "cut/bladeWidth", Pattern::MinBlade, Pattern::MaxBlade,
                   Pattern::DefaultBlade);
  saw.Overlap = Kept(settings, "cut/letterOverlap", Pattern::MinBridge, MaxOverlap, 0);
  saw.Rail = Kept(settings, "cut/railHeight", 2 * Pattern::MinBridge, MaxRail, 0);
  return saw;
}

void KeepBridge(double Bridge) {
  KerflineSettings().setValue("cut/narrowestBridge", Pattern::ToMillimetres(Bridge));
}

void KeepBlade(double Blade) {
  KerflineSettings().setValue("cut/bladeWidth", Pattern::ToMillimetres(Blade));
}

void KeepOverlap(double Overlap) {
  KerflineSettings().setValue("cut/letterOverlap", Pattern::ToMillimetres(Overlap));  // 0: none
}

void KeepRail(double Rail) {
  KerflineSettings().setValue("cut/railHeight", Pattern::ToMillimetres(Rail));
}

}  // namespace SawSettings
