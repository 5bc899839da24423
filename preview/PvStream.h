// Typed reading and writing of the drawing objects' stream records: a memory
// stream with little-endian integers, bytes, 80-bit extended floats,
// length-prefixed strings and nested length-prefixed blocks.
#pragma once

#include <cstdint>
#include <string>

#include "Graphics.h"
#include "Streams.h"
#include "SysBase.h"

// A brush, font or pen as an object keeps and stores it. Styles and the pen
// mode keep the 8-bit value they were given, known or not.
struct TPvBrush {
  TColor Color = 0;
  uint8_t Style = 0;  // TBrushStyle
  friend bool operator==(const TPvBrush&, const TPvBrush&) = default;
};

struct TPvFont {
  Extended Angle = 0;  // degrees; 0 is not rotated
  TColor Color = 0;
  std::string Name;
  int32_t Size = 0;  // points
  TFontStyles Style = 0;
  friend bool operator==(const TPvFont&, const TPvFont&) = default;
};

struct TPvPen {
  TColor Color = 0;
  uint8_t Style = 0;  // TPenStyle
  int32_t Width = 0;
  uint8_t Mode = 0;
  friend bool operator==(const TPvPen&, const TPvPen&) = default;
};

// "B", "I", "U", "S" for bold, italic, underline and strike-out, in this
// order, each only when set.
std::string StyleToLetters(TFontStyles Style);
// Each of the four letters anywhere in the text sets its style.
TFontStyles StyleFromLetters(const std::string& Letters);

class TPvExtStream : public TMemoryStream {
 public:
  // Past the end every read yields 0, False or an empty string. A string
  // whose length runs past the end fails with EStreamError.
  uint8_t ReadByte();
  int32_t ReadInteger();
  bool ReadBoolean();
  Extended ReadExtended();
  std::string ReadString();
  TRect ReadRect();
  // Replaces this stream's content with the next block of Source and rewinds.
  // Fails with EStreamError when the length prefix is missing, negative or
  // longer than what Source holds after it.
  void ReadBlock(TStream& Source);
  TPvBrush ReadBrush();
  TPvFont ReadFont();
  TPvPen ReadPen();

  void WriteByte(uint8_t Value);
  void WriteBoolean(bool Value);
  void WriteInteger(int32_t Value);
  void WriteExtended(Extended Value);
  void WriteString(const std::string& Value);
  void WriteRect(const TRect& Value);
  // Appends this whole stream to Dest as one block.
  void WriteBlock(TStream& Dest);
  void WriteBrush(const TPvBrush& Brush);
  void WriteFont(const TPvFont& Font);
  void WritePen(const TPvPen& Pen);

 private:
  int64_t Left() const { return static_cast<int64_t>(FData.size()) - FPosition; }
};
