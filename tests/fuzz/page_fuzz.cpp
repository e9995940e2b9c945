// Loads a page file from arbitrary bytes.

#include <cstdint>

#include "core/errors.h"
#include "script/pages/page.h"

// Parses an in-memory copy of the input, rewound to its start, as a page; an EOrviError counts as
// a normal refusal.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  orvi::TMemoryStream in;
  in.Write(data, static_cast<std::int64_t>(size));
  in.SetPosition(0);
  orvi::TPage page;
  try {
    page.LoadFromStream(in);
  } catch (const orvi::EOrviError&) {
  }
  return 0;
}
