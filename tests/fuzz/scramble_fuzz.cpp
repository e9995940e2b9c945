// Unscrambles arbitrary bytes whole and reads them in place through a scrambled range stream; the
// two must agree wherever both accept the data, and neither may read outside it.

#include <cstdint>
#include <cstring>
#include <vector>

#include "core/errors.h"
#include "core/rangestreams.h"
#include "platform/resources.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Keep block counts small enough that one input stays fast.
  if (size >= 8) {
    std::int32_t blockSize;
    std::memcpy(&blockSize, data, 4);
    if (blockSize > 0 && static_cast<std::int64_t>(size) / blockSize > 100000) return 0;
  }
  orvi::TMemoryStream whole;
  whole.Write(data, static_cast<std::int64_t>(size));
  bool wholeOk = true;
  try {
    orvi::UnscrambleStream(whole);
  } catch (const orvi::EOrviError&) {
    wholeOk = false;
  }

  orvi::platform::TEmbeddedResources module;
  module.Add("BINTYPE", "DUMMY", {data, size});
  try {
    orvi::TResourceScrambleRangeStream s(module, "DUMMY", 0, 0, "BINTYPE");
    if (!wholeOk) __builtin_trap();
    std::vector<std::uint8_t> plain(size);
    const std::int64_t n = s.Read(plain.data(), static_cast<std::int64_t>(size));
    if (n != whole.GetSize() ||
        std::memcmp(plain.data(), whole.Memory(), static_cast<std::size_t>(n)) != 0) {
      __builtin_trap();
    }
  } catch (const orvi::EOrviError&) {
    if (wholeOk) __builtin_trap();
  }
  return 0;
}
