/*
 * Parses the whole text once, in the constructor, into an ordered list of sections and their
 * entries; the read methods only search that list. Duplicates are settled while parsing, by
 * reopening the earlier section or discarding the repeated key, so a lookup may stop at its first
 * match. The integer, flag and presence queries go through ReadString and so share its name
 * matching.
 */
#include "core/inifiles.h"

#include "core/jstrm.h"
#include "core/sysutils.h"

namespace orvi {
namespace {

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

}  // namespace

TIniText::TIniText(std::string_view text) {
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  // Points into m_sections, whose growth may move the elements, so it is taken anew from back()
  // after a push_back. Null until a section opens.
  TSection* current = nullptr;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    line = Trim(line);
    if (line.empty() || line.front() == ';') continue;
    if (line.front() == '[') {
      const std::size_t close = line.find(']');
      // A "[" line without "]" leaves the earlier section open, so keys after it still go there.
      if (close == std::string_view::npos) continue;
      const std::string_view name = Trim(line.substr(1, close - 1));
      current = nullptr;
      for (TSection& s : m_sections) {
        if (AnsiSameText(s.Name, name)) current = &s;  // the first one gets later keys too
        if (current != nullptr) break;
      }
      if (current == nullptr) {
        m_sections.push_back({std::string(name), {}});
        current = &m_sections.back();
      }
      continue;
    }
    const std::size_t equals = line.find('=');
    if (current == nullptr || equals == std::string_view::npos) continue;
    const std::string_view key = Trim(line.substr(0, equals));
    std::string_view value = Trim(line.substr(equals + 1));
    // The size test keeps a lone quote from pairing with itself. Spaces inside the quotes survive,
    // because trimming came first.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front()) {
      value = value.substr(1, value.size() - 2);
    }
    if (key.empty()) continue;
    bool known = false;
    for (const TEntry& e : current->Entries) known = known || AnsiSameText(e.Key, key);
    if (!known) current->Entries.push_back({std::string(key), std::string(value)});
  }
}

std::optional<std::string> TIniText::ReadString(std::string_view section,
                                                std::string_view key) const {
  for (const TSection& s : m_sections) {
    if (!AnsiSameText(s.Name, section)) continue;
    for (const TEntry& e : s.Entries) {
      if (AnsiSameText(e.Key, key)) return e.Value;
    }
    return std::nullopt;
  }
  return std::nullopt;
}

std::int32_t TIniText::ReadInteger(std::string_view section, std::string_view key,
                                   std::int32_t fallback) const {
  const std::optional<std::string> value = ReadString(section, key);
  return value ? StrToIntDef(*value, fallback) : fallback;
}

bool TIniText::ReadBool(std::string_view section, std::string_view key, bool fallback) const {
  // The fallback travels as 1 or 0; a text such as "yes" is no integer and gives it too.
  return ReadInteger(section, key, fallback ? 1 : 0) != 0;
}

bool TIniText::HasKey(std::string_view section, std::string_view key) const {
  return ReadString(section, key).has_value();
}

}  // namespace orvi
