// Reads a game's scramble settings file from arbitrary bytes, then writes the values it gave and
// reads them back.

#include <cstdint>
#include <string_view>

#include "core/errors.h"
#include "core/scramble_settings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  orvi::TScrambleSettings settings;
  try {
    settings =
        orvi::ParseScrambleSettings(std::string_view(reinterpret_cast<const char*>(data), size));
  } catch (const orvi::EOrviError&) {
    return 0;
  }
  // Our own text of the values always reads, as the same values.
  if (orvi::ParseScrambleSettings(orvi::FormatScrambleSettings(settings)) != settings)
    __builtin_trap();
  return 0;
}
