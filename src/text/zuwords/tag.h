#pragma once

// One token of message markup, parsed: a tag name with its attributes, or a run of text.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orvi {

// The kinds of a token: text, a tag outside the vocabulary, then one per tag name.
inline constexpr std::uint8_t MK_TEXT = 0;
inline constexpr std::uint8_t MK_OTHER = 1;
inline constexpr std::uint8_t MK_A = 2;
inline constexpr std::uint8_t MK_END_A = 3;
inline constexpr std::uint8_t MK_B = 4;
inline constexpr std::uint8_t MK_END_B = 5;
inline constexpr std::uint8_t MK_FONT = 6;
inline constexpr std::uint8_t MK_END_FONT = 7;
inline constexpr std::uint8_t MK_I = 8;
inline constexpr std::uint8_t MK_END_I = 9;
inline constexpr std::uint8_t MK_S = 10;
inline constexpr std::uint8_t MK_END_S = 11;
inline constexpr std::uint8_t MK_U = 12;
inline constexpr std::uint8_t MK_END_U = 13;
inline constexpr std::uint8_t MK_NOBR = 14;
inline constexpr std::uint8_t MK_END_NOBR = 15;
inline constexpr std::uint8_t MK_RUBY = 16;
inline constexpr std::uint8_t MK_END_RUBY = 17;
inline constexpr std::uint8_t MK_DIV = 18;
inline constexpr std::uint8_t MK_END_DIV = 19;
inline constexpr std::uint8_t MK_INDENT = 20;
inline constexpr std::uint8_t MK_UNDENT = 21;
inline constexpr std::uint8_t MK_BR = 22;
inline constexpr std::uint8_t MK_CLEAR = 23;
inline constexpr std::uint8_t MK_EVENT = 24;
inline constexpr std::uint8_t MK_WAIT = 25;
inline constexpr std::uint8_t MK_END_WAIT = 26;
inline constexpr std::uint8_t MK_VAR = 27;
inline constexpr std::uint8_t MK_IMG = 28;
inline constexpr std::uint8_t MK_HISTCHAR = 29;

// The tag names of kinds 2..29, in kind order.
inline constexpr int kMarkupTagCount = 28;
extern const char* const MarkupTagTable[kMarkupTagCount];

// Takes the next item off an attribute body: "NAME" CR "VALUE" for NAME=VALUE (the value may be
// quoted with " or '), the bare name for an attribute without "=", "" when only control bytes
// and spaces are left. Every call takes at least one byte off the body or leaves it empty, so a
// loop until the body is empty ends; a lone "=" gives an empty name and value.
std::string SplitAttribute(std::string& body);

class TTag {
 public:
  // Line 0: "<" + name + ">" for a tag, the token itself for text; then one line per attribute,
  // "NAME" CR "VALUE", or the bare name.
  std::vector<std::string> Lines;

  void Parse(std::string_view token);
  // MK_TEXT, MK_OTHER or the kind of a name of MarkupTagTable, its letters in any case.
  std::uint8_t GetKind() const;
  const std::string& GetText() const { return Lines.front(); }

  std::int32_t AttrCount() const { return static_cast<std::int32_t>(Lines.size()) - 1; }
  // Attribute i (0-based) as name and value; a bare name has an empty value.
  std::pair<std::string, std::string> GetAttr(std::int32_t i) const;
  // The first attribute whose name equals `name` in any letter case, or -1.
  std::int32_t IndexOfAttr(std::string_view name) const;
  // That attribute's value (empty for a bare name), or `fallback` without one.
  std::string GetValue(std::string_view name, std::string_view fallback) const;
  // "#RRGGBB" as a colour value (blue in bits 16..23, red in 0..7); `fallback` for a missing
  // attribute, one not starting with "#", or digits that are not hexadecimal.
  std::int32_t GetColor(std::string_view name, std::int32_t fallback) const;
  // The value of ALIGN as the first align value (0..5) whose bit is in `allowed` and whose name
  // it equals in any letter case; else `fallback`.
  std::uint8_t GetAlign(std::uint8_t allowed, std::uint8_t fallback) const;
};

}  // namespace orvi
