#pragma once

// Byte classes and case mapping of Shift-JIS (code page 932) text.
//
// A character is one byte, or two when the first is a lead byte (0x81..0x9F, 0xE0..0xFC); the byte
// after a lead byte is its trail byte whatever its value, so a trail byte can look like an ASCII
// letter, a backslash or any other single-byte character. Every routine here steps over whole
// characters; none ever changes or matches a trail byte on its own.

#include <cstddef>
#include <string>
#include <string_view>

namespace orvi {

// True for the bytes that begin a double-byte character under code page 932.
constexpr bool IsLeadByte(unsigned char b) {
  return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

// The byte length (1 or 2) of the character that starts at byte offset `i` of `s` (0-based,
// i < s.size()). A lead byte at the very end of `s` has no trail byte and counts as one byte.
constexpr std::size_t CharByteLength(std::string_view s, std::size_t i) {
  return (IsLeadByte(static_cast<unsigned char>(s[i])) && i + 1 < s.size()) ? 2 : 1;
}

// The ASCII lower and upper case of one single-byte character; every other byte is kept.
constexpr unsigned char LowerAsciiByte(unsigned char b) {
  return (b >= 'A' && b <= 'Z') ? static_cast<unsigned char>(b + ('a' - 'A')) : b;
}
constexpr unsigned char UpperAsciiByte(unsigned char b) {
  return (b >= 'a' && b <= 'z') ? static_cast<unsigned char>(b - ('a' - 'A')) : b;
}

// Case mapping of the system's text: ASCII letters are mapped, every double-byte character is kept
// exactly as it is (ア, 0x83 0x41, never becomes ヂ, 0x83 0x61), and single-byte katakana have no
// case.
std::string AnsiLowerCase(std::string_view s);
std::string AnsiUpperCase(std::string_view s);

// Case-insensitive comparison of two texts under the mapping above: negative, zero or positive as
// `a` sorts before, equal to or after `b`, comparing the lowered bytes as unsigned values.
int AnsiCompareText(std::string_view a, std::string_view b);
bool AnsiSameText(std::string_view a, std::string_view b);

}  // namespace orvi
