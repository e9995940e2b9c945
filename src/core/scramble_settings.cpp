/*
 * Turns the small key-and-value settings text into the process-wide scramble settings and back.
 * UseGameScrambleSettings drives the path: it resets the shared settings, has the file located,
 * size-checked and read, and stores what the parser returns. One key table supplies the names and
 * ranges to both the parser and the formatter. Problems surface as EOrviError, with the line
 * number added by the parser where there is one and the file name added by the reader.
 */
#include "core/scramble_settings.h"

#include <cstdio>

#include "core/errors.h"
#include "core/streams.h"
#include "platform/files.h"
#include "platform/gamepath.h"

namespace orvi {
namespace {

// Min and Max are inclusive and 64-bit, since the ranges run from below zero up to the unsigned
// 32-bit maximum.
struct TKey {
  const char* Name;
  std::int64_t Min, Max;
};
// In the order FormatScrambleSettings writes them.
constexpr TKey kKeys[] = {{"RandomMultiplier", 0, 0xFFFFFFFFLL},
                          {"ArchiveIncrement", -0x80000000LL, 0xFFFFFFFFLL},
                          {"HeaderSeedMask", 0, 0xFFFF}};

bool SameKey(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    // Folds ASCII letters only, so the result does not depend on the locale.
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// A decimal number with an optional "-", or a hexadecimal one after "0x"; nothing when the text
// is no number or its magnitude passes 2^33 (beyond every range here).
std::optional<std::int64_t> Number(std::string_view s) {
  bool negative = false;
  if (!s.empty() && s[0] == '-') {
    negative = true;
    s.remove_prefix(1);
  }
  int base = 10;
  // A bare "0x" has size 2 and stays decimal, where the "x" is then refused as a digit.
  if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    if (negative) return std::nullopt;
    base = 16;
    s.remove_prefix(2);
  }
  if (s.empty()) return std::nullopt;
  std::int64_t v = 0;
  for (char c : s) {
    int digit;
    if (c >= '0' && c <= '9') {
      digit = c - '0';
    } else if (base == 16 && c >= 'a' && c <= 'f') {
      digit = c - 'a' + 10;
    } else if (base == 16 && c >= 'A' && c <= 'F') {
      digit = c - 'A' + 10;
    } else {
      return std::nullopt;
    }
    v = v * base + digit;
    // Checked after each digit, so v is at most 2^33 before the next step; times 16 plus 15 stays
    // below 2^38, and no length of input can overflow.
    if (v > (std::int64_t{1} << 33)) return std::nullopt;
  }
  return negative ? -v : v;
}

// A key as written, for a message: in quotes after a space when it is short printable ASCII,
// else nothing (the file's bytes are not put in a message as they are).
std::string Quoted(std::string_view key) {
  if (key.size() > 40) return std::string();
  for (char c : key) {
    // Bytes from 0x80 up fail either way: negative where char is signed, above 0x7E where it is
    // not.
    if (c < 0x20 || c > 0x7E) return std::string();
  }
  return " \"" + std::string(key) + "\"";
}

[[noreturn]] void Malformed(int line, const std::string& what) {
  throw EOrviError("line " + std::to_string(line) + ": " + what);
}

}  // namespace

TScrambleSettings& ScrambleSettings() {
  // Built with the defaults on the first call; every caller gets the same object, so an assignment
  // through the reference changes it for all.
  static TScrambleSettings settings;
  return settings;
}

TScrambleSettings ParseScrambleSettings(std::string_view text) {
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  std::int64_t values[3] = {};
  bool given[3] = {};
  int line = 0;
  while (!text.empty()) {
    ++line;
    const std::size_t end = text.find('\n');
    std::string_view row = text.substr(0, end);
    // A last line without a newline takes the rest of the text, which ends the loop.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    // The CR has to go before Trim, which strips only spaces and tabs and would stop at it.
    if (!row.empty() && row.back() == '\r') row.remove_suffix(1);
    row = Trim(row);
    if (row.empty() || row[0] == ';' || row[0] == '#') continue;
    const std::size_t eq = row.find('=');
    if (eq == std::string_view::npos) Malformed(line, "not of the form Key = value");
    const std::string_view key = Trim(row.substr(0, eq));
    // The split is at the first "=", so a second one lands in the value and Number refuses it.
    const std::string_view value = Trim(row.substr(eq + 1));
    std::size_t k = 0;
    while (k < std::size(kKeys) && !SameKey(key, kKeys[k].Name)) ++k;
    if (k == std::size(kKeys)) Malformed(line, "unknown setting" + Quoted(key));
    if (given[k]) Malformed(line, std::string(kKeys[k].Name) + " is given twice");
    const std::optional<std::int64_t> v = Number(value);
    if (!v || *v < kKeys[k].Min || *v > kKeys[k].Max) {
      Malformed(line, std::string(kKeys[k].Name) + " must be a number from " +
                          std::to_string(kKeys[k].Min) + " to " + std::to_string(kKeys[k].Max) +
                          " (decimal, or hexadecimal after 0x)");
    }
    // The index k is the key's place in kKeys, and the assignments after the loop rely on that
    // order: 0, 1 and 2 are multiplier, increment and mask.
    values[k] = *v;
    given[k] = true;
  }
  for (std::size_t k = 0; k < std::size(kKeys); ++k) {
    if (!given[k]) throw EOrviError(std::string(kKeys[k].Name) + " is missing");
  }
  TScrambleSettings settings;
  settings.RandomMultiplier = static_cast<std::uint32_t>(values[0]);
  // Keeps the low 32 bits, so -1 and 4294967295 both give -1.
  settings.ArchiveIncrement =
      static_cast<std::int32_t>(static_cast<std::uint32_t>(values[1] & 0xFFFFFFFF));
  settings.HeaderSeedMask = static_cast<std::uint16_t>(values[2]);
  return settings;
}

std::string FormatScrambleSettings(const TScrambleSettings& settings) {
  // The longest output is 85 characters (lines of 30, 31 and 24), so the buffer has room to spare;
  // longer or additional keys need this counted again.
  char text[160];
  std::snprintf(text, sizeof text, "%s = %u\n%s = %d\n%s = 0x%04X\n", kKeys[0].Name,
                static_cast<unsigned>(settings.RandomMultiplier), kKeys[1].Name,
                static_cast<int>(settings.ArchiveIncrement), kKeys[2].Name,
                static_cast<unsigned>(settings.HeaderSeedMask));
  return text;
}

std::optional<TScrambleSettings> ReadScrambleSettingsFile(const std::string& gameFolder) {
  if (gameFolder.empty()) return std::nullopt;
  platform::TGameFolder folder(gameFolder);
  const std::optional<std::string> path = folder.FindFile(kScrambleSettingsFile);
  if (!path) return std::nullopt;
  const std::string name = platform::HostPathText(*path);
  try {
    TFileStream file(*path, fmOpenRead | fmShareDenyWrite);
    const std::int64_t size = file.GetSize();
    // Tested before the string is allocated, so an oversized file costs no memory.
    if (size > kScrambleSettingsFileLimit) {
      throw EOrviError("larger than " + std::to_string(kScrambleSettingsFileLimit) + " bytes");
    }
    std::string text(static_cast<std::size_t>(size), '\0');
    file.ReadBuffer(text.data(), size);
    return ParseScrambleSettings(text);
  } catch (const EOrviError& e) {
    throw EOrviError(name + ":" + e.what());
  }
}

void UseGameScrambleSettings(const std::string& gameFolder) {
  // Resetting first keeps a previously used game's values from carrying over when this folder has
  // no settings file.
  ScrambleSettings() = TScrambleSettings();
  if (const auto settings = ReadScrambleSettingsFile(gameFolder)) ScrambleSettings() = *settings;
}

}  // namespace orvi
