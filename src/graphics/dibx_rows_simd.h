#pragma once

// The vector bodies of the row routines, written once over a register type V (SSE2's 16 bytes or
// AVX2's 32) and a pixel format F. Each body runs whole registers only and reports how many
// pixels it did; V::Rest finishes the row in the next narrower coding.
//
// Arithmetic, exactly the portable routines': channels are widened to 16-bit lanes, where
// w * s + (255 - w) * d stays below 65536 (the bytes of 32-bit pixels) or below 32768 (the 5- and
// 6-bit fields of 16-bit words), so a low multiply, an add and a logical shift by 8 give the
// truncating blend; adds saturate at the channel's maximum. Skipped pixels are selected back from
// the destination, so every pixel of a register is written, with its own bytes where it is left.
//
// Everything here has internal linkage: each coding's file includes this header under its own
// instruction set, and no copy may be shared between them.

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "graphics/dibx_rows.h"

namespace orvi {
namespace {

// 32-bit pixels: the four bytes of each pixel are widened to 16-bit lanes, the low and high
// halves of a register apart. A per-pixel weight lives in the low half of the pixel's 32-bit lane.
template <class V>
struct TWidePixels {
  using T = typename V::T;
  static constexpr int kPixels = V::kBytes / 4;
  static constexpr int kSize = 4;
  // Weights widened to the channel lanes of the two halves.
  struct W {
    T lo, hi;
  };

  static T Splat(std::uint32_t pixel) { return V::Set32(pixel); }
  static T Equal(T a, T b) { return V::Eq32(a, b); }
  static T WeightSplat(std::uint32_t w) { return V::Set32(w); }
  static T WeightEqual(T w, std::uint32_t c) { return V::Eq32(w, V::Set32(c)); }
  static T Coverage(const std::uint8_t* mask) { return V::Coverage32(mask); }
  // The pixels (or widened coverage bytes) of a register in the opposite order.
  static T Reverse(T v) { return V::Reverse32(v); }
  // The bits a computed pixel keeps: the fourth byte only where it is a channel.
  static T Computed(bool fourth) { return V::Set32(fourth ? 0xFFFFFFFFu : 0x00FFFFFFu); }

  static W Expand(T w) {
    const T t = V::Or(w, V::Sll32(w, 16));
    return {V::Lo32(t, t), V::Hi32(t, t)};
  }
  static W Invert(W w) {
    const T k = V::Set16(255);
    return {V::Sub16(k, w.lo), V::Sub16(k, w.hi)};
  }
  static T Blend(T s, T d, W w, W iw) {
    const T lo = V::Srl16(V::Add16(V::Mul16(V::Lo8(s), w.lo), V::Mul16(V::Lo8(d), iw.lo)), 8);
    const T hi = V::Srl16(V::Add16(V::Mul16(V::Hi8(s), w.hi), V::Mul16(V::Hi8(d), iw.hi)), 8);
    return V::Pack16(lo, hi);
  }
  static T Add(T s, T d, W l) {
    const T lo = V::Srl16(V::Mul16(V::Lo8(s), l.lo), 8);
    const T hi = V::Srl16(V::Mul16(V::Hi8(s), l.hi), 8);
    return V::AddsU8(d, V::Pack16(lo, hi));
  }
  static T FillAdd(T d, T p) { return V::AddsU8(d, p); }
  static T FillSub(T d, T p) { return V::SubsU8(d, p); }
};

// 16-bit words: the three fields are taken apart into 16-bit lanes of their own and joined
// again, which also clears the unused top bit of 5-5-5 words, as the channel sums do.
template <class V, bool k565>
struct TNarrowPixels {
  using T = typename V::T;
  static constexpr int kPixels = V::kBytes / 2;
  static constexpr int kSize = 2;
  using W = T;
  static constexpr std::uint16_t kRedMax = 31, kGreenMax = k565 ? 63 : 31, kBlueMax = 31;
  static constexpr int kRedShift = k565 ? 11 : 10;
  struct Fields {
    T r, g, b;
  };

  static T Splat(std::uint32_t pixel) { return V::Set16(static_cast<std::uint16_t>(pixel)); }
  static T Equal(T a, T b) { return V::Eq16(a, b); }
  static T WeightSplat(std::uint32_t w) { return V::Set16(static_cast<std::uint16_t>(w)); }
  static T WeightEqual(T w, std::uint32_t c) {
    return V::Eq16(w, V::Set16(static_cast<std::uint16_t>(c)));
  }
  static T Coverage(const std::uint8_t* mask) { return V::Coverage16(mask); }
  static T Reverse(T v) { return V::Reverse16(v); }
  static T Computed(bool) { return V::Set16(0xFFFF); }

