// Measured values, units, paper sizes and the shared enumerations of the
// preview engine.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "Classes.h"
#include "Graphics.h"
#include "SysBase.h"

// ---- Enumerations (ordinal order is stored in forms) ---------------------------

enum TPvOrientation { pvPortrait, pvLandscape };
enum TPvPaperSize { A3, A4, A5, A6, B5, C5, Legal, Letter, Custom };
enum TPvPagesPerSheet { pvOnePage, pvTwoPage, pvFourPage };
enum TPvZoomStyle { pvFixedZoom, pvVariableZoom };
enum TPvCoordsRelative { fromPage, fromPrinterMargins, fromUserMargins, fromHeaderLine };
enum TPvPrintColor { pvColor, pvMonochrome };
enum TPvPrintQuality { pvDraft, pvLow, pvMedium, pvHigh };
// The second value is spelled as stored forms carry it.
enum TPvDitherType { pvNone, pvCourse, pvFine, pvLineArt, pvGrayScale };
enum TPvDuplexType { pvSimplex, pvHorzDuplex, pvVertDuplex };

enum TPvUnit { pvHundredthsMm, pvScreenPixels, pvMillimeters, pvCentimeters, pvInches, pvTwips };

// Resolution, in pixels per inch, of page pictures, band measuring and
// scaled pens.
extern int MetafileDpi;
inline constexpr int DefaultMetafileDpi = 600;

// ---- Float records (inches) ------------------------------------------------------

struct TPvFloatPoint {
  Extended X = 0;
  Extended Y = 0;
};

struct TPvFloatSize {
  Extended Height = 0;
  Extended Width = 0;
};

struct TPvFloatRect {
  Extended Left = 0;
  Extended Top = 0;
  Extended Right = 0;
  Extended Bottom = 0;
};

TPvFloatPoint FloatPoint(Extended X, Extended Y);
// Width first, as callers write it; stored height first.
TPvFloatSize FloatSize(Extended Width, Extended Height);
TPvFloatRect FloatRect(Extended Left, Extended Top, Extended Right, Extended Bottom);

// ---- Values ---------------------------------------------------------------------

// A length in hundredths of a millimetre (2540 to the inch).
class TPvValue : public TObject {
 public:
  TPvValue() = default;
  TPvValue(int32_t Value, TNotifyEvent AOnChange);
  TPvValue(const TPvValue&) = delete;
  TPvValue& operator=(const TPvValue&) = delete;

  int32_t AsHundredthsMm() const { return FValue; }
  void SetAsHundredthsMm(int32_t Value);
  Extended AsInches() const;
  void SetAsInches(Extended Value);
  int32_t AsPixels(int Dpi) const;
  void SetAsPixels(int Dpi, int32_t Pixels);
  void Assign(const TPvValue* Source);
  void Changed();

  TNotifyEvent OnChange;

 private:
  int32_t FValue = 0;
};

class TPvCustomValueSize : public TObject {
 public:
  TPvCustomValueSize();
  TPvCustomValueSize(const TPvCustomValueSize&) = delete;
  TPvCustomValueSize& operator=(const TPvCustomValueSize&) = delete;

  TPvValue* Height() const { return FHeight.get(); }
  TPvValue* Width() const { return FWidth.get(); }
  // Height, then Width; OnChange fires once per member that changed.
  void Assign(const TPvCustomValueSize* Source);

  TNotifyEvent OnChange;

 protected:
  void ValueChanged(TObject* Sender);

 private:
  std::unique_ptr<TPvValue> FHeight;
  std::unique_ptr<TPvValue> FWidth;
};

class TPvValueSize : public TPvCustomValueSize {};

class TPvValueRect : public TObject {
 public:
  TPvValueRect();
  // Stores the four lengths without an event and gives all four the handler.
  TPvValueRect(const TRect& R, TNotifyEvent OnChange);
  TPvValueRect(const TPvValueRect&) = delete;
  TPvValueRect& operator=(const TPvValueRect&) = delete;

  TPvValue* Left() const { return FLeft.get(); }
  TPvValue* Top() const { return FTop.get(); }
  TPvValue* Right() const { return FRight.get(); }
  TPvValue* Bottom() const { return FBottom.get(); }
  void Assign(const TPvValueRect* Source);

 private:
  std::unique_ptr<TPvValue> FLeft, FTop, FRight, FBottom;
};

// ---- Unit routines ----------------------------------------------------------------

Extended ConvertUnits(Extended Value, TPvUnit FromUnit, TPvUnit ToUnit);
void ConvertUnitArray(std::array<Extended, 8> Source, TPvUnit FromUnit, TPvUnit ToUnit,
                      std::array<Extended, 8>& Dest);
// The portrait size of a named paper in inches; Custom has none and gives 0 x 0.
TPvFloatSize PaperSizeInches(TPvPaperSize PaperSize);
// Width and height in hundredths of a millimetre of a named paper, portrait.
TSize PaperSizeHundredthsMm(TPvPaperSize PaperSize);

uint8_t AlignmentToTextFlags(TAlignment Alignment);
uint8_t LayoutToTextFlags(TTextLayout Layout);
// Turns a pen wider than one into a geometric pen scaled to MetafileDpi
// (widths count quarter points) and gives it to the canvas's pen.
void ApplyScaledPen(TPen* Pen, TCanvas* Canvas);
// Platform pen style of a pen style; unknown styles are solid.
uint32_t PenStyleToPenType(TPenStyle Style);

// ---- Bases with the version text --------------------------------------------------

inline constexpr Extended PvVersion = 2.61L;

class TPvScrollingWinControl : public TScrollingWinControl {
 public:
  using TScrollingWinControl::TScrollingWinControl;
  // "<class name> v2.61"; writing it changes nothing.
  std::string About() const;
  void SetAbout(const std::string&) {}
};

class TPvComponent : public TComponent {
 public:
  using TComponent::TComponent;
  std::string About() const;
  void SetAbout(const std::string&) {}
};
