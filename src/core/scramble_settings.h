#pragma once

// The values that the generators and the block scrambler keep to themselves: the multiplier of
// the linear congruential generator, the increment that the archive index starts its generators
// with, and the 16-bit constant that masks the seed in a scramble header.
//
// Scrambling is obfuscation, not protection: anyone with these values, or with this program,
// reads the data. Every reader and writer of archives takes them from here, so that what one
// writes the other reads; a different player would need the same values to share files.
//
// The defaults are our own values, not those of any other player: an archive or "save.dat" with
// a scrambled index (index version 100 and later), or with scrambled members, written by another
// player reads only with that player's values. A game gives them in an optional text file beside
// it, kScrambleSettingsFile:
//
//   ; comments start with ";" or "#"; blank lines are ignored
//   RandomMultiplier = 1664525
//   ArchiveIncrement = 1013904223
//   HeaderSeedMask = 0x5A3C
//
// All three keys (in any letter case, in any order, each once), nothing else. A value is decimal
// or hexadecimal after "0x": RandomMultiplier 0..4294967295, ArchiveIncrement -2147483648..
// 4294967295 (taken as its 32 bits), HeaderSeedMask 0..65535. Spaces and tabs around keys and
// values, a CR before each line's end and a UTF-8 byte order mark at the start are allowed.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace orvi {

struct TScrambleSettings {
  std::uint32_t RandomMultiplier = 1664525;    // TZuRandom's M
  std::int32_t ArchiveIncrement = 1013904223;  // the increment of the archive index's generators
  std::uint16_t HeaderSeedMask = 0x5A3C;       // stored seed = seed xor this

  bool operator==(const TScrambleSettings&) const = default;
};

// The settings in force, with the fixed defaults above. Change them only before any archive is
// opened or written.
TScrambleSettings& ScrambleSettings();

// The name of the settings file beside a game, found in any letter case.
constexpr const char* kScrambleSettingsFile = "scramble.ini";
// The largest settings file read; a larger one is refused as malformed.
constexpr std::int64_t kScrambleSettingsFileLimit = 65536;

// The settings a file's text gives. Raises "line N: ..." (or "... is missing") for text of any
// other form.
TScrambleSettings ParseScrambleSettings(std::string_view text);
// The text of a settings file holding `settings`, as ParseScrambleSettings reads it.
std::string FormatScrambleSettings(const TScrambleSettings& settings);

// The settings the file kScrambleSettingsFile in the host folder `gameFolder` gives, or nothing
// when there is no such file. Raises "<file>:<what is wrong>" for a file that cannot be read, is
// larger than kScrambleSettingsFileLimit, or is malformed.
std::optional<TScrambleSettings> ReadScrambleSettingsFile(const std::string& gameFolder);
// Puts the settings of the game in `gameFolder` in force: those of its file, else the defaults.
// Raises as ReadScrambleSettingsFile does, leaving the defaults in force.
void UseGameScrambleSettings(const std::string& gameFolder);

}  // namespace orvi
