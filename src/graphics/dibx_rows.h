#pragma once

// The row routines under the memory surface's fast draws and fills: one row of pixels at a time
// over image memory, in three codings that give the same bytes. The portable coding is the
// reference; the SSE2 and AVX2 codings work on 16 or 32 bytes at a time and finish each row's
// remainder with the narrower coding. Which coding runs is chosen once at start-up from what the
// processor offers; tests switch it to compare the codings with one another. The transitions'
// mask composition (graphics/wipe_compose.h) follows the same switch.
//
// A row routine knows nothing of surfaces or clipping: the memory surface places and clips the
// draw exactly as the per-pixel base routines do, and hands over row addresses, a pixel count
// and a TRowJob that carries every rule of the routine (its skips, weights and fourth byte).

#include <cstddef>
#include <cstdint>

namespace orvi {

// What one row routine does to each destination pixel d with source pixel s and coverage m (the
// mask's byte), the weight a (alpha or level, 0..255) and the fill pixel p.
enum TRowOp {
  roFill,         // d = p
  roCopy,         // d = s
  roCopyKeyed,    // d = s unless s is the key
  roBlend,        // the key and d = s are left; else the blend of s with weight a
  roAdd,          // the key is left; else s added at level a
  roMaskedCopy,   // m 0 left, m 255 copies s, else the blend of s with weight m
  roMaskedBlend,  // m 0 left, else the blend of s with weight (m * a) >> 8
  roMaskedAdd,    // m 0 left, else s added at level (m * a) >> 8
  roColorMasked,  // m 0 left, else the blend of p with weight (m * a) >> 8
  roFillBlend,    // d = p left, else the blend of p with weight a
  roFillAdd,      // per channel min(max, d + p)
  roFillSub,      // per channel d - p, stopping at 0
  roGreyAdd,      // per channel min(max, d + Table[m]): the grey of level m added
  roGreySub,      // per channel d - Table[m], stopping at 0: the grey of level m subtracted
};

// The pixel formats the row routines draw: 16-bit words with 5-5-5 or 5-6-5 masks, and 32-bit
// pixels with the channel bytes blue, green, red and a fourth byte.
enum TRowFormat { rf555, rf565, rf8888 };

// The masked routines' weight of coverage m at weight a: (m * a) >> 8, except
// - crByFormat: a at m = 255 where Fourth is set (the fast 32-bit routines);
// - crFullCoverage: a at m = 255 in every format (a rotating draw's sampled pixel);
// - crFullWeight: m at a = 255 (the rotating masked draw's per-pixel routine).
enum TCoverageRule { crByFormat, crFullCoverage, crFullWeight };

struct TRowJob {
  TRowOp Op = roFill;
  TRowFormat Format = rf8888;
  // The fast routines' rules (MMXAvailable): the masked draws and DrawColorMasked leave a
  // destination equal to its source (or to p), the masked add leaves weight 0, and at full
  // coverage the weights are a (32 bits) or, for DrawColorMasked at a = 255, m.
  bool Fast = false;
  // 32 bits: the fourth byte is computed like a channel; otherwise a computed pixel's fourth
  // byte is 0 (copied and skipped pixels keep theirs). The unscaled draws set it only with Fast;
  // the rotating draws always at 32 bits.
  bool Fourth = false;
  // How roMaskedBlend and roMaskedAdd weigh coverage m at weight a where it is not (m * a) >> 8.
  TCoverageRule Coverage = crByFormat;
  // Whether source pixels equal to Key are left, and Key as the storage holds it.
  bool Keyed = false;
  std::uint32_t Key = 0;
  // Alpha or level, 0..255.
  std::uint32_t Weight = 0;
  // The fill pixel as the storage holds it (16 bits at 15 and 16).
  std::uint32_t Pixel = 0;
  // A mirrored draw: source and mask are read right to left, so destination pixel i takes source
  // pixel -i and coverage byte -i of the addresses given, which point at the rightmost pixel read.
  bool MirrorH = false;
  // roGreyAdd and roGreySub: 256 pixels in the job's format (16-bit values at 15 and 16), indexed
  // by the mask byte; the grey tables of graphics/colortables.h.
  const std::uint32_t* Table = nullptr;
};

// One row of `count` pixels: dest and, where the operation reads them, source (pixels of the
// same format) and mask (one coverage byte a pixel). The three may be unaligned; source and dest
// must not overlap. With MirrorH the source and mask run from their addresses downwards.
using TRowRoutine = void (*)(const TRowJob& job, std::uint8_t* dest, const std::uint8_t* source,
                             const std::uint8_t* mask, std::int32_t count);

void PortableRow(const TRowJob& job, std::uint8_t* dest, const std::uint8_t* source,
                 const std::uint8_t* mask, std::int32_t count);
void SSE2Row(const TRowJob& job, std::uint8_t* dest, const std::uint8_t* source,
             const std::uint8_t* mask, std::int32_t count);
// Only where the processor has AVX2.
void AVX2Row(const TRowJob& job, std::uint8_t* dest, const std::uint8_t* source,
             const std::uint8_t* mask, std::int32_t count);

// One row of samples of a rotating draw, gathered into a row of pixels and a row of coverage
// bytes for the masked row routines. Pixel i samples u = U + i * DuDx and v = V + i * DvDx
// (16.16); it reads column ColumnBase + (u >> 16), or ColumnBase - (u >> 16) with MirrorH, and
// row RowBase + (v >> 16), or RowBase - (v >> 16) with FlipV, counted from the pixel at Source
// (and the byte at Mask). Every sample given lies in the source: u and v are never negative and
// the columns and rows read exist. The coverage is the mask's byte (255 without a mask), or 0
// for a source pixel equal to Key where Keyed (compared as the storage holds it).
struct TGatherJob {
  TRowFormat Format = rf8888;
  const std::uint8_t* Source = nullptr;
  std::ptrdiff_t SourcePitch = 0;
  const std::uint8_t* Mask = nullptr;
  std::ptrdiff_t MaskPitch = 0;
  std::int64_t U = 0, V = 0, DuDx = 0, DvDx = 0;
  std::int64_t ColumnBase = 0, RowBase = 0;
  bool MirrorH = false, FlipV = false;
  bool Keyed = false;
  std::uint32_t Key = 0;
  // A stretch's column table: where set, pixel i reads column Columns[i] of row RowBase, and U,
  // V, the steps, ColumnBase and the mirroring are not read. Columns holds `count` entries, each
  // inside the source, that only grow or only shrink along the row, or that all lie below 2^29
  // (a tile fill's table, which wraps at the source's edge).
  const std::int32_t* Columns = nullptr;
};

using TGatherRoutine = void (*)(const TGatherJob& job, std::uint8_t* pixels, std::uint8_t* coverage,
                                std::int32_t count);

void PortableGather(const TGatherJob& job, std::uint8_t* pixels, std::uint8_t* coverage,
                    std::int32_t count);
void SSE2Gather(const TGatherJob& job, std::uint8_t* pixels, std::uint8_t* coverage,
                std::int32_t count);
// Only where the processor has AVX2.
void AVX2Gather(const TGatherJob& job, std::uint8_t* pixels, std::uint8_t* coverage,
                std::int32_t count);
// The gather in the coding in use.
void GatherRow(const TGatherJob& job, std::uint8_t* pixels, std::uint8_t* coverage,
               std::int32_t count);

// The codings of the row routines, narrowest first.
enum TRowCode { rcPortable, rcSSE2, rcAVX2 };

// Whether the processor runs the coding (the portable one and SSE2 always, on x86-64).
bool RowCodeAvailable(TRowCode code);
// The widest coding the processor runs.
TRowCode BestRowCode();
// "portable", "sse2" or "avx2".
const char* RowCodeName(TRowCode code);
// The coding in use; at start-up BestRowCode. SetRowCode refuses (false, nothing changes) a
// coding the processor lacks.
TRowCode GetRowCode();
bool SetRowCode(TRowCode code);

// Runs the job over `rows` rows of `count` pixels in the coding in use, stepping each address by
// its pitch (bytes, negative for bottom-up rows, and negated again for a flipped draw, which reads
// its source and mask from the bottom row up). Null source or mask are not stepped.
void RunRowJob(const TRowJob& job, std::int32_t count, std::int32_t rows, std::uint8_t* dest,
               std::ptrdiff_t destPitch, const std::uint8_t* source, std::ptrdiff_t sourcePitch,
               const std::uint8_t* mask, std::ptrdiff_t maskPitch);

}  // namespace orvi
