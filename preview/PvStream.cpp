// Stream values are little-endian; an extended float takes the 10 bytes of
// the x87 format.
#include "PvStream.h"

#include <cstring>

// WriteExtended and ReadExtended copy exactly 10 bytes out of and into an Extended, so a platform
// with a shorter long double must fail here rather than copy past the value.
static_assert(sizeof(Extended) >= 10, "extended floats need the 80-bit format");

std::string StyleToLetters(TFontStyles Style) {
  std::string s;
  if (Style & fsBold) s += 'B';
  if (Style & fsItalic) s += 'I';
  if (Style & fsUnderline) s += 'U';
  if (Style & fsStrikeOut) s += 'S';
  return s;
}

// Order and repeats don't matter and other characters are ignored, so "UB" and "BUB" both give
// bold and underline; lowercase letters set nothing.
TFontStyles StyleFromLetters(const std::string& Letters) {
  TFontStyles style = 0;
  if (Letters.find('B') != std::string::npos) style |= fsBold;
  if (Letters.find('I') != std::string::npos) style |= fsItalic;
  if (Letters.find('U') != std::string::npos) style |= fsUnderline;
  if (Letters.find('S') != std::string::npos) style |= fsStrikeOut;
  return style;
}

// ---- Reading -------------------------------------------------------------------

// A value cut off by the end keeps zeros in its missing bytes.
uint8_t TPvExtStream::ReadByte() {
  uint8_t v = 0;
  Read(&v, 1);
  return v;
}

// Built byte by byte, so the result doesn't depend on the host's byte order: 0A 01 00 00 gives 10
// + 1 * 256 = 266. The bytes are widened to unsigned first so that shifting the top one by 24
// can't overflow a signed int.
int32_t TPvExtStream::ReadInteger() {
  uint8_t b[4] = {};
  Read(b, 4);
  return static_cast<int32_t>(static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 |
                              static_cast<uint32_t>(b[2]) << 16 |
                              static_cast<uint32_t>(b[3]) << 24);
}

bool TPvExtStream::ReadBoolean() {
  // Any nonzero byte counts as true, not just the 1 that WriteBoolean stores.
  return ReadByte() != 0;
}

Extended TPvExtStream::ReadExtended() {
  Extended v = 0;
  uint8_t b[10] = {};
  if (Read(b, 10) == 0) return 0;
  std::memcpy(&v, b, 10);
  return v;
}

// Reads the length prefix that WriteString stores, then that many bytes. A zero or negative length
// gives an empty string and consumes only the prefix.
std::string TPvExtStream::ReadString() {
  const int32_t length = ReadInteger();
  if (length <= 0) return {};
  // Checked before the string is allocated, so a damaged length can't request up to 2 GB of
  // memory.
  if (length > Left())
    throw EStreamError("String length " + std::to_string(length) +
                       " runs past the end of its block");
  std::string s(static_cast<size_t>(length), '\0');
  ReadBuffer(s.data(), length);
  return s;
}

TRect TPvExtStream::ReadRect() {
  TRect r;
  r.Left = ReadInteger();
  r.Top = ReadInteger();
  r.Right = ReadInteger();
  r.Bottom = ReadInteger();
  return r;
}

// Source must be a different stream, because this one is emptied before the first read. After a
// length error this stream is empty and Source stands just behind the prefix.
void TPvExtStream::ReadBlock(TStream& Source) {
  Clear();
  uint8_t b[4];
  Source.ReadBuffer(b, 4);
  const auto length =
      static_cast<int32_t>(static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 |
                           static_cast<uint32_t>(b[2]) << 16 | static_cast<uint32_t>(b[3]) << 24);
  const int64_t left = Source.Size() - Source.Position();
  if (length < 0 || length > left)
    throw EStreamError("Block length " + std::to_string(length) + " does not fit the " +
                       std::to_string(left) + " bytes that follow it");
  // The content goes straight into FData, past the stream's own write path, so the position has to
  // be reset by hand below.
  FData.resize(static_cast<size_t>(length));
  Source.ReadBuffer(FData.data(), length);
  FPosition = 0;
}

