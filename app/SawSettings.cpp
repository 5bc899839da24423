#include "SawSettings.h"

#include <QSettings>

#include <algorithm>

#include "PatternGeometry.h"
#include "Settings.h"

namespace SawSettings {

namespace {

// A width kept in millimetres, as hundredths held to Min..Max; Default when
// none is kept, it is unreadable or not above zero.
double Kept(const QSettings& Settings, const char* Key, double Min, double Max, double Default) {
  bool ok = false;
  const double mm = Settings.value(Key).toDouble(&ok);
  return ok && mm > 0 ? std::clamp(mm * 100, Min, Max) : Default;
}

}  // namespace

Pattern::TCutSafe Saved() {
  const QSettings settings = KerflineSettings();
  Pattern::TCutSafe saw;
  // A bridge kept at all is held to the range, however small.
  bool ok = false;
  const double bridge = settings.value("cut/narrowestBridge").toDouble(&ok);
  saw.Bridge = ok ? std::clamp(bridge * 100, Pattern::MinBridge, Pattern::MaxBridge) : Pattern::DefaultBridge;
  saw.Blade = Kept(settings, "cut/bladeWidth", Pattern::MinBlade, Pattern::MaxBlade,
                   Pattern::DefaultBlade);
  saw.Overlap = Kept(settings, "cut/letterOverlap", Pattern::MinBridge, MaxOverlap, 0);
  saw.Rail = Kept(settings, "cut/railHeight", 2 * Pattern::MinBridge, MaxRail, 0);
  return saw;
}

void KeepBridge(double Bridge) {
  KerflineSettings().setValue("cut/narrowestBridge", Bridge / 100);
}

void KeepBlade(double Blade) {
  KerflineSettings().setValue("cut/bladeWidth", Blade / 100);
}

void KeepOverlap(double Overlap) {
  KerflineSettings().setValue("cut/letterOverlap", Overlap / 100);  // 0: none
}

void KeepRail(double Rail) {
  KerflineSettings().setValue("cut/railHeight", Rail / 100);
}

}  // namespace SawSettings
