/*
 * Stateless helpers: run-time class names, message texts, rounding, system colours and rectangle
 * intersection.
 */
#include "SysBase.h"

#include <cxxabi.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <typeinfo>

std::string TObject::ClassName() const {
  const char* mangled = typeid(*this).name();
  int status = 0;
  // __cxa_demangle allocates its result with malloc, so free must release it. If it fails, the
  // mangled name is used.
  std::unique_ptr<char, void (*)(void*)> demangled(
      abi::__cxa_demangle(mangled, nullptr, nullptr, &status), std::free);
  std::string name = (status == 0 && demangled) ? demangled.get() : mangled;
  // Classes inside a namespace report only their own name.
  if (auto pos = name.rfind("::"); pos != std::string::npos) name.erase(0, pos + 2);
  return name;
}

std::string FormatMessage(const char* Pattern, long long Value) {
  std::string out;
  for (const char* p = Pattern; *p; ++p) {
    if (p[0] == '%' && p[1] == 'd') {
      out += std::to_string(Value);
      ++p;
    } else {
      out += *p;
    }
  }
  return out;
}

std::string FormatMessage(const char* Pattern, const std::string& First,
                          const std::string& Second) {
  std::string out;
  int used = 0;
  for (const char* p = Pattern; *p; ++p) {
    if (p[0] == '%' && p[1] == 's') {
      // The first mark takes First; later ones take Second.
      out += used++ == 0 ? First : Second;
      ++p;
    } else {
      out += *p;
    }
  }
  return out;
}

int64_t Round(Extended X) {
  // The default floating-point environment rounds to nearest, ties to even;
  // nothing in the program changes it.
  return static_cast<int64_t>(std::llrintl(X));
}

int64_t Trunc(Extended X) {
  return static_cast<int64_t>(std::truncl(X));
}

int32_t MulDiv(int32_t Number, int32_t Numerator, int32_t Denominator) {
  if (Denominator == 0) return -1;
  const int64_t product = static_cast<int64_t>(Number) * Numerator;
  int64_t num = product;
  int64_t den = Denominator;
  if (den < 0) {
    num = -num;
    den = -den;
  }
  // Half away from zero.
  const int64_t half = den / 2;
  // Integer division cuts towards zero, so a negative value is rounded as its positive and negated
  // again. For -5 * 1 / 2, half is 1 and (5 + 1) / 2 is 3, giving -3; adding half to -5 directly
  // would give -2.
  const int64_t q = num >= 0 ? (num + half) / den : -((-num + half) / den);
  return static_cast<int32_t>(q);
}

std::string FormatFloat2(Extended X) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.2Lf", X);
  return buf;
}

TColor ColorToRGB(TColor Color) {
  // clNone and clDefault are positive, so they come back unchanged and are not turned into a real
  // colour.
  if (Color >= 0) return Color;
  switch (Color) {
    case clBtnFace:
      return 0xF0F0F0;
    case clWindow:
      return clWhite;
    case clWindowText:
      return clBlack;
    case clBtnShadow:
      return 0xA0A0A0;
    default:
      return clBlack;
  }
}

TRect IntersectRect(const TRect& A, const TRect& B) {
  TRect r{std::max(A.Left, B.Left), std::max(A.Top, B.Top), std::min(A.Right, B.Right),
          std::min(A.Bottom, B.Bottom)};
  // Rectangles that miss or only touch each other give all zeros, so callers never see crossed
  // edges.
  if (r.IsEmpty()) return {};
  return r;
}
