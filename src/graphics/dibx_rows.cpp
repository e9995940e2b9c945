// The portable row routines, the reference of the wider codings: each pixel through the same
// per-channel arithmetic as the base routines (BlendChannel, AddChannel), and the choice of the
// coding in use.

#include "graphics/dibx_rows.h"

#include <cstring>

#include "graphics/dibx.h"

namespace orvi {

namespace {

// The channel masks of a format; the fourth is the fourth byte where it counts as a channel.
struct TChannelMasks {
  // Masks stay at their place in the pixel, so the helpers below work on channels without shifting
  // them. A zero mask stands for an absent channel and puts no bits into the result.
  std::uint32_t m[4];
};

// With Fourth unset the last 32-bit mask is 0, which is how a computed pixel ends up with a fourth
// byte of 0. The 16-bit formats ignore Fourth here.
TChannelMasks MasksOf(const TRowJob& job) {
  switch (job.Format) {
    case rf555:
      return {{0x7C00, 0x03E0, 0x001F, 0}};
    case rf565:
      return {{0xF800, 0x07E0, 0x001F, 0}};
    case rf8888:
      break;
  }
  return {{0xFF0000, 0x00FF00, 0x0000FF, job.Fourth ? 0xFF000000u : 0}};
}

std::uint32_t Blend(std::uint32_t s, std::uint32_t d, std::uint32_t w, const TChannelMasks& c) {
  std::uint32_t out = 0;
  for (const std::uint32_t m : c.m) out |= BlendChannel(s, d, w, m);
  return out;
}

std::uint32_t Add(std::uint32_t s, std::uint32_t d, std::uint32_t l, const TChannelMasks& c) {
  std::uint32_t out = 0;
  for (const std::uint32_t m : c.m) out |= AddChannel(s, d, l, m);
  return out;
}

// Adds each channel in place and caps it at its mask. In 5-6-5, green 0x0600 plus 0x0300 gives
// 0x0900, above 0x07E0, so 0x07E0 is stored.
std::uint32_t FillAdd(std::uint32_t p, std::uint32_t d, const TChannelMasks& c) {
  std::uint32_t out = 0;
  for (const std::uint32_t m : c.m) {
    // The sum needs 64 bits: two fourth bytes of 0xFF000000 would wrap in 32 and slip under the
    // cap.
    const std::uint64_t v = static_cast<std::uint64_t>(d & m) + (p & m);
    out |= v > m ? m : static_cast<std::uint32_t>(v);
  }
  return out;
}

std::uint32_t FillSub(std::uint32_t p, std::uint32_t d, const TChannelMasks& c) {
  std::uint32_t out = 0;
  for (const std::uint32_t m : c.m) {
    // Comparing first keeps the unsigned difference from wrapping and borrowing from higher
    // channels; a channel that would reach 0 or less adds no bits.
    if ((d & m) > (p & m)) out |= (d & m) - (p & m);
  }
  return out;
}

// The weight of a masked pixel of coverage m (1..255) at weight a.
std::uint32_t MaskedWeight(const TRowJob& job, std::uint32_t m, std::uint32_t a) {
  // The shift by 8 loses a little at full scale, which the exceptions avoid: m = 255 with a = 128
  // gives 127 by the product but 128 under crFullCoverage, and m = 100 with a = 255 gives 99 but
  // 100 under crFullWeight.
  switch (job.Coverage) {
    case crByFormat:
      break;
    case crFullCoverage:
      return m == 255 ? a : (m * a) >> 8;
    case crFullWeight:
      return a == 255 ? m : (m * a) >> 8;
  }
  return job.Fourth && m == 255 ? a : (m * a) >> 8;
}

// Pixel i of a row; negative for the pixels left of p, which a mirrored row reads.
template <typename TPixel>
TPixel Read(const std::uint8_t* p, std::ptrdiff_t i) {
  TPixel v;
  // The copy allows unaligned rows, and the size is made signed first so that a negative i gives a
  // negative offset.
  std::memcpy(&v, p + static_cast<std::ptrdiff_t>(sizeof(TPixel)) * i, sizeof v);
  return v;
}

template <typename TPixel>
void Write(std::uint8_t* p, std::int32_t i, std::uint32_t v) {
  // At 16 bits only the low word is kept, so the neighbouring pixel is untouched.
  const auto stored = static_cast<TPixel>(v);
  std::memcpy(p + sizeof(TPixel) * static_cast<std::size_t>(i), &stored, sizeof stored);
}

// Handles one pixel at a time, reading the destination before anything is written. A case that
// breaks without calling Write leaves the pixel with all its stored bits, the fourth byte
// included.
template <typename TPixel>
void Row(const TRowJob& job, std::uint8_t* d, const std::uint8_t* s, const std::uint8_t* mask,
         std::int32_t n) {
  const TChannelMasks c = MasksOf(job);
  const std::uint32_t a = job.Weight, p = job.Pixel;
  const std::ptrdiff_t step = job.MirrorH ? -1 : 1;
  for (std::int32_t i = 0; i < n; ++i) {
    // Only the source and mask run backwards when mirrored: destination pixel 3 takes source pixel
    // -3 and coverage byte -3.
    const std::ptrdiff_t from = step * i;
    const std::uint32_t dp = Read<TPixel>(d, i);
    const std::uint32_t sp = s != nullptr ? Read<TPixel>(s, from) : 0;
    // Without a mask the coverage counts as 0, so the masked operations write nothing and the grey
    // ones use Table[0].
    const std::uint32_t m = mask != nullptr ? mask[from] : 0;
    switch (job.Op) {
      case roFill:
        Write<TPixel>(d, i, p);
        break;
      case roCopy:
        Write<TPixel>(d, i, sp);
        break;
      case roCopyKeyed:
        if (sp != job.Key) Write<TPixel>(d, i, sp);
        break;
      case roBlend:
        // Leaving equal pixels does not depend on Fast here. It shows at 32 bits without Fourth,
        // where blending would clear the fourth byte that the skip preserves.
        if ((job.Keyed && sp == job.Key) || dp == sp) break;
        Write<TPixel>(d, i, Blend(sp, dp, a, c));
        break;
      case roAdd:
        if (job.Keyed && sp == job.Key) break;
        Write<TPixel>(d, i, Add(sp, dp, a, c));
        break;
      case roMaskedCopy:
        if (m == 0) break;
        // Full coverage copies the stored pixel whole, fourth byte included, instead of passing it
        // through the channel masks.
        if (m == 255) {
          Write<TPixel>(d, i, sp);
        } else if (!job.Fast || dp != sp) {
          Write<TPixel>(d, i, Blend(sp, dp, m, c));
        }
        break;
      case roMaskedBlend:
        if (m == 0 || (job.Fast && dp == sp)) break;
        Write<TPixel>(d, i, Blend(sp, dp, MaskedWeight(job, m, a), c));
        break;
      case roMaskedAdd: {
        if (m == 0) break;
        const std::uint32_t w = MaskedWeight(job, m, a);
        // Small products vanish: m = 1 at a = 200 gives weight 0. Without Fast such a pixel is
        // still computed and written.
        if (job.Fast && w == 0) break;
        Write<TPixel>(d, i, Add(sp, dp, w, c));
        break;
      }
      case roColorMasked: {
        if (m == 0) break;
        // This operation picks its weight here and does not consult job.Coverage; the product
        // stands unless Fast replaces it.
        std::uint32_t w = (m * a) >> 8;
        if (job.Fast) {
          if (dp == p) break;
          if (a == 255) {
            w = m;
          } else if (job.Fourth && m == 255) {
            w = a;
          }
        }
        Write<TPixel>(d, i, Blend(p, dp, w, c));
        break;
      }
      case roFillBlend:
        if (dp != p) Write<TPixel>(d, i, Blend(p, dp, a, c));
        break;
      case roFillAdd:
        Write<TPixel>(d, i, FillAdd(p, dp, c));
        break;
      case roFillSub:
        Write<TPixel>(d, i, FillSub(p, dp, c));
        break;
      case roGreyAdd:
        // The table entry acts as a fill pixel chosen by coverage. Coverage 0 is not skipped but
        // looks up Table[0].
        Write<TPixel>(d, i, FillAdd(job.Table[m], dp, c));
        break;
      case roGreySub:
        Write<TPixel>(d, i, FillSub(job.Table[m], dp, c));
        break;
    }
  }
}

// Shared by the row and gather routines, so both change coding together. Until this initialiser
// has run the value is zero, which is rcPortable, so an earlier draw still finds a working
// routine.
TRowCode g_rowCode = BestRowCode();

TRowRoutine RoutineOf(TRowCode code) {
  switch (code) {
    case rcAVX2:
      return AVX2Row;
    case rcSSE2:
      return SSE2Row;
    case rcPortable:
      break;
  }
  return PortableRow;
}

}  // namespace

void PortableRow(const TRowJob& job, std::uint8_t* dest, const std::uint8_t* source,
                 const std::uint8_t* mask, std::int32_t count) {
  // An unmirrored copy has no per-pixel decision, so the row moves in one block; a mirrored one
  // must reverse the pixel order and goes through Row.
  if (job.Op == roCopy && !job.MirrorH) {
    std::memcpy(dest, source, static_cast<std::size_t>(count) * (job.Format == rf8888 ? 4 : 2));
    return;
  }
  if (job.Format == rf8888) {
    Row<std::uint32_t>(job, dest, source, mask, count);
  } else {
    Row<std::uint16_t>(job, dest, source, mask, count);
  }
}

namespace {

// A stretch's row through its column table, one pixel type at a time so that every read and
// write is a plain load and store.
template <typename TPixel>
void TableGather(const TGatherJob& job, std::uint8_t* pixels, std::uint8_t* coverage,
                 std::int32_t count) {
  // The row is fixed for the whole call, so its address is worked out once and only the column
  // varies.
  const std::uint8_t* row = job.Source + job.RowBase * job.SourcePitch;
  const std::uint8_t* maskRow =
      job.Mask != nullptr ? job.Mask + job.RowBase * job.MaskPitch : nullptr;
  for (std::int32_t i = 0; i < count; ++i) {
    const std::ptrdiff_t column = job.Columns[i];
    const auto p = Read<TPixel>(row, column);
    Write<TPixel>(pixels, i, p);
    std::uint8_t m = maskRow != nullptr ? maskRow[column] : 255;
    // The key overrides the mask. The key pixel is still stored in pixels, but its coverage of 0
    // makes the masked row operations leave the destination alone.
    if (job.Keyed && p == job.Key) m = 0;
    coverage[i] = m;
  }
}

}  // namespace

void PortableGather(const TGatherJob& job, std::uint8_t* pixels, std::uint8_t* coverage,
                    std::int32_t count) {
  const std::ptrdiff_t size = job.Format == rf8888 ? 4 : 2;
  if (job.Columns != nullptr) {
    if (size == 4) {
      TableGather<std::uint32_t>(job, pixels, coverage, count);
    } else {
      TableGather<std::uint16_t>(job, pixels, coverage, count);
    }
    return;
  }
  // The signs apply to the whole sample index after the shift, so mirroring counts down from
  // ColumnBase and flipping counts down from RowBase.
  const std::int64_t columnStep = job.MirrorH ? -1 : 1, rowStep = job.FlipV ? -1 : 1;
  std::int64_t u = job.U, v = job.V;
  // With U = 0x8000 and DuDx = 0x18000 (a half, then steps of one and a half) the positions are
  // 0.5, 2.0 and 3.5, reading columns 0, 2 and 3 from ColumnBase, or 0, -2 and -3 when mirrored.
  for (std::int32_t i = 0; i < count; ++i, u += job.DuDx, v += job.DvDx) {
    const std::int64_t column = job.ColumnBase + columnStep * (u >> 16);
    const std::int64_t row = job.RowBase + rowStep * (v >> 16);
    const std::uint8_t* from = job.Source + row * job.SourcePitch + column * size;
    std::uint32_t p;
    std::uint8_t m = 255;
    if (size == 4) {
      std::memcpy(&p, from, 4);
      std::memcpy(pixels + 4 * static_cast<std::ptrdiff_t>(i), &p, 4);
    } else {
      std::uint16_t w;
      std::memcpy(&w, from, 2);
      std::memcpy(pixels + 2 * static_cast<std::ptrdiff_t>(i), &w, 2);
      // Widening fills the upper half with zeros, so the comparison with the 32-bit Key below
      // works for both pixel sizes.
      p = w;
    }
    // The mask shares the source's row and column but has its own pitch and one byte a pixel, so
    // the column is not scaled by size.
    if (job.Mask != nullptr) m = job.Mask[row * job.MaskPitch + column];
    if (job.Keyed && p == job.Key) m = 0;
    coverage[i] = m;
  }
}

namespace {

TGatherRoutine GatherOf(TRowCode code) {
  switch (code) {
    case rcAVX2:
      return AVX2Gather;
    case rcSSE2:
      return SSE2Gather;
    case rcPortable:
      break;
  }
  return PortableGather;
}

}  // namespace

void GatherRow(const TGatherJob& job, std::uint8_t* pixels, std::uint8_t* coverage,
               std::int32_t count) {
  if (count > 0) GatherOf(g_rowCode)(job, pixels, coverage, count);
}

bool RowCodeAvailable(TRowCode code) {
  switch (code) {
    case rcPortable:
    case rcSSE2:
      return true;
    case rcAVX2:
      // Compiler builtins over CPUID (and the operating system's saving of the wide registers),
      // not calls into the operating system; the first may run before any constructor.
      __builtin_cpu_init();
      return __builtin_cpu_supports("avx2");
  }
  // A value outside the enumeration counts as unavailable, so SetRowCode refuses it.
  return false;
}

TRowCode BestRowCode() {
  // SSE2 needs no test as the fallback, and the portable coding is never picked here; it comes
  // into use through SetRowCode.
  return RowCodeAvailable(rcAVX2) ? rcAVX2 : rcSSE2;
}

const char* RowCodeName(TRowCode code) {
  switch (code) {
    case rcPortable:
      return "portable";
    case rcSSE2:
      return "sse2";
    case rcAVX2:
      return "avx2";
  }
  return "unknown";
}

TRowCode GetRowCode() {
  return g_rowCode;
}

bool SetRowCode(TRowCode code) {
  // The check must come before the store: RoutineOf and GatherOf do not test the processor again,
  // and an AVX2 routine would fault on one without it.
  if (!RowCodeAvailable(code)) return false;
  g_rowCode = code;
  return true;
}

void RunRowJob(const TRowJob& job, std::int32_t count, std::int32_t rows, std::uint8_t* dest,
               std::ptrdiff_t destPitch, const std::uint8_t* source, std::ptrdiff_t sourcePitch,
               const std::uint8_t* mask, std::ptrdiff_t maskPitch) {
  if (count <= 0) return;
  // Looked up once, so all rows of a job run in the same coding.
  const TRowRoutine row = RoutineOf(g_rowCode);
  for (std::int32_t y = 0; y < rows; ++y) {
    // Stepped before each row but the first, so that no address is formed past the last row.
    if (y > 0) {
      dest += destPitch;
      if (source != nullptr) source += sourcePitch;
      if (mask != nullptr) mask += maskPitch;
    }
    row(job, dest, source, mask, count);
  }
}

}  // namespace orvi
