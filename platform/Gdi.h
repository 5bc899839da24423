// Device constants and drawing objects addressed by handle: pens, brushes,
// fonts and rectangle regions. Handles are process-wide, as the engine expects
// to create an object on one device and select it on another; the maker of an
// object frees it with DeleteObject.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "SysBase.h"

// GetDeviceCaps indices.
inline constexpr int HORZRES = 8;
inline constexpr int VERTRES = 10;
inline constexpr int LOGPIXELSX = 88;
inline constexpr int LOGPIXELSY = 90;
inline constexpr int PHYSICALWIDTH = 110;
inline constexpr int PHYSICALHEIGHT = 111;
inline constexpr int PHYSICALOFFSETX = 112;
inline constexpr int PHYSICALOFFSETY = 113;

// Pen styles, types and end caps.
inline constexpr uint32_t PS_SOLID = 0;
inline constexpr uint32_t PS_DASH = 1;
inline constexpr uint32_t PS_DOT = 2;
inline constexpr uint32_t PS_DASHDOT = 3;
inline constexpr uint32_t PS_DASHDOTDOT = 4;
inline constexpr uint32_t PS_NULL = 5;
inline constexpr uint32_t PS_INSIDEFRAME = 6;
inline constexpr uint32_t PS_STYLE_MASK = 0x0000000F;
inline constexpr uint32_t PS_ENDCAP_ROUND = 0x00000000;
inline constexpr uint32_t PS_ENDCAP_SQUARE = 0x00000100;
inline constexpr uint32_t PS_ENDCAP_FLAT = 0x00000200;
inline constexpr uint32_t PS_ENDCAP_MASK = 0x00000F00;
inline constexpr uint32_t PS_COSMETIC = 0x00000000;
inline constexpr uint32_t PS_GEOMETRIC = 0x00010000;
inline constexpr uint32_t PS_TYPE_MASK = 0x000F0000;

// Brush styles.
inline constexpr uint32_t BS_SOLID = 0;
inline constexpr uint32_t BS_NULL = 1;
inline constexpr uint32_t BS_HATCHED = 2;
// Hatch patterns (lbHatch of a BS_HATCHED brush).
inline constexpr int32_t HS_HORIZONTAL = 0;
inline constexpr int32_t HS_VERTICAL = 1;
inline constexpr int32_t HS_FDIAGONAL = 2;
inline constexpr int32_t HS_BDIAGONAL = 3;
inline constexpr int32_t HS_CROSS = 4;
inline constexpr int32_t HS_DIAGCROSS = 5;

// DrawText flags.
inline constexpr uint32_t DT_TOP = 0x0000;
inline constexpr uint32_t DT_LEFT = 0x0000;
inline constexpr uint32_t DT_CENTER = 0x0001;
inline constexpr uint32_t DT_RIGHT = 0x0002;
inline constexpr uint32_t DT_VCENTER = 0x0004;
inline constexpr uint32_t DT_BOTTOM = 0x0008;
inline constexpr uint32_t DT_WORDBREAK = 0x0010;
inline constexpr uint32_t DT_SINGLELINE = 0x0020;
inline constexpr uint32_t DT_EXPANDTABS = 0x0040;
inline constexpr uint32_t DT_NOCLIP = 0x0100;
inline constexpr uint32_t DT_CALCRECT = 0x0400;
inline constexpr uint32_t DT_NOPREFIX = 0x0800;

// Background modes.
inline constexpr int TRANSPARENT = 1;
inline constexpr int OPAQUE = 2;

// Region combination and results.
inline constexpr int RGN_AND = 1;
inline constexpr int RGN_ERROR = 0;
inline constexpr int NULLREGION = 1;
inline constexpr int SIMPLEREGION = 2;

// Raster operations.
inline constexpr uint32_t BLACKNESS = 0x00000042;
inline constexpr uint32_t NOTSRCERASE = 0x001100A6;
inline constexpr uint32_t NOTSRCCOPY = 0x00330008;
inline constexpr uint32_t SRCERASE = 0x00440328;
inline constexpr uint32_t DSTINVERT = 0x00550009;
inline constexpr uint32_t PATINVERT = 0x005A0049;
inline constexpr uint32_t SRCINVERT = 0x00660046;
inline constexpr uint32_t SRCAND = 0x008800C6;
inline constexpr uint32_t MERGEPAINT = 0x00BB0226;
inline constexpr uint32_t MERGECOPY = 0x00C000CA;
inline constexpr uint32_t SRCCOPY = 0x00CC0020;
inline constexpr uint32_t SRCPAINT = 0x00EE0086;
inline constexpr uint32_t PATCOPY = 0x00F00021;
inline constexpr uint32_t PATPAINT = 0x00FB0A09;
inline constexpr uint32_t WHITENESS = 0x00FF0062;
// True for the fifteen named raster operations above.
bool IsNamedRasterOp(uint32_t Rop);

// Font weights.
inline constexpr int32_t FW_NORMAL = 400;
inline constexpr int32_t FW_BOLD = 700;
inline constexpr int32_t FW_EXTRABOLD = 800;

inline constexpr uint8_t DEFAULT_CHARSET = 1;

