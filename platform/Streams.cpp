/*
 * Builds sizes and all-or-nothing transfers on the virtual Read, Write and Seek, and implements
 * those three over a vector of bytes. Reads and writes in memory share one position, so a caller
 * must seek back before reading what it has just written. The string stream fills the vector at
 * construction and copies it out whole, whatever the position.
 */
#include "Streams.h"

#include <algorithm>
#include <cstring>

int64_t TStream::Size() {
  const int64_t pos = Seek(0, soCurrent);
  const int64_t size = Seek(0, soEnd);
  Seek(pos, soBeginning);
  return size;
}

void TStream::ReadBuffer(void* Buffer, int64_t Count) {
  if (Count != 0 && Read(Buffer, Count) != Count) throw EStreamError(PlatformMessages::StreamReadError);
}

void TStream::WriteBuffer(const void* Buffer, int64_t Count) {
  if (Count != 0 && Write(Buffer, Count) != Count) throw EStreamError(PlatformMessages::StreamWriteError);
}

int64_t TMemoryStream::Read(void* Buffer, int64_t Count) {
  const int64_t size = static_cast<int64_t>(FData.size());
  if (Count <= 0 || FPosition >= size) return 0;
  const int64_t n = std::min(Count, size - FPosition);
  std::memcpy(Buffer, FData.data() + FPosition, static_cast<size_t>(n));
  FPosition += n;
  return n;
}

int64_t TMemoryStream::Write(const void* Buffer, int64_t Count) {
  if (Count <= 0) return 0;
  // Seek sets no upper limit, so the position may lie past the end; resize fills the gap with
  // zeros. With 4 bytes held and position 10, writing 2 gives 12 bytes.
  const size_t end = static_cast<size_t>(FPosition + Count);
  if (end > FData.size()) FData.resize(end);
  std::memcpy(FData.data() + FPosition, Buffer, static_cast<size_t>(Count));
  FPosition += Count;
  return Count;
}

int64_t TMemoryStream::Seek(int64_t Offset, TSeekOrigin Origin) {
  int64_t base = Origin == soBeginning ? 0
                 : Origin == soCurrent ? FPosition
                                       : static_cast<int64_t>(FData.size());
  FPosition = std::max<int64_t>(0, base + Offset);
  return FPosition;
}

void TMemoryStream::Clear() {
  FData.clear();
  FPosition = 0;
}

TStringStream::TStringStream(const std::string& Data) {
  FData.assign(Data.begin(), Data.end());
}

std::string TStringStream::DataString() const {
  return std::string(FData.begin(), FData.end());
}
