/*
 * Independent helpers for escaped text, font style bits and colour scaling.
 */
#include "core/textutil.h"

#include <algorithm>

#include "core/jstrm.h"

namespace orvi {

std::string UnescapeText(std::string_view text) {
  std::string out;
  // Enough for the whole result, since each escape gives at most its own two bytes.
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t n = CharByteLength(text, i);
    if (n == 1 && text[i] == '\\' && i + 1 < text.size()) {
      const char next = text[i + 1];
      if (next == '"' || next == '\\') {
        out += next;
        i += 2;
        continue;
      }
      if (next == 'n') {
        out += "\r\n";
        i += 2;
        continue;
      }
    }
    // Unknown escapes and a final backslash are copied unchanged.
    out.append(text.substr(i, n));
    i += n;
  }
  return out;
}

std::int32_t FontStylesToInt(TFontStyles styles) {
  return styles & 0x0F;
}

TFontStyles IntToFontStyles(std::int32_t value) {
  return static_cast<TFontStyles>(value & 0x0F);
}

std::uint32_t ScaleColor(std::uint32_t color, std::int32_t factor) {
  // The original let a factor above 256 carry one channel into the next; each channel saturates.
  std::uint32_t out = 0;
  for (int shift = 0; shift < 24; shift += 8) {
    const std::int64_t channel = (color >> shift) & 0xFF;
    // A factor of 256 leaves a channel as it is: 200 at 128 gives 100, at 512 it gives 400, held
    // to 255. Bits above the low 24 are dropped.
    const std::int64_t scaled = std::clamp<std::int64_t>((channel * factor) >> 8, 0, 255);
    out |= static_cast<std::uint32_t>(scaled) << shift;
  }
  return out;
}

}  // namespace orvi
