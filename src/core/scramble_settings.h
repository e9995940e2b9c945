#pragma once

// The values that the generators and the block scrambler keep to themselves: the multiplier of
// the linear congruential generator, the increment that the archive index starts its generators
// with, and the 16-bit constant that masks the seed in a scramble header.
//
// Scrambling is obfuscation, not protection: anyone with these values, or with this program,
// reads the data. Every reader and writer of archives takes them from here, so that what one
// writes the other reads; a different player would need the same values to share files.

#include <cstdint>

namespace orvi {

struct TScrambleSettings {
  std::uint32_t RandomMultiplier = 1664525;    // TZuRandom's M
  std::int32_t ArchiveIncrement = 1013904223;  // the increment of the archive index's generators
  std::uint16_t HeaderSeedMask = 0x5A3C;       // stored seed = seed xor this
};

// The settings in force, with the fixed defaults above. Change them only before any archive is
// opened or written.
TScrambleSettings& ScrambleSettings();

}  // namespace orvi