// Device-mode fields and values.
inline constexpr uint32_t DM_ORIENTATION = 0x00000001;
inline constexpr uint32_t DM_PAPERSIZE = 0x00000002;
inline constexpr uint32_t DM_COPIES = 0x00000100;
inline constexpr uint32_t DM_PRINTQUALITY = 0x00000400;
inline constexpr uint32_t DM_COLOR = 0x00000800;
inline constexpr uint32_t DM_DUPLEX = 0x00001000;
inline constexpr uint32_t DM_DITHERTYPE = 0x04000000;
inline constexpr int16_t DMORIENT_PORTRAIT = 1;
inline constexpr int16_t DMORIENT_LANDSCAPE = 2;
inline constexpr int16_t DMDUP_SIMPLEX = 1;
inline constexpr int16_t DMDUP_VERTICAL = 2;
inline constexpr int16_t DMDUP_HORIZONTAL = 3;
inline constexpr int16_t DMRES_DRAFT = -1;
inline constexpr int16_t DMRES_LOW = -2;
inline constexpr int16_t DMRES_MEDIUM = -3;
inline constexpr int16_t DMRES_HIGH = -4;
inline constexpr int16_t DMCOLOR_MONOCHROME = 1;
inline constexpr int16_t DMCOLOR_COLOR = 2;
inline constexpr uint32_t DMDITHER_NONE = 1;
inline constexpr uint32_t DMDITHER_COARSE = 2;
inline constexpr uint32_t DMDITHER_FINE = 3;
inline constexpr uint32_t DMDITHER_LINEART = 4;
inline constexpr uint32_t DMDITHER_GRAYSCALE = 10;
// Paper codes of dmPaperSize.
inline constexpr int16_t DMPAPER_LETTER = 1;
inline constexpr int16_t DMPAPER_TABLOID = 3;
inline constexpr int16_t DMPAPER_LEGAL = 5;
inline constexpr int16_t DMPAPER_A3 = 8;
inline constexpr int16_t DMPAPER_A4 = 9;
inline constexpr int16_t DMPAPER_A5 = 11;
inline constexpr int16_t DMPAPER_A6 = 70;
// A paper of no code: its size is dmPaperWidth by dmPaperLength.
inline constexpr int16_t DMPAPER_USER = 256;

// A printer's job settings; dmFields names the members the driver supports
// (or, written by a program, the ones it set).
struct TDevMode {
  std::string dmDeviceName;
  uint32_t dmFields = 0;
  int16_t dmOrientation = DMORIENT_PORTRAIT;
  int16_t dmPaperSize = DMPAPER_LETTER;
  // The portrait sheet of DMPAPER_USER, in tenths of a millimetre.
  int16_t dmPaperWidth = 0;
  int16_t dmPaperLength = 0;
  int16_t dmCopies = 1;
  int16_t dmPrintQuality = DMRES_MEDIUM;
  int16_t dmColor = DMCOLOR_COLOR;
  int16_t dmDuplex = DMDUP_SIMPLEX;
  uint32_t dmDitherType = DMDITHER_GRAYSCALE;
  friend bool operator==(const TDevMode&, const TDevMode&) = default;
};

struct TLogPen {
  uint32_t Style = PS_SOLID;  // style | end cap | type
  uint32_t Width = 0;         // device pixels; 0 or 1 is a one-pixel cosmetic pen
  TColor Color = clBlack;
  friend bool operator==(const TLogPen&, const TLogPen&) = default;
};

struct TLogBrush {
  uint32_t lbStyle = BS_SOLID;
  TColor lbColor = clWhite;
  int32_t lbHatch = 0;
  friend bool operator==(const TLogBrush&, const TLogBrush&) = default;
};

struct TLogFont {
  int32_t lfHeight = 0;  // < 0: character height in pixels; > 0: cell height
  int32_t lfWidth = 0;
  int32_t lfEscapement = 0;  // tenths of a degree, counter-clockwise
  int32_t lfOrientation = 0;
  int32_t lfWeight = FW_NORMAL;
  uint8_t lfItalic = 0;
  uint8_t lfUnderline = 0;
  uint8_t lfStrikeOut = 0;
  uint8_t lfCharSet = DEFAULT_CHARSET;
  std::string lfFaceName;
  friend bool operator==(const TLogFont&, const TLogFont&) = default;
};

using HGDIOBJ = uint32_t;
using HPEN = HGDIOBJ;
using HBRUSH = HGDIOBJ;
using HFONT = HGDIOBJ;
using HRGN = HGDIOBJ;

enum TGdiObjectKind { gkNone, gkPen, gkBrush, gkFont, gkRegion };

// A cosmetic pen for widths 0 and 1; wider pens are geometric with round caps
// and always solid, as the classic pen call makes them.
HPEN CreatePen(uint32_t Style, uint32_t Width, TColor Color);
// Style carries PS_GEOMETRIC or PS_COSMETIC, the end cap and the line style.
// A geometric pen needs a solid brush; a cosmetic one is one pixel wide.
HPEN ExtCreatePen(uint32_t Style, uint32_t Width, const TLogBrush& Brush);
HBRUSH CreateBrushIndirect(const TLogBrush& Brush);
HFONT CreateFontIndirect(const TLogFont& Font);
HRGN CreateRectRgn(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom);
// Dest := Src1 op Src2; only RGN_AND is offered. Returns NULLREGION,
// SIMPLEREGION or RGN_ERROR.
int CombineRgn(HRGN Dest, HRGN Src1, HRGN Src2, int Mode);
bool DeleteObject(HGDIOBJ Object);

TGdiObjectKind GdiObjectKind(HGDIOBJ Object);
std::optional<TLogPen> GetPenObject(HGDIOBJ Object);
std::optional<TLogBrush> GetBrushObject(HGDIOBJ Object);
std::optional<TLogFont> GetFontObject(HGDIOBJ Object);
// A region's rectangle; an empty rectangle for an empty region.
std::optional<TRect> GetRegionRect(HRGN Object);
// How many objects are alive (for leak checks in tests).
size_t GdiObjectCount();
