#pragma once

// Shift-JIS (CP932) character codes to Unicode, for the font layers: a code as the text
// subsystem holds it (a double-byte character has its lead byte in the high byte) to the code
// point a font's character map is asked for.

#include <array>
#include <cstdint>

namespace orvi::platform {

// The whole table, made on the first call through the system's CP932 converter and never
// changed after. An entry is 0 when the code is no CP932 character (an undefined double-byte
// code, a lone lead byte, an unassigned single byte); code 0 itself is U+0000.
const std::array<char16_t, 65536>& SjisUnicodeTable();

// One entry of that table.
inline char16_t SjisToUnicode(std::uint16_t code) {
  return SjisUnicodeTable()[code];
}

}  // namespace orvi::platform
