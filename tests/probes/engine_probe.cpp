// Compiled with the engine's usage requirements only: it must build as it
// stands and fail as soon as it reaches for Qt, directly or through a
// Qt-facing platform header.
#if defined(KERFLINE_PROBE_QT)
#include <QString>
#elif defined(KERFLINE_PROBE_QT_FACING)
#include "PainterDevice.h"
#endif

#include "PvPrinter.h"
#include "PvRtfFuncs.h"
#include "PvTypes.h"

int KerflineLayerProbe() {
  TPvRtfInformation info;
  return info.Count();
}
