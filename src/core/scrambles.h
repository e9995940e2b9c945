#pragma once

// The block scrambler: a member's bytes cut into blocks stored in an order drawn from a seeded
// generator. What this hides it hides only from a casual look (see scramble_settings.h).
//
// A scrambled stream with a header starts with the ScrambleHeader, 8 bytes little-endian: the
// block size (int32) and the stored seed (int32, the seed xor the settings' HeaderSeedMask). Body
// block i holds plain block Items[i] of the forward permutation; every block is block-size bytes
// long but the last plain block, which may be shorter and always stays last.

#include <cstdint>
#include <vector>

#include "core/streams.h"

namespace orvi {

constexpr std::int32_t kScrambleHeaderSize = 8;
// The most blocks a scrambled member may have; more can only come from damaged data.
constexpr std::int64_t kMaxScrambleBlocks = std::int64_t{1} << 24;

// The keyed permutation of block indexes.
class TScrambleInts {
 public:
  explicit TScrambleInts(std::int32_t seed) : Seed(seed) {}

  // Items[i] := the value taken in draw i from lo..hi: with c values left, the one at
  // Range(0, c - 2) (0 when c = 1), so the last value is taken last.
  void MakeForward(std::int32_t lo, std::int32_t hi);
  // The same draws, with Items[value - lo] := i: the inverse of the forward permutation.
  void MakeInverse(std::int32_t lo, std::int32_t hi);
  // Items[index], or -1 outside the items.
  std::int32_t GetItem(std::int64_t index) const;
  std::int32_t Count() const { return static_cast<std::int32_t>(Items.size()); }

  const std::int32_t Seed;
  std::vector<std::int32_t> Items;

 private:
  template <class Store>
  void Draw(std::int32_t lo, std::int32_t hi, Store store);
};

// The block size the archive writer scrambles `size` bytes with: size div 100, held to 256..4096.
std::int32_t ScrambleBlockSize(std::int64_t size);

// The number of blocks (at least one) of `size` bytes at `blockSize`: (size - 1) div blockSize + 1,
// dividing toward zero, so that an empty body is one block of no bytes.
std::int64_t ScrambleBlockCount(std::int64_t size, std::int32_t blockSize);

// The seed stored in a header for `seed`, and back (the same exclusive-or).
std::int32_t StoredScrambleSeed(std::int32_t seed);

// Scrambles the whole stream in place, with a ScrambleHeader in front when `withHeader`; the
// position is left at the end. Raises "damaged data" for a block size <= 0 or too many blocks.
void ScrambleStream(TMemoryStream& stream, std::int32_t blockSize, std::int32_t seed,
                    bool withHeader);

// Restores the plain data in place from a stream that starts with a ScrambleHeader; the position
// is left at the end. Raises "damaged data" for a stream shorter than its header, a block size
// <= 0 or more blocks than kMaxScrambleBlocks.
void UnscrambleStream(TMemoryStream& stream);

}  // namespace orvi
