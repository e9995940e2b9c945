#include "platform/sjis_unicode.h"

#include <memory>
#include <string>

#include "platform/charset.h"

namespace orvi::platform {
namespace {

// Lead bytes of CP932's double-byte characters.
bool IsLeadByte(unsigned b) {
  return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

std::unique_ptr<std::array<char16_t, 65536>> BuildTable() {
  auto table = std::make_unique<std::array<char16_t, 65536>>();
  table->fill(0);
  for (unsigned code = 0; code < 65536; ++code) {
    std::string bytes;
    if (code < 0x100) {
      // A lead byte alone is no character.
      if (IsLeadByte(code)) continue;
      bytes.push_back(static_cast<char>(code));
    } else {
      if (!IsLeadByte(code >> 8)) continue;
      bytes.push_back(static_cast<char>(code >> 8));
      bytes.push_back(static_cast<char>(code & 0xFF));
    }
    // The converter replaces what it cannot convert and goes on, so an undefined pair comes
    // back as two characters (or as U+FFFD, which CP932 itself never yields).
    const std::u16string u = Cp932ToUtf16(bytes);
    if (u.size() != 1 || u[0] == u'\uFFFD') continue;
    (*table)[code] = u[0];
  }
  return table;
}

}  // namespace

const std::array<char16_t, 65536>& SjisUnicodeTable() {
  static const std::unique_ptr<std::array<char16_t, 65536>> table = BuildTable();
  return *table;
}

}  // namespace orvi::platform
