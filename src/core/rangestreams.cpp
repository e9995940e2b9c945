/*
 * Presents a window of another stream as a read-only stream of its own, either directly or with
 * its blocks put back in order. Attach or Own must set the source, Start and Size before anything
 * is read. A plain TRangeStream keeps no position: it derives it from the source's.
 * TScrambleRangeStream keeps a logical Position instead and places the source anew for each piece
 * it reads. Public Seek and Read hold Lock, while the Source helpers and MapPosition rely on their
 * callers for it.
 */
#include "core/rangestreams.h"

#include <algorithm>
#include <limits>

#include "core/errors.h"
#include "core/records.h"

namespace orvi {

// ---- TRangeStream

TRangeStream::~TRangeStream() = default;

namespace {

// The window's size: 0 is the rest of the source from start (the original took the source's
// whole size, which claims bytes past the end for any window that does not start at 0); a
// negative size is an empty window; and the window never reaches past the largest position, so
// that Start + Size is always a position.
std::int64_t WindowSize(std::int64_t size, std::int64_t start, std::int64_t sourceSize) {
  // A start beyond the source's end gives an empty window. A positive size is not cut to the
  // source, so reads may still come up short: start 100 in 1000 bytes gives 900 for size 0, but
  // size 2000 stays 2000.
  if (size == 0) size = std::max<std::int64_t>(0, sourceSize - start);
  return std::clamp<std::int64_t>(size, 0, std::numeric_limits<std::int64_t>::max() - start);
}

}  // namespace

// Borrows the source: only a pointer is kept, so the caller must keep the stream alive while this
// one uses it. Any stream owned before is freed here, and the source is moved to the window's
// start so that reading begins there.
void TRangeStream::Attach(TStream& source, std::int64_t size, std::int64_t start) {
  AttachedSource = &source;
  OwnedSource.reset();
  Start = std::max<std::int64_t>(start, 0);
  source.SetPosition(Start);
  Size = WindowSize(size, Start, source.GetSize());
}

// Takes the source over and frees it with this stream or when another replaces it. It must not be
// null, as it is used at once. Clearing AttachedSource keeps at most one of the two sources set.
void TRangeStream::Own(std::unique_ptr<TZuBigStream> source, std::int64_t size,
                       std::int64_t start) {
  AttachedSource = nullptr;
  OwnedSource = std::move(source);
  Start = std::max<std::int64_t>(start, 0);
  OwnedSource->SetPosition(Start);
  Size = WindowSize(size, Start, OwnedSource->GetSize());
}

// With neither source set, the position is 0, seeks do nothing and reads give 0 bytes.
std::int64_t TRangeStream::SourcePosition() {
  if (OwnedSource) return OwnedSource->GetPosition();
  return AttachedSource != nullptr ? AttachedSource->GetPosition() : 0;
}

void TRangeStream::SourceSeek(std::int64_t position) {
  if (OwnedSource) {
    OwnedSource->SetPosition(position);
  } else if (AttachedSource != nullptr) {
    AttachedSource->SetPosition(position);
  }
}

std::int64_t TRangeStream::SourceRead(void* buffer, std::int64_t count) {
  if (OwnedSource) return OwnedSource->Read(buffer, count);
  return AttachedSource != nullptr ? AttachedSource->Read(buffer, count) : 0;
}

std::int64_t TRangeStream::Seek(std::int64_t offset, int origin) {
  std::lock_guard guard(Lock);
  // Worked out relative to the window, with sums that never overflow: a target beyond either
  // end of int64 lands at 0 or at the size, as every stream's seek does. (The source and Start
  // are never negative, so their difference cannot overflow.)
  const std::int64_t position = SourcePosition() - Start;
  std::int64_t target;
  switch (origin) {
    case soFromBeginning:
      target = offset;
      break;
    case soFromCurrent:
      target = ClampedSum(position, offset);
      break;
    case soFromEnd:
      target = ClampedSum(Size, offset);
      break;
    default:
      // An unknown origin keeps the position, though the clamp below still pulls it into the
      // window.
      target = position;
      break;
  }
  // With Start 100 and Size 50, an offset of -10 from the end makes the target 40, so the source
  // goes to 140 and the result is 40.
  SourceSeek(Start + std::clamp<std::int64_t>(target, 0, Size));
  return SourcePosition() - Start;
}

std::int64_t TRangeStream::Read(void* buffer, std::int64_t count) {
  std::lock_guard guard(Lock);
  // The count is cut to what is left of the window: with Start 100, Size 50 and the source at 140,
  // a request for 30 reads 10. At the end, or for a negative count, n is not positive and the
  // result is 0.
  const std::int64_t n = std::min(count, Start + Size - SourcePosition());
  return n > 0 ? SourceRead(buffer, n) : 0;
}

// The window is read-only: a write stores nothing and reports 0 bytes instead of raising.
std::int64_t TRangeStream::Write(const void*, std::int64_t) {
  return 0;
}

// ---- TFileRangeStream, TResourceRangeStream

TFileRangeStream::TFileRangeStream(const std::string& fileName, std::int64_t size,
                                   std::int64_t start) {
  Own(std::make_unique<TZuBigFileStream>(fileName, fmOpenRead | fmShareDenyWrite), size, start);
}

TResourceRangeStream::TResourceRangeStream(const platform::TResourceModule& module,
                                           const std::string& resName, std::int64_t size,
                                           std::int64_t start, const std::string& resType) {
  // The stream takes the resource type before the name, the reverse of this constructor's own
  // order.
  Own(std::make_unique<TZuBigResourceStream>(module, resType, resName), size, start);
}

// ---- TScrambleRangeStream

void TScrambleRangeStream::ReadHeader() {
  // Needs the source, Start and Size already set. Passing this test also keeps LogicalSize from
  // going negative below.
  if (Size < kScrambleHeaderSize) throw EOrviError(kDamagedData);
  std::uint8_t header[kScrambleHeaderSize];
  SourceSeek(Start);
  // The window may claim more bytes than the source holds, so a short read has to be caught as
  // well.
  if (SourceRead(header, kScrambleHeaderSize) != kScrambleHeaderSize)
    throw EOrviError(kDamagedData);
  const auto int32At = [&](int at) {
    // Little-endian: the bytes 00 10 00 00 give 4096. The top byte is widened to unsigned before
    // its shift, since 0x80 or more shifted by 24 does not fit a signed int.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(header[at]) | header[at + 1] << 8 |
                                     header[at + 2] << 16 |
                                     static_cast<std::uint32_t>(header[at + 3]) << 24);
  };
  BlockSize = int32At(0);
  const std::int32_t seed = StoredScrambleSeed(int32At(4));
  // Taken straight after the header was read, while the source stands on the first data byte; a
  // seek in between would shift every block.
  DataStart = SourcePosition();
  LogicalSize = Size - kScrambleHeaderSize;
  const std::int64_t blocks = ScrambleBlockCount(LogicalSize, BlockSize);
  Permutation = std::make_unique<TScrambleInts>(seed);
  // The inverse direction is what MapPosition needs: it looks up a logical block number and gets
  // the block's place in the stored data.
  Permutation->MakeInverse(0, static_cast<std::int32_t>(blocks - 1));
  Position = 0;
}