// Takes the whole block out of this stream before decoding it. Extra fields at the block's end are
// therefore skipped, missing ones read as 0, and the next record starts at the right place either
// way.
TPvBrush TPvExtStream::ReadBrush() {
  TPvExtStream block;
  block.ReadBlock(*this);
  TPvBrush brush;
  brush.Color = static_cast<TColor>(block.ReadInteger());
  // Only the low 8 bits survive, so a stored 257 becomes 1.
  brush.Style = static_cast<uint8_t>(block.ReadInteger());
  return brush;
}

// The fields have no tags, so the order of these reads must match WriteFont exactly. The name and
// style letters are strings with their own length inside the block.
TPvFont TPvExtStream::ReadFont() {
  TPvExtStream block;
  block.ReadBlock(*this);
  TPvFont font;
  font.Angle = block.ReadExtended();
  font.Color = static_cast<TColor>(block.ReadInteger());
  font.Name = block.ReadString();
  font.Size = block.ReadInteger();
  font.Style = StyleFromLetters(block.ReadString());
  return font;
}

TPvPen TPvExtStream::ReadPen() {
  TPvExtStream block;
  block.ReadBlock(*this);
  TPvPen pen;
  pen.Color = static_cast<TColor>(block.ReadInteger());
  pen.Style = static_cast<uint8_t>(block.ReadInteger());
  pen.Width = block.ReadInteger();
  pen.Mode = static_cast<uint8_t>(block.ReadInteger());
  return pen;
}

// ---- Writing -------------------------------------------------------------------

void TPvExtStream::WriteByte(uint8_t Value) {
  WriteBuffer(&Value, 1);
}

void TPvExtStream::WriteBoolean(bool Value) {
  WriteByte(Value ? 1 : 0);
}

void TPvExtStream::WriteInteger(int32_t Value) {
  const auto v = static_cast<uint32_t>(Value);
  const uint8_t b[4] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8),
                        static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 24)};
  WriteBuffer(b, 4);
}

void TPvExtStream::WriteExtended(Extended Value) {
  // Sized for the whole Extended, which may carry padding behind its 10 value bytes; only those 10
  // are written.
  uint8_t b[sizeof(Extended)] = {};
  std::memcpy(b, &Value, sizeof(Extended));
  WriteBuffer(b, 10);
}

void TPvExtStream::WriteString(const std::string& Value) {
  WriteInteger(static_cast<int32_t>(Value.size()));
  if (!Value.empty()) WriteBuffer(Value.data(), static_cast<int64_t>(Value.size()));
}

void TPvExtStream::WriteRect(const TRect& Value) {
  WriteInteger(Value.Left);
  WriteInteger(Value.Top);
  WriteInteger(Value.Right);
  WriteInteger(Value.Bottom);
}

// Writes the full content whatever the current position is, and leaves the position at the end.
// Dest must not be this stream, since its data would change while being copied.
void TPvExtStream::WriteBlock(TStream& Dest) {
  FPosition = 0;
  const auto size = static_cast<int32_t>(FData.size());
  const auto v = static_cast<uint32_t>(size);
  const uint8_t b[4] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8),
                        static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 24)};
  Dest.WriteBuffer(b, 4);
  if (size > 0) Dest.WriteBuffer(FData.data(), size);
  FPosition = static_cast<int64_t>(FData.size());
}

// The fields are collected in a separate stream first because the length prefix has to be known
// before the first field goes out. Two integers make a block of 4 + 8 = 12 bytes.
void TPvExtStream::WriteBrush(const TPvBrush& Brush) {
  TPvExtStream block;
  block.WriteInteger(static_cast<int32_t>(Brush.Color));
  block.WriteInteger(Brush.Style);
  block.WriteBlock(*this);
}

void TPvExtStream::WriteFont(const TPvFont& Font) {
  TPvExtStream block;
  block.WriteExtended(Font.Angle);
  block.WriteInteger(static_cast<int32_t>(Font.Color));
  block.WriteString(Font.Name);
  block.WriteInteger(Font.Size);
  block.WriteString(StyleToLetters(Font.Style));
  block.WriteBlock(*this);
}

// Must keep the field order of ReadPen: colour, style, width, mode.
void TPvExtStream::WritePen(const TPvPen& Pen) {
  TPvExtStream block;
  block.WriteInteger(static_cast<int32_t>(Pen.Color));
  block.WriteInteger(Pen.Style);
  block.WriteInteger(Pen.Width);
  block.WriteInteger(Pen.Mode);
  block.WriteBlock(*this);
}
