// Base types shared by every layer: the root object, exceptions, colours,
// integer geometry, extended floats and their rounding, notify events.
#pragma once

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>

#include <limits>

// 80-bit extended precision on x86-64 g++.
using Extended = long double;
// The order of arithmetic and the 10-byte values in streams rely on the
// 64-bit mantissa of the x87 extended format.
static_assert(std::numeric_limits<Extended>::digits == 64,
              "Extended must be the 80-bit extended format with a 64-bit mantissa");

class TObject {
 public:
  virtual ~TObject() = default;
  // The name of the object's dynamic class, e.g. "TPvPreview".
  std::string ClassName() const;
};

// Called with the object that changed.
using TNotifyEvent = std::function<void(TObject* Sender)>;

// ---- Exceptions --------------------------------------------------------------

class Exception : public std::runtime_error {
 public:
  explicit Exception(const std::string& Msg) : std::runtime_error(Msg) {}
  std::string Message() const { return what(); }
};

class EListError : public Exception {
 public:
  using Exception::Exception;
};
class EPrinter : public Exception {
 public:
  using Exception::Exception;
};
class EInvalidOperation : public Exception {
 public:
  using Exception::Exception;
};
class EInvalidGraphic : public Exception {
 public:
  using Exception::Exception;
};
class EInvalidCast : public Exception {
 public:
  using Exception::Exception;
};
class EOutOfResources : public Exception {
 public:
  using Exception::Exception;
};

// The platform's own messages, all of them here; %d takes an integer and %s
// a text, in order.
namespace PlatformMessages {
inline constexpr const char* ListIndexError = "List index out of bounds (%d)";
inline constexpr const char* NoDefaultPrinter = "There is no default printer currently selected";
inline constexpr const char* PrintingInProgress = "Printing in progress";
inline constexpr const char* NotPrinting = "Printer is not currently printing";
inline constexpr const char* PrinterNotValid = "Printer selected is not valid";
inline constexpr const char* NoPrintFile = "No file to print to";
inline constexpr const char* CannotWriteFile = "Cannot write %s";
inline constexpr const char* CannotCreateJobFile = "Cannot create a file for the print job";
inline constexpr const char* PatternNotWritten = "The pattern could not be written: %s (%s)";
inline constexpr const char* PrintingFailed = "Printing to %s failed: %s";
inline constexpr const char* BitmapHasNoSize = "Bitmap has no size";
inline constexpr const char* JpegError = "JPEG error #53";
inline constexpr const char* CanvasNoDrawing = "Canvas does not allow drawing";
inline constexpr const char* StreamReadError = "Stream read error";
inline constexpr const char* StreamWriteError = "Stream write error";
inline constexpr const char* CannotAssign = "Cannot assign a %s to a %s";
inline constexpr const char* InvalidCast = "Invalid class typecast";
}  // namespace PlatformMessages

// printf-style formatting of one integer into a message such as ListIndexError.
std::string FormatMessage(const char* Pattern, long long Value);
// The texts, in order, in place of the message's %s marks.
std::string FormatMessage(const char* Pattern, const std::string& First,
                          const std::string& Second = {});

// ---- Rounding ----------------------------------------------------------------

// Nearest integer, halves to the even neighbour (2.5 -> 2, 3.5 -> 4).
int64_t Round(Extended X);
// Towards zero.
int64_t Trunc(Extended X);
// (Number * Numerator) / Denominator with a 64-bit intermediate, rounded half
// away from zero; -1 when Denominator is 0.
int32_t MulDiv(int32_t Number, int32_t Numerator, int32_t Denominator);
// Formats X with two decimals ("0.00").
std::string FormatFloat2(Extended X);

// ---- Colours -----------------------------------------------------------------

// 0x00BBGGRR; values with the top bit set are system colours.
using TColor = int32_t;

inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clMaroon = 0x000080;
inline constexpr TColor clGreen = 0x008000;
inline constexpr TColor clOlive = 0x008080;
inline constexpr TColor clNavy = 0x800000;
inline constexpr TColor clPurple = 0x800080;
inline constexpr TColor clTeal = 0x808000;
inline constexpr TColor clGray = 0x808080;
inline constexpr TColor clSilver = 0xC0C0C0;
inline constexpr TColor clRed = 0x0000FF;
inline constexpr TColor clLime = 0x00FF00;
inline constexpr TColor clYellow = 0x00FFFF;
inline constexpr TColor clBlue = 0xFF0000;
inline constexpr TColor clFuchsia = 0xFF00FF;
inline constexpr TColor clAqua = 0xFFFF00;
inline constexpr TColor clWhite = 0xFFFFFF;
inline constexpr TColor clNone = 0x1FFFFFFF;
inline constexpr TColor clDefault = 0x20000000;
// System colours.
inline constexpr TColor clBtnFace = static_cast<TColor>(0xFF00000F);
inline constexpr TColor clWindow = static_cast<TColor>(0xFF000005);
inline constexpr TColor clWindowText = static_cast<TColor>(0xFF000008);
inline constexpr TColor clBtnShadow = static_cast<TColor>(0xFF000010);

// A system colour becomes its RGB value; other colours are returned as they are.
TColor ColorToRGB(TColor Color);
inline constexpr int GetRValue(TColor c) {
  return c & 0xFF;
}
inline constexpr int GetGValue(TColor c) {
  return (c >> 8) & 0xFF;
}
inline constexpr int GetBValue(TColor c) {
  return (c >> 16) & 0xFF;
}
inline constexpr TColor RGB(int r, int g, int b) {
  return (r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16);
}

// ---- Integer geometry --------------------------------------------------------

struct TPoint {
  int32_t X = 0;
  int32_t Y = 0;
  friend bool operator==(const TPoint&, const TPoint&) = default;
};

// Right and Bottom are exclusive.
struct TRect {
  int32_t Left = 0;
  int32_t Top = 0;
  int32_t Right = 0;
  int32_t Bottom = 0;
  int32_t Width() const { return Right - Left; }
  int32_t Height() const { return Bottom - Top; }
  bool IsEmpty() const { return Right <= Left || Bottom <= Top; }
  friend bool operator==(const TRect&, const TRect&) = default;
};

struct TSize {
  int32_t cx = 0;
  int32_t cy = 0;
  friend bool operator==(const TSize&, const TSize&) = default;
};

inline TPoint Point(int32_t X, int32_t Y) {
  return {X, Y};
}
inline TRect Rect(int32_t L, int32_t T, int32_t R, int32_t B) {
  return {L, T, R, B};
}
// Intersection; an empty rectangle when they do not meet.
TRect IntersectRect(const TRect& A, const TRect& B);

// ---- Text placement ----------------------------------------------------------

enum TAlignment { taLeftJustify, taRightJustify, taCenter };
enum TTextLayout { tlTop, tlCenter, tlBottom };
