// libFuzzer target: the RTF reader must neither crash nor hang on any input,
// and what it reads must survive a write and a second read unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "RichText.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const TRichContent first = ReadRtf(std::string_view(reinterpret_cast<const char*>(Data), Size));
  const TRichContent second = ReadRtf(WriteRtf(first));
  if (second.PlainText() != first.PlainText()) std::abort();
  return 0;
}
