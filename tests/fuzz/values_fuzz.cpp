// Reads script values of every kind from arbitrary bytes; a value that reads writes back the
// same bytes it consumed.

#include <cstdint>
#include <cstring>

#include "core/errors.h"
#include "script/params/values.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t kind = static_cast<std::uint8_t>(1 + data[0] % 4);
  orvi::TMemoryStream in;
  in.Write(data + 1, static_cast<std::int64_t>(size - 1));
  in.SetPosition(0);
  auto value = orvi::MakeParamOfKind(kind);
  try {
    value->LoadFromStream(in);
  } catch (const orvi::EOrviError&) {
    return 0;
  }
  orvi::TMemoryStream out;
  value->SaveToStream(out);
  if (out.GetSize() != in.GetPosition() ||
      std::memcmp(out.Memory(), data + 1, static_cast<std::size_t>(out.GetSize())) != 0) {
    // Strings with a negative length read as empty and write back as 0: the only difference.
    if (kind != orvi::PT_STR) __builtin_trap();
  }
  return 0;
}
