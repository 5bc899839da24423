// Byte streams: an abstract stream, one in memory and one over a string.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "SysBase.h"

class EStreamError : public Exception {
 public:
  using Exception::Exception;
};

enum TSeekOrigin { soBeginning, soCurrent, soEnd };

class TStream : public TObject {
 public:
  // Reads up to Count bytes; returns how many were read.
  virtual int64_t Read(void* Buffer, int64_t Count) = 0;
  // Writes Count bytes; returns how many were written.
  virtual int64_t Write(const void* Buffer, int64_t Count) = 0;
  virtual int64_t Seek(int64_t Offset, TSeekOrigin Origin) = 0;
  int64_t Position() { return Seek(0, soCurrent); }
  void SetPosition(int64_t Value) { Seek(Value, soBeginning); }
  int64_t Size();
  // Fails with EStreamError when fewer bytes are there.
  void ReadBuffer(void* Buffer, int64_t Count);
  void WriteBuffer(const void* Buffer, int64_t Count);
};

// Bytes in memory; writing past the end grows it.
class TMemoryStream : public TStream {
 public:
  int64_t Read(void* Buffer, int64_t Count) override;
  int64_t Write(const void* Buffer, int64_t Count) override;
  int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;
  const uint8_t* Memory() const { return FData.data(); }
  void Clear();

 protected:
  std::vector<uint8_t> FData;
  int64_t FPosition = 0;
};

class TStringStream : public TMemoryStream {
 public:
  explicit TStringStream(const std::string& Data = {});
  std::string DataString() const;
};