  static W Expand(T w) { return w; }
  static W Invert(W w) { return V::Sub16(V::Set16(255), w); }

  static Fields Split(T v) {
    return {V::And(V::Srl16(v, kRedShift), V::Set16(kRedMax)),
            V::And(V::Srl16(v, 5), V::Set16(kGreenMax)), V::And(v, V::Set16(kBlueMax))};
  }
  static T Join(const Fields& f) {
    return V::Or(V::Or(V::Sll16(f.r, kRedShift), V::Sll16(f.g, 5)), f.b);
  }
  static T BlendField(T s, T d, W w, W iw) {
    return V::Srl16(V::Add16(V::Mul16(s, w), V::Mul16(d, iw)), 8);
  }
  static T AddField(T s, T d, W l, std::uint16_t max) {
    return V::Min16(V::Add16(d, V::Srl16(V::Mul16(s, l), 8)), V::Set16(max));
  }
  static T Blend(T s, T d, W w, W iw) {
    const Fields a = Split(s), b = Split(d);
    return Join(
        {BlendField(a.r, b.r, w, iw), BlendField(a.g, b.g, w, iw), BlendField(a.b, b.b, w, iw)});
  }
  static T Add(T s, T d, W l) {
    const Fields a = Split(s), b = Split(d);
    return Join({AddField(a.r, b.r, l, kRedMax), AddField(a.g, b.g, l, kGreenMax),
                 AddField(a.b, b.b, l, kBlueMax)});
  }
  static T FillAdd(T d, T p) {
    const Fields a = Split(p), b = Split(d);
    return Join({V::Min16(V::Add16(b.r, a.r), V::Set16(kRedMax)),
                 V::Min16(V::Add16(b.g, a.g), V::Set16(kGreenMax)),
                 V::Min16(V::Add16(b.b, a.b), V::Set16(kBlueMax))});
  }
  static T FillSub(T d, T p) {
    const Fields a = Split(p), b = Split(d);
    return Join({V::SubsU16(b.r, a.r), V::SubsU16(b.g, a.g), V::SubsU16(b.b, a.b)});
  }
};

template <class V>
typename V::T Select(typename V::T mask, typename V::T a, typename V::T b) {
  return V::Or(V::And(mask, a), V::AndNot(mask, b));
}

template <class V>
typename V::T Flag(bool on) {
  return on ? V::Set32(0xFFFFFFFFu) : V::Zero();
}

// The registers of one row; returns the number of pixels done, a multiple of F::kPixels. A
// mirrored row (kMirror) loads each register's source pixels and coverage bytes from the P pixels
// that end at source pixel -i and reverses them, so the arithmetic below never knows.
template <class V, class F, bool kMirror>
std::int32_t VectorBody(const TRowJob& job, std::uint8_t* d, const std::uint8_t* s,
                        const std::uint8_t* m, std::int32_t n) {
  using T = typename V::T;
  using W = typename F::W;
  constexpr std::int32_t P = F::kPixels;
  constexpr std::ptrdiff_t B = F::kSize;
  const auto source = [s](std::int32_t k) {
    if constexpr (kMirror) {
      return F::Reverse(V::Load(s - B * (k + P - 1)));
    } else {
      return V::Load(s + B * k);
    }
  };
  const auto coverage = [m](std::int32_t k) {
    if constexpr (kMirror) {
      return F::Reverse(F::Coverage(m - (k + P - 1)));
    } else {
      return F::Coverage(m + k);
    }
  };
  const T computed = F::Computed(job.Fourth);
  const T fast = Flag<V>(job.Fast), keyed = Flag<V>(job.Keyed);
  const T key = F::Splat(job.Key), pixel = F::Splat(job.Pixel);
  const T weight = F::WeightSplat(job.Weight);
  const W w = F::Expand(weight), iw = F::Invert(w);
  std::int32_t i = 0;
  const auto at = [](std::int32_t k) { return B * k; };
  // The masked weight (m * a) >> 8, or a at full coverage where the fourth byte is a channel or
  // the rule asks it, or m itself at a = 255 where the rule asks that.
  const T fullCoverage =
      Flag<V>((job.Coverage == crByFormat && job.Fourth) || job.Coverage == crFullCoverage);
  const T weighsCoverage = Flag<V>(job.Coverage == crFullWeight && job.Weight == 255);
  const auto maskedWeight = [&](T c) {
    const T scaled = V::Srl16(V::Mul16(c, weight), 8);
    return Select<V>(weighsCoverage, c,
                     Select<V>(V::And(F::WeightEqual(c, 255), fullCoverage), weight, scaled));
  };
  switch (job.Op) {
    case roFill:
      for (; i + P <= n; i += P) V::Store(d + at(i), pixel);
      break;
    case roCopy:
      for (; i + P <= n; i += P) V::Store(d + at(i), source(i));
      break;
    case roCopyKeyed:
      for (; i + P <= n; i += P) {
        const T sv = source(i), dv = V::Load(d + at(i));
        V::Store(d + at(i), Select<V>(F::Equal(sv, key), dv, sv));
      }
      break;
    case roBlend:
      for (; i + P <= n; i += P) {
        const T sv = source(i), dv = V::Load(d + at(i));
        const T skip = V::Or(F::Equal(sv, dv), V::And(keyed, F::Equal(sv, key)));
        const T r = V::And(F::Blend(sv, dv, w, iw), computed);
        V::Store(d + at(i), Select<V>(skip, dv, r));
      }
      break;
    case roAdd:
      for (; i + P <= n; i += P) {
        const T sv = source(i), dv = V::Load(d + at(i));
        const T skip = V::And(keyed, F::Equal(sv, key));
        const T r = V::And(F::Add(sv, dv, w), computed);
        V::Store(d + at(i), Select<V>(skip, dv, r));
      }
      break;
    case roMaskedCopy:
      for (; i + P <= n; i += P) {
        const T sv = source(i), dv = V::Load(d + at(i)), c = coverage(i);
        const T skip = V::Or(F::WeightEqual(c, 0), V::And(fast, F::Equal(sv, dv)));
        const W cw = F::Expand(c);
        const T r = V::And(F::Blend(sv, dv, cw, F::Invert(cw)), computed);
        V::Store(d + at(i), Select<V>(skip, dv, Select<V>(F::WeightEqual(c, 255), sv, r)));
      }
      break;
    case roMaskedBlend:
      for (; i + P <= n; i += P) {
        const T sv = source(i), dv = V::Load(d + at(i)), c = coverage(i);
        const T skip = V::Or(F::WeightEqual(c, 0), V::And(fast, F::Equal(sv, dv)));
        const W cw = F::Expand(maskedWeight(c));
        const T r = V::And(F::Blend(sv, dv, cw, F::Invert(cw)), computed);
        V::Store(d + at(i), Select<V>(skip, dv, r));
      }
      break;
    case roMaskedAdd:
      for (; i + P <= n; i += P) {
        const T sv = source(i), dv = V::Load(d + at(i)), c = coverage(i);
        const T level = maskedWeight(c);
        const T skip = V::Or(F::WeightEqual(c, 0), V::And(fast, F::WeightEqual(level, 0)));
        const T r = V::And(F::Add(sv, dv, F::Expand(level)), computed);
        V::Store(d + at(i), Select<V>(skip, dv, r));
      }
      break;
    case roColorMasked: {
      // The fast routines weigh by the coverage itself at alpha 255, and by alpha at full
      // coverage where the fourth byte is a channel.
      const T byCoverage = Flag<V>(job.Fast && job.Weight == 255);
      const T byAlpha = Flag<V>(job.Fast && job.Weight != 255 && job.Fourth);
      for (; i + P <= n; i += P) {
        const T dv = V::Load(d + at(i)), c = coverage(i);
        const T skip = V::Or(F::WeightEqual(c, 0), V::And(fast, F::Equal(dv, pixel)));
        T wc = V::Srl16(V::Mul16(c, weight), 8);
        wc = Select<V>(byCoverage, c, wc);
        wc = Select<V>(V::And(byAlpha, F::WeightEqual(c, 255)), weight, wc);
        const W cw = F::Expand(wc);
        const T r = V::And(F::Blend(pixel, dv, cw, F::Invert(cw)), computed);
        V::Store(d + at(i), Select<V>(skip, dv, r));
      }
      break;
    }
    case roFillBlend:
      for (; i + P <= n; i += P) {
        const T dv = V::Load(d + at(i));
        const T r = V::And(F::Blend(pixel, dv, w, iw), computed);
        V::Store(d + at(i), Select<V>(F::Equal(dv, pixel), dv, r));
      }
      break;
    case roFillAdd:
      for (; i + P <= n; i += P) {
        const T dv = V::Load(d + at(i));
        V::Store(d + at(i), V::And(F::FillAdd(dv, pixel), computed));
      }
      break;
    case roFillSub:
      for (; i + P <= n; i += P) {
        const T dv = V::Load(d + at(i));
        V::Store(d + at(i), V::And(F::FillSub(dv, pixel), computed));
      }
      break;
    case roGreyAdd:
    case roGreySub: {
      // The table has no vector lookup in these codings: a register of its entries is gathered
      // pixel by pixel, and the add or subtract runs in lanes as roFillAdd's and roFillSub's.
      const bool add = job.Op == roGreyAdd;
      for (; i + P <= n; i += P) {
        std::uint8_t grey[V::kBytes];
        for (std::int32_t k = 0; k < P; ++k) {
          const std::uint8_t level = kMirror ? m[-(i + k)] : m[i + k];
          std::memcpy(grey + B * k, &job.Table[level], static_cast<std::size_t>(B));
        }
        const T dv = V::Load(d + at(i));
        const T gv = V::Load(grey);
        V::Store(d + at(i), V::And(add ? F::FillAdd(dv, gv) : F::FillSub(dv, gv), computed));
      }
      break;
    }
  }
  return i;
}

template <class V, class F>
std::int32_t VectorBodyOf(const TRowJob& job, std::uint8_t* d, const std::uint8_t* s,
                          const std::uint8_t* m, std::int32_t n) {
  return job.MirrorH ? VectorBody<V, F, true>(job, d, s, m, n)
                     : VectorBody<V, F, false>(job, d, s, m, n);
}

// One row in coding V: the registers, then the remainder in the narrower coding.
template <class V>
void VectorRow(const TRowJob& job, std::uint8_t* d, const std::uint8_t* s, const std::uint8_t* m,
               std::int32_t n) {
  // The C library's block copy is as wide as any coding here.
  if (job.Op == roCopy && !job.MirrorH) {
    PortableRow(job, d, s, m, n);
    return;
  }
  std::int32_t done = 0;
  std::ptrdiff_t size = 2;
  switch (job.Format) {
    case rf555:
      done = VectorBodyOf<V, TNarrowPixels<V, false>>(job, d, s, m, n);
      break;
    case rf565:
      done = VectorBodyOf<V, TNarrowPixels<V, true>>(job, d, s, m, n);
      break;
    case rf8888:
      done = VectorBodyOf<V, TWidePixels<V>>(job, d, s, m, n);
      size = 4;
      break;
  }
  if (done == n) return;
  // The rest of a mirrored row lies further left in the source and mask.
  const std::ptrdiff_t step = job.MirrorH ? -done : done;
  V::Rest(job, d + size * done, s != nullptr ? s + size * step : nullptr,
          m != nullptr ? m + step : nullptr, n - done);
}

// The gather of a rotating draw's samples: the sample positions of a register of pixels are
// stepped in 32-bit lanes, and the pixels are fetched lane by lane, or by the coding's own
// gather (V::kGather32) for 32-bit pixels. Rows whose positions or offsets do not fit 32-bit
// lanes (sources past 32767 pixels) take the portable coding, which steps in 64 bits.
inline bool GatherLanesFit(const TGatherJob& job, std::int32_t count, std::int32_t lanes) {
  constexpr std::int64_t kLimit = std::int64_t{1} << 31;
  // Every sample given is inside the source, so the last one is formed without overflow.
  const std::int64_t lastU = job.U + (count - 1) * job.DuDx;
  const std::int64_t lastV = job.V + (count - 1) * job.DvDx;
  const auto fits = [](std::int64_t v) { return v >= 0 && v < kLimit; };
  return fits(job.U) && fits(job.V) && fits(lastU) && fits(lastV) &&
         fits(job.ColumnBase + (kLimit >> 16)) && fits(job.RowBase + (kLimit >> 16)) &&
         job.DuDx > -kLimit / lanes && job.DuDx < kLimit / lanes && job.DvDx > -kLimit / lanes &&
         job.DvDx < kLimit / lanes;
}

// The gather of a stretch's row through its column table: 32-bit pixels by the coding's own
// gather where it has one and every offset fits 32 bits, else the portable coding.
template <class V>
void VectorTableGather(const TGatherJob& job, std::uint8_t* pixels, std::uint8_t* coverage,
                       std::int32_t count) {
  using T = typename V::T;
  constexpr std::int32_t L = V::kBytes / 4;
  if (!V::kGather32 || job.Format != rf8888 || job.Mask != nullptr || job.Keyed || count < L) {
    PortableGather(job, pixels, coverage, count);
    return;
  }
  // The table runs in one direction, so its ends hold its widest column.
  if (std::max(job.Columns[0], job.Columns[count - 1]) >= (std::int32_t{1} << 29)) {
    PortableGather(job, pixels, coverage, count);
    return;
  }
  const std::uint8_t* row = job.Source + job.RowBase * job.SourcePitch;
  const T zero = V::Zero();
  std::int32_t i = 0;
  for (; i + L <= count; i += L) {
    const T column = V::Load(reinterpret_cast<const std::uint8_t*>(job.Columns + i));
    V::Store(pixels + 4 * i, V::Gather32(row, zero, column, 0));
  }
  std::memset(coverage, 255, static_cast<std::size_t>(i));
  if (i == count) return;
  TGatherJob rest = job;
  rest.Columns += i;
  PortableGather(rest, pixels + 4 * i, coverage + i, count - i);
}

template <class V>
void VectorGather(const TGatherJob& job, std::uint8_t* pixels, std::uint8_t* coverage,
                  std::int32_t count) {
  using T = typename V::T;
  constexpr std::int32_t L = V::kBytes / 4;
  if (job.Columns != nullptr) {
    VectorTableGather<V>(job, pixels, coverage, count);
    return;
  }
  if (count < L || !GatherLanesFit(job, count, L)) {
    PortableGather(job, pixels, coverage, count);
    return;
  }
  const bool wide = job.Format == rf8888;
  const std::ptrdiff_t size = wide ? 4 : 2;
  alignas(32) std::uint32_t us[L], vs[L], columns[L], rows[L];
  for (std::int32_t k = 0; k < L; ++k) {
    us[k] = static_cast<std::uint32_t>(job.U + k * job.DuDx);
    vs[k] = static_cast<std::uint32_t>(job.V + k * job.DvDx);
  }
  T u = V::Load(reinterpret_cast<const std::uint8_t*>(us));
  T v = V::Load(reinterpret_cast<const std::uint8_t*>(vs));
  const T stepU = V::Set32(static_cast<std::uint32_t>(L * job.DuDx));
  const T stepV = V::Set32(static_cast<std::uint32_t>(L * job.DvDx));
  const T columnBase = V::Set32(static_cast<std::uint32_t>(job.ColumnBase));
  const T rowBase = V::Set32(static_cast<std::uint32_t>(job.RowBase));
  // The hardware gather addresses with 32-bit offsets: every row the lanes can reach must lie
  // within 2^31 bytes of the first.
  const std::int64_t pitch = job.SourcePitch < 0 ? -job.SourcePitch : job.SourcePitch;
  const bool hardware =
      V::kGather32 && wide &&
      (job.RowBase + 32769) * pitch + (job.ColumnBase + 32769) * 4 < (std::int64_t{1} << 31);
  std::int32_t i = 0;
  for (; i + L <= count; i += L) {
    T column = V::Srl32(u, 16), row = V::Srl32(v, 16);
    column = job.MirrorH ? V::Sub32(columnBase, column) : V::Add32(columnBase, column);
    row = job.FlipV ? V::Sub32(rowBase, row) : V::Add32(rowBase, row);
    u = V::Add32(u, stepU);
    v = V::Add32(v, stepV);
    std::uint8_t* out = pixels + size * i;
    std::uint32_t keyed = 0;
    if (hardware) {
      const T p = V::Gather32(job.Source, row, column, job.SourcePitch);
      V::Store(out, p);
      if (job.Keyed) keyed = V::Lanes32(V::Eq32(p, V::Set32(job.Key)));
    }
    V::Store(reinterpret_cast<std::uint8_t*>(columns), column);
    V::Store(reinterpret_cast<std::uint8_t*>(rows), row);
    for (std::int32_t k = 0; k < L; ++k) {
      const std::ptrdiff_t c = static_cast<std::int32_t>(columns[k]);
      const std::ptrdiff_t r = static_cast<std::int32_t>(rows[k]);
      std::uint8_t m = 255;
      if (!hardware) {
        const std::uint8_t* from = job.Source + r * job.SourcePitch + c * size;
        std::uint32_t p = 0;
        std::memcpy(&p, from, static_cast<std::size_t>(size));
        std::memcpy(out + size * k, &p, static_cast<std::size_t>(size));
        if (job.Keyed && p == job.Key) keyed |= 1u << k;
      }
      if (job.Mask != nullptr) m = job.Mask[r * job.MaskPitch + c];
      coverage[i + k] = (keyed >> k) & 1 ? 0 : m;
    }
  }
  if (i == count) return;
  TGatherJob rest = job;
  rest.U += i * job.DuDx;
  rest.V += i * job.DvDx;
  PortableGather(rest, pixels + size * i, coverage + i, count - i);
}

}  // namespace
}  // namespace orvi
