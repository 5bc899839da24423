// Text measured as every device measures it: the painter device and the
// measuring device share these.
#pragma once

#include <QFontMetrics>
#include <QRect>

#include <string>

#include "Device.h"

// The width and height of Text in Font as Metrics measure it. The same
// words in the same font at the same resolution are measured once: the
// pages' labels are measured again, unchanged, at every change of a pattern.
TSize TextExtentOf(const QFont& Font, const QFontMetrics& Metrics, const std::string& Text);
TTextMetric TextMetricOf(const QFont& Font, const QFontMetrics& Metrics);

// DrawText's layout of Text in R: the Qt flags for its DT_ flags, the box the
// text takes, and the height DrawText reports.
struct TTextBox {
  int QtFlags = 0;
  QRect Bound;
  int Height = 0;
};
TTextBox MeasureDrawText(const QFontMetrics& Metrics, const std::string& Text, const TRect& R,
                         uint32_t Flags);
