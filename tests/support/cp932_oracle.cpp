/*
 * Converts text through iconv, giving tests a CP932 conversion that comes from the library. Both
 * public functions go through Convert, which reports unconvertible text as nullopt but throws when
 * iconv lacks the encoding pair.
 */
#include "support/cp932_oracle.h"

#include <iconv.h>

#include <cerrno>
#include <stdexcept>
#include <vector>

namespace orvi::test {
namespace {

// Converts all of `in`; nothing on any conversion error. `to` and `from` are iconv's names.
std::optional<std::string> Convert(const char* to, const char* from, std::string_view in) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    throw std::runtime_error(std::string("iconv cannot convert ") + from + " to " + to);
  }
  // iconv takes a non-const input pointer, hence the copy.
  std::vector<char> src(in.begin(), in.end());
  std::string out;
  char* inPtr = src.data();
  std::size_t inLeft = src.size();
  bool ok = true;
  while (inLeft > 0) {
    char buffer[256];
    char* outPtr = buffer;
    std::size_t outLeft = sizeof buffer;
    const std::size_t r = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
    out.append(buffer, static_cast<std::size_t>(outPtr - buffer));
    // E2BIG just means the 256-byte buffer filled up; inPtr and inLeft have advanced, so the next
    // round continues from there. A character cut off at the end of the input counts as an error.
    if (r == static_cast<std::size_t>(-1) && errno != E2BIG) {
      ok = false;
      break;
    }
  }
  iconv_close(cd);
  if (!ok) return std::nullopt;
  return out;
}

}  // namespace

std::optional<std::string> Utf8ToCp932(std::string_view utf8) {
  return Convert("CP932", "UTF-8", utf8);
}

std::optional<std::u32string> Cp932ToUtf32(std::string_view cp932) {
  const std::optional<std::string> raw = Convert("UTF-32LE", "CP932", cp932);
  if (!raw) return std::nullopt;
  std::u32string out;
  for (std::size_t i = 0; i + 4 <= raw->size(); i += 4) {
    const auto b = [&](std::size_t k) {
      return static_cast<char32_t>(static_cast<unsigned char>((*raw)[i + k]));
    };
    // The bytes are joined low first: 42 30 00 00 becomes U+3042.
    out.push_back(b(0) | b(1) << 8 | b(2) << 16 | b(3) << 24);
  }
  return out;
}

}  // namespace orvi::test
