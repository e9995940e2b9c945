#pragma once

// Byte classes and case mapping of Shift-JIS (code page 932) text.
//
// A character is one byte, or two when the first is a lead byte (0x81..0x9F, 0xE0..0xFC); the byte
// after a lead byte is its trail byte whatever its value, so a trail byte can look like an ASCII
// letter, a backslash or any other single-byte character. Every routine here steps over whole
// characters; none ever changes or matches a trail byte on its own.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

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

// The characters of `s`, each as one 16-bit code (a double-byte character's lead byte high), as
// the glyph renderer takes them; a lead byte at the end stands alone.
std::vector<std::uint16_t> CharCodes(std::string_view s);

// The ASCII lower and upper case of one single-byte character; every other byte is kept.
constexpr unsigned char LowerAsciiByte(unsigned char b) {
  return (b >= 'A' && b <= 'Z') ? static_cast<unsigned char>(b + ('a' - 'A')) : b;
}
constexpr unsigned char UpperAsciiByte(unsigned char b) {
  return (b >= 'a' && b <= 'z') ? static_cast<unsigned char>(b - ('a' - 'A')) : b;
}

// The case folds, and which comparison uses which. There are two; no comparison mixes them.
// - The ASCII fold (AnsiLowerCase, AnsiUpperCase, and so AnsiCompareText and AnsiSameText) maps
//   A..Z only. HashName and both modes of THashCollection use it (CM_LOCALE, and CM_JAPANESE,
//   which archive member names compare by), as do file, folder, disc-list and XML names.
// - The script fold (ScriptLowerCase) maps A..Z, full-width Ａ..Ｚ and the Greek and Cyrillic
//   capitals. Only the script's case-insensitive text search uses it.
// Neither ever folds a trail byte as a letter of its own: the trail bytes of ア (0x83 0x41) or セ
// (0x83 0x5A) look like ASCII capitals and stay as they are; the script fold maps a double-byte
// character only as a whole. Full-width Ａ and ａ are one name only under the script fold.

// Case mapping of the system's text: ASCII letters are mapped, every double-byte character is kept
// exactly as it is (ア, 0x83 0x41, never becomes ヂ, 0x83 0x61), and single-byte katakana have no
// case.
std::string AnsiLowerCase(std::string_view s);
std::string AnsiUpperCase(std::string_view s);

// The lower case that script functions compare text by: besides ASCII, the full-width Latin,
// Greek and Cyrillic capitals of the double-byte set become their small letters (as the system's
// text functions fold them); kana and every other double-byte character stay as they are.
std::string ScriptLowerCase(std::string_view s);
// The upper case of the same letters: the exact inverse of ScriptLowerCase on them.
std::string ScriptUpperCase(std::string_view s);
// Equality ignoring case under that folding: the one comparison by which script tables match
// table names, field names and filter keys, and a value array finds an element, ignoring case.
bool ScriptSameText(std::string_view a, std::string_view b);

// Case-insensitive comparison of two texts under the mapping above: negative, zero or positive as
// `a` sorts before, equal to or after `b`, comparing the lowered bytes as unsigned values.
int AnsiCompareText(std::string_view a, std::string_view b);
bool AnsiSameText(std::string_view a, std::string_view b);

// ---- Character routines. Positions are 1-based; a character index counts characters, a byte
// index counts bytes. A lead byte at the very end of a text is a character of its own.

// The byte index of the n-th character: 1 for n <= 1; past the end, the byte just behind the
// last character.
int JByteIndex(std::string_view s, int n);
// Whether byte i is a trail byte; raises "Illegal Index" when i < 1 or i > the length.
bool JIsTrailByte(std::string_view s, int i);
// The character index of the first occurrence of `sub` that starts at a character boundary, or 0
// (also for an empty `sub`).
int JPos(std::string_view sub, std::string_view s);
// The number of characters.
int JLength(std::string_view s);
// The characters index .. index + count - 1, as far as s reaches. The walk appends a character
// before it tests the count, so an index <= 1 always takes the first character, even for a
// count <= 0.
std::string JCopy(std::string_view s, int index, int count);
// Inserts `sub` before the index-th character (index <= 0 counts as 1; beyond the last character
// it appends).
void JInsert(std::string_view sub, std::string& s, int index);
// Deletes `count` characters from the index-th on (index <= 0 counts as 1; beyond the last
// character or count <= 0 nothing changes).
void JDelete(std::string& s, int index, int count);
// Cuts the first token off `s`: the bytes before the first byte that is not a trail byte and is
// one of `delimiters`; the token and that delimiter leave `s`. Without a delimiter the whole of
// `s` is the token.
void JSplitToken(std::string& s, std::string_view delimiters, std::string& token);
// Remove ASCII spaces and full-width spaces (0x81 0x40) from the start, the end, or both.
void JTrimLeft(std::string& s);
void JTrimRight(std::string& s);
std::string JTrim(std::string_view s);
// The code of the n-th character: lead * 256 + trail, or the byte; 0 beyond the end.
int JCharCode(std::string_view s, int n);
// Two bytes (code div 256, code mod 256) for a code >= 256, else the one byte.
std::string JCodeToStr(int code);

}  // namespace orvi
