#include "platform/charset.h"

#include <iconv.h>

#include <cerrno>
#include <stdexcept>
#include <vector>

namespace orvi::platform {
namespace {

// One iconv descriptor per direction and thread: opening one costs far more than a short
// conversion, and a descriptor must not be shared between threads.
class TConverter {
 public:
  TConverter(const char* to, const char* from) : m_cd(iconv_open(to, from)) {
    if (m_cd == reinterpret_cast<iconv_t>(-1)) {
      throw std::runtime_error(std::string("iconv lacks the conversion ") + from + " -> " + to);
    }
  }
  ~TConverter() { iconv_close(m_cd); }
  TConverter(const TConverter&) = delete;
  TConverter& operator=(const TConverter&) = delete;

  // Converts `in`; each sequence that cannot be converted is skipped by `skip(first byte)` bytes
  // and `replacement` (already in the target encoding) is written in its place.
  template <class Skip>
  std::string Convert(std::string_view in, std::string_view replacement, Skip skip) {
    iconv(m_cd, nullptr, nullptr, nullptr, nullptr);  // reset the shift state
    std::vector<char> src(in.begin(), in.end());
    char* inPtr = src.data();
    std::size_t inLeft = src.size();
    std::string out;
    out.reserve(in.size() * 2);
    char buffer[1024];
    while (inLeft > 0) {
      char* outPtr = buffer;
      std::size_t outLeft = sizeof buffer;
      const std::size_t r = iconv(m_cd, &inPtr, &inLeft, &outPtr, &outLeft);
      out.append(buffer, static_cast<std::size_t>(outPtr - buffer));
      if (r != static_cast<std::size_t>(-1) || errno == E2BIG) continue;
      // EILSEQ or EINVAL (a sequence cut off at the end): replace it and go on.
      out.append(replacement);
      const std::size_t want = skip(static_cast<unsigned char>(*inPtr));
      const std::size_t n = want < inLeft ? want : inLeft;
      inPtr += n;
      inLeft -= n;
    }
    return out;
  }

 private:
  iconv_t m_cd;
};

// A bad CP932 sequence is skipped one byte at a time: the next byte may start a good one.
std::size_t SkipOneByte(unsigned char) {
  return 1;
}

// An unconvertible UTF-8 character is skipped whole, its length read off its first byte.
std::size_t SkipUtf8Character(unsigned char b) {
  if (b >= 0xF0 && b <= 0xF7) return 4;
  if (b >= 0xE0) return b <= 0xEF ? 3 : 1;
  if (b >= 0xC0) return 2;
  return 1;
}

}  // namespace

std::string Cp932ToUtf8(std::string_view cp932) {
  thread_local TConverter converter("UTF-8", "CP932");
  return converter.Convert(cp932, "\xEF\xBF\xBD", SkipOneByte);
}

std::string Utf8ToCp932(std::string_view utf8) {
  thread_local TConverter converter("CP932", "UTF-8");
  return converter.Convert(utf8, "?", SkipUtf8Character);
}

// A conversion is exact when it comes back to the same bytes: every replacement character stands
// for something else, and one that was there already comes back as itself.
std::optional<std::string> Cp932ToUtf8Exact(std::string_view cp932) {
  std::string utf8 = Cp932ToUtf8(cp932);
  if (Utf8ToCp932(utf8) != cp932) return std::nullopt;
  return utf8;
}

std::optional<std::string> Utf8ToCp932Exact(std::string_view utf8) {
  std::string cp932 = Utf8ToCp932(utf8);
  if (Cp932ToUtf8(cp932) != utf8) return std::nullopt;
  return cp932;
}

std::u16string Cp932ToUtf16(std::string_view cp932) {
  thread_local TConverter converter("UTF-16LE", "CP932");
  const std::string raw = converter.Convert(cp932, std::string("\xFD\xFF", 2), SkipOneByte);
  std::u16string out;
  out.reserve(raw.size() / 2);
  for (std::size_t i = 0; i + 1 < raw.size(); i += 2) {
    out.push_back(static_cast<char16_t>(static_cast<unsigned char>(raw[i]) |
                                        static_cast<unsigned char>(raw[i + 1]) << 8));
  }
  return out;
}

}  // namespace orvi::platform
