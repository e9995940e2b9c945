/*
 * Reorders a stream's blocks by a permutation drawn from a seed, and puts them back. Both
 * directions replay the same draws: scrambling writes the blocks in forward order, and restoring
 * rebuilds the inverse from the seed in the header. Each works from a full copy of the bytes,
 * because the stream itself is overwritten.
 */
#include "core/scrambles.h"

#include <algorithm>

#include "core/errors.h"
#include "core/pick_list.h"
#include "core/rands.h"
#include "core/records.h"
#include "core/scramble_settings.h"

namespace orvi {

// ---- TScrambleInts

template <class Store>
void TScrambleInts::Draw(std::int32_t lo, std::int32_t hi, Store store) {
  TGetRandom random;
  random.SetSeed(Seed);
  TPickList list(lo, hi);
  Items.assign(static_cast<std::size_t>(list.Count()), 0);
  for (std::int32_t i = 0; list.Count() > 0; ++i) {
    const std::int64_t c = list.Count();
    // With 4 values left, k comes from Range(0, 2), so the value at index 3 waits until it is
    // alone. Changing the number or order of these draws would make data that is already scrambled
    // unreadable.
    const std::int64_t k = c >= 2 ? random.Range(0, static_cast<std::int32_t>(c - 2)) : 0;
    store(i, static_cast<std::int32_t>(list.Take(k)));
  }
}

void TScrambleInts::MakeForward(std::int32_t lo, std::int32_t hi) {
  Draw(lo, hi,
       [this](std::int32_t i, std::int32_t value) { Items[static_cast<std::size_t>(i)] = value; });
}

void TScrambleInts::MakeInverse(std::int32_t lo, std::int32_t hi) {
  Draw(lo, hi, [this, lo](std::int32_t i, std::int32_t value) {
    // A forward order of 2, 0, 1, 3 gives 1, 2, 0, 3 here: value 2 came in draw 0, so plain block
    // 2 is found in body block 0.
    Items[static_cast<std::size_t>(value - lo)] = i;
  });
}

std::int32_t TScrambleInts::GetItem(std::int64_t index) const {
  if (index < 0 || index >= static_cast<std::int64_t>(Items.size())) return -1;
  return Items[static_cast<std::size_t>(index)];
}

// ---- helpers

std::int32_t ScrambleBlockSize(std::int64_t size) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(size / 100, 256, 4096));
}

std::int64_t ScrambleBlockCount(std::int64_t size, std::int32_t blockSize) {
  if (blockSize <= 0) throw EOrviError(kDamagedData);
  // 1000 bytes at 256 give 999 / 256 + 1 = 4 blocks, and so do 1024 bytes. The limit below also
  // keeps the callers' casts to 32 bits exact.
  const std::int64_t count = (size - 1) / blockSize + 1;
  if (count > kMaxScrambleBlocks) throw EOrviError(kDamagedData);
  return count;
}

std::int32_t StoredScrambleSeed(std::int32_t seed) {
  return seed ^ static_cast<std::int32_t>(ScrambleSettings().HeaderSeedMask);
}

namespace {

// Appends to `target` the blocks of `work` in the order `order` gives (block j of the output is
// block order[j] of `work`).
void AppendBlocks(TMemoryStream& target, TMemoryStream& work,
                  const std::vector<std::int32_t>& order, std::int32_t blockSize) {
  const std::int64_t size = work.GetSize();
  for (std::int32_t block : order) {
    // This offset is right only while every block before this one is full, which is why the short
    // block must stay last.
    const std::int64_t from = static_cast<std::int64_t>(blockSize) * block;
    const std::int64_t n = std::min<std::int64_t>(blockSize, size - from);
    if (n > 0) target.WriteBuffer(work.Memory() + from, n);
  }
}

}  // namespace

void ScrambleStream(TMemoryStream& stream, std::int32_t blockSize, std::int32_t seed,
                    bool withHeader) {
  const std::int64_t size = stream.GetSize();
  // Checked before the stream is changed, so a refused block size leaves the bytes as they were.
  const std::int64_t blocks = ScrambleBlockCount(size, blockSize);
  TMemoryStream work;
  stream.SetPosition(0);
  if (size > 0) CopyStream(work, stream, size);

  TScrambleInts permutation(seed);
  permutation.MakeForward(0, static_cast<std::int32_t>(blocks - 1));

  stream.SetSize(0);
  stream.SetSize(size + (withHeader ? kScrambleHeaderSize : 0));
  stream.SetPosition(0);
  if (withHeader) {
    WriteStreamInt(stream, 0);
    WriteStreamInt(stream, 0);
  }
  AppendBlocks(stream, work, permutation.Items, blockSize);
  if (withHeader) {
    stream.SetPosition(0);
    WriteStreamInt(stream, blockSize);
    WriteStreamInt(stream, StoredScrambleSeed(seed));
    stream.Seek(0, soFromEnd);
  }
}

void UnscrambleStream(TMemoryStream& stream) {
  if (stream.GetSize() < kScrambleHeaderSize) throw EOrviError(kDamagedData);
  stream.SetPosition(0);
  const std::int32_t blockSize = ReadStreamInt(stream);
  const std::int32_t seed = StoredScrambleSeed(ReadStreamInt(stream));
  const std::int64_t bodySize = stream.GetSize() - kScrambleHeaderSize;
  const std::int64_t blocks = ScrambleBlockCount(bodySize, blockSize);

  TMemoryStream work;
  // The two header reads have left the position at byte 8, where the body starts.
  if (bodySize > 0) CopyStream(work, stream, bodySize);
  TScrambleInts inverse(seed);
  inverse.MakeInverse(0, static_cast<std::int32_t>(blocks - 1));

  stream.SetSize(0);
  stream.SetSize(bodySize);
  stream.SetPosition(0);
  AppendBlocks(stream, work, inverse.Items, blockSize);
}

}  // namespace orvi
