// Reads an install record from arbitrary bytes, then writes and reads it back.

#include <cstdint>

#include "core/errors.h"
#include "core/install.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  orvi::TMemoryStream in;
  in.Write(data, static_cast<std::int64_t>(size));
  in.SetPosition(0);
  orvi::TOrviInstallSet record;
  try {
    record.LoadFromStream(in);
  } catch (const orvi::EOrviError&) {
    return 0;
  }
  orvi::TMemoryStream out;
  record.SaveToStream(out);
  out.SetPosition(0);
  orvi::TOrviInstallSet back;
  back.LoadFromStream(out);  // our own output always reads
  if (back.CreatedFiles != record.CreatedFiles || back.DiscValues != record.DiscValues)
    __builtin_trap();
  return 0;
}
