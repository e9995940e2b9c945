#include "core/jstrm.h"

namespace orvi {
namespace {

template <unsigned char (*Map)(unsigned char)>
std::string MapCase(std::string_view s) {
  std::string out(s);
  for (std::size_t i = 0; i < out.size();) {
    const std::size_t n = CharByteLength(out, i);
    if (n == 1) out[i] = static_cast<char>(Map(static_cast<unsigned char>(out[i])));
    i += n;
  }
  return out;
}

}  // namespace

std::string AnsiLowerCase(std::string_view s) {
  return MapCase<LowerAsciiByte>(s);
}

std::string AnsiUpperCase(std::string_view s) {
  return MapCase<UpperAsciiByte>(s);
}

int AnsiCompareText(std::string_view a, std::string_view b) {
  // Both texts are walked in step; a character boundary differs between them only after a byte
  // that differs, and the first differing byte decides.
  const std::size_t n = a.size() < b.size() ? a.size() : b.size();
  bool trail =
      false;  // the byte at i is a trail byte (in both texts, as all bytes before are equal)
  for (std::size_t i = 0; i < n; ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]);
    unsigned char y = static_cast<unsigned char>(b[i]);
    if (!trail) {
      x = LowerAsciiByte(x);
      y = LowerAsciiByte(y);
    }
    if (x != y) return x < y ? -1 : 1;
    trail = !trail && IsLeadByte(x);
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

bool AnsiSameText(std::string_view a, std::string_view b) {
  return a.size() == b.size() && AnsiCompareText(a, b) == 0;
}

}  // namespace orvi