// Moves the source to the byte that belongs to Position and returns how many bytes can be read in
// one run from there. With BlockSize 4096 and Position 5000, the block is 1 and the offset in it
// 904; if block 1 is stored as 3, the source goes to DataStart + 13192 and at most 3192 bytes
// follow.
std::int64_t TScrambleRangeStream::MapPosition() {
  const std::int64_t block = Position / BlockSize;
  const std::int32_t stored = Permutation->GetItem(block);
  // Read takes this 0 as the end of the data.
  if (stored < 0) return 0;
  const std::int64_t inBlock = Position % BlockSize;
  // Widened before multiplying, so that the offset of a far block is not limited to 32 bits.
  SourceSeek(DataStart + static_cast<std::int64_t>(stored) * BlockSize + inBlock);
  return std::min<std::int64_t>(BlockSize - inBlock, LogicalSize - Position);
}

std::int64_t TScrambleRangeStream::Read(void* buffer, std::int64_t count) {
  std::lock_guard guard(Lock);
  auto* out = static_cast<std::uint8_t*>(buffer);
  std::int64_t done = 0;
  while (count > 0) {
    // Each round stays within one block, because the next logical block may be stored elsewhere:
    // 200 bytes from Position 4000 with BlockSize 4096 are read as 96 and then 104.
    const std::int64_t n = std::min(MapPosition(), count);
    if (n <= 0) break;
    const std::int64_t got = SourceRead(out + done, n);
    if (got <= 0) break;
    done += got;
    // Advances by what was really read, so after a short read Position still matches the bytes
    // handed out.
    Position += got;
    count -= got;
    if (got < n) break;
  }
  return done;
}

std::int64_t TScrambleRangeStream::Write(const void*, std::int64_t) {
  return 0;
}

// Changes only the logical Position; the source is not touched until the next Read maps it.
std::int64_t TScrambleRangeStream::Seek(std::int64_t offset, int origin) {
  std::lock_guard guard(Lock);
  std::int64_t target = Position;
  switch (origin) {
    case soFromBeginning:
      target = offset;
      break;
    case soFromCurrent:
      target = ClampedSum(Position, offset);
      break;
    case soFromEnd:
      target = ClampedSum(LogicalSize, offset);
      break;
    default:
      break;
  }
  Position = std::clamp<std::int64_t>(target, 0, LogicalSize);
  return Position;
}

TFileScrambleRangeStream::TFileScrambleRangeStream(const std::string& fileName, std::int64_t size,
                                                   std::int64_t start) {
  // Own has to come first, as ReadHeader reads through the source and window it sets. If the
  // header is refused, the constructor raises and the owned stream is freed with the members.
  Own(std::make_unique<TZuBigFileStream>(fileName, fmOpenRead | fmShareDenyWrite), size, start);
  ReadHeader();
}

TResourceScrambleRangeStream::TResourceScrambleRangeStream(const platform::TResourceModule& module,
                                                           const std::string& resName,
                                                           std::int64_t size, std::int64_t start,
                                                           const std::string& resType) {
  Own(std::make_unique<TZuBigResourceStream>(module, resType, resName), size, start);
  ReadHeader();
}

}  // namespace orvi
