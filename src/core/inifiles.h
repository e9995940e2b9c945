#pragma once

// INI text: the settings files of the player ("game.ini"). Read as a standard INI file is:
// "[section]" lines open a section, "key=value" lines give a value; section and key names compare
// without regard to letter case (trail bytes of double-byte characters untouched); spaces and
// tabs around names and values are dropped, and one pair of matching quotes around a value; lines
// starting with ";" and lines of neither form are ignored, and so are keys before the first
// section. When a section or a key occurs twice, the first one counts. A CR before a line's end
// and a UTF-8 byte order mark at the start are allowed. The text is system text (CP932) and is
// never rejected: any bytes read as some set of values.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvi {

class TIniText {
 public:
  TIniText() = default;
  explicit TIniText(std::string_view text);

  // The value of the key, or nothing when the section or the key is missing.
  std::optional<std::string> ReadString(std::string_view section, std::string_view key) const;
  // The value as an integer (StrToIntDef's forms: decimal, "$" or "0x" hexadecimal), `fallback`
  // when the key is missing or its text is not an integer.
  std::int32_t ReadInteger(std::string_view section, std::string_view key,
                           std::int32_t fallback) const;
  // An integer read as a flag: true when not zero; `fallback` as for ReadInteger.
  bool ReadBool(std::string_view section, std::string_view key, bool fallback) const;
  bool HasKey(std::string_view section, std::string_view key) const;

 private:
  struct TEntry {
    std::string Key, Value;
  };
  struct TSection {
    std::string Name;
    std::vector<TEntry> Entries;
  };
  std::vector<TSection> m_sections;
};

}  // namespace orvi
