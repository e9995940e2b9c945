#pragma once

// Code page 932 as the C library's iconv knows it: an oracle that nobody here wrote.

#include <optional>
#include <string>
#include <string_view>

namespace orvi::test {

// UTF-8 text to CP932 bytes; nothing when a character has no CP932 form.
std::optional<std::string> Utf8ToCp932(std::string_view utf8);

// CP932 bytes to UTF-32 code points; nothing when the bytes are not valid CP932 (an undefined
// double-byte code, a lone lead byte, a byte that CP932 leaves unassigned).
std::optional<std::u32string> Cp932ToUtf32(std::string_view cp932);

}  // namespace orvi::test
