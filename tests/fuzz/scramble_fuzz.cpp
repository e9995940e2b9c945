// Unscrambles arbitrary bytes whole and reads them in place through a scrambled range stream; the
// two must agree wherever both accept the data, and neither may read outside it. Then both that
// stream and a plain window over the bytes are moved by seeks of every origin, the ends of int64
// among their offsets.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "core/errors.h"
#include "core/rangestreams.h"
#include "platform/resources.h"

namespace {

// Seeks from every origin by the ends of int64 and by offsets taken from the input: every seek
// lands inside 0..size, and what is read there is the plain data at that place.
void CheckSeeks(orvi::TStream& s, const std::uint8_t* plain, std::int64_t size,
                const std::uint8_t* data, std::size_t dataSize) {
  std::vector<std::int64_t> offsets = {std::numeric_limits<std::int64_t>::max(),
                                       std::numeric_limits<std::int64_t>::min(), -1, 1};
  for (std::size_t at = 8; at + 8 <= dataSize && offsets.size() < 8; at += 8) {
    std::int64_t v;
    std::memcpy(&v, data + at, 8);
    offsets.push_back(v);
  }
  for (const std::int64_t offset : offsets) {
    for (int origin = 0; origin < 4; ++origin) {
      const std::int64_t before = s.GetPosition();
      const std::int64_t p = s.Seek(offset, origin);
      if (p < 0 || p > size || (origin == 3 && p != before)) __builtin_trap();
      std::uint8_t b[16];
      const std::int64_t n = s.Read(b, sizeof b);
      if (n != std::min<std::int64_t>(sizeof b, size - p) ||
          std::memcmp(b, plain + p, static_cast<std::size_t>(n)) != 0) {
        __builtin_trap();
      }
    }
  }
}

}  // namespace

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
    CheckSeeks(s, whole.Memory(), whole.GetSize(), data, size);
  } catch (const orvi::EOrviError&) {
    if (wholeOk) __builtin_trap();
  }
  // The plain window over the same bytes, from the second byte on.
  if (size > 0) {
    orvi::TResourceRangeStream window(module, "DUMMY", static_cast<std::int64_t>(size) - 1, 1,
                                      "BINTYPE");
    CheckSeeks(window, data + 1, static_cast<std::int64_t>(size) - 1, data, size);
  }
  return 0;
}
