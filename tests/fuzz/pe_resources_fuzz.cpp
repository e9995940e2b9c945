// Looks resources up in an arbitrary image: the reader must stay inside the bytes it was given.

#include <cstdint>

#include "platform/pe_resources.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using orvi::platform::TPeResourceKey;
  const std::span<const std::uint8_t> image(data, size);
  static const TPeResourceKey keys[][2] = {
      {TPeResourceKey::FromText("BINTYPE"), TPeResourceKey::FromText("DUMMY")},
      {TPeResourceKey::FromText("#10"), TPeResourceKey::FromText("#1")},
  };
  for (const auto& key : keys) {
    const auto r = orvi::platform::FindPeResource(image, key[0], key[1]);
    if (r.Status == orvi::platform::TPeStatus::Found &&
        (r.Data.data() < data || r.Data.data() + r.Data.size() > data + size)) {
      __builtin_trap();
    }
  }
  return 0;
}
