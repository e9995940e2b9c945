// The 32-bit blends and adds, byte by byte, against the arithmetic written out here rather than
// the engine's own channel helpers: a blend with weight w makes each byte (w * s + (255 - w) * d)
// >> 8, an add at level L makes it min(255, d + ((s * L) >> 8)). With MMXAvailable the fast
// routines work on all four bytes; without it the generic routines work on the three channel
// bytes and write the fourth as 0. Around that arithmetic each operation has its own skips and
// weights, written out per operation below. Random pixels (equal source and destination pixels
// among them), coverage, weights and mirrored or flipped reads, in every row coding.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <random>
#include <string>

#include "draw_cases.h"
#include "graphics/dibx_memory.h"
#include "row_code_scope.h"

namespace {

using orvi::TDIBX;
using orvi::TRect;
using orvi::TRowCode;
using orvi::test::RandomCoverage;
using orvi::test::TMMXScope;
using orvi::test::TRowCodeScope;

std::uint32_t ByteOf(std::uint32_t v, int i) {
  return (v >> (8 * i)) & 0xFF;
}

// Per byte: the blend with weight w, or the add at level l; the fourth byte by `fourBytes`.
std::uint32_t Blend(std::uint32_t s, std::uint32_t d, std::uint32_t w, bool fourBytes) {
  std::uint32_t out = 0;
  for (int i = 0; i < (fourBytes ? 4 : 3); ++i) {
    out |= ((w * ByteOf(s, i) + (255 - w) * ByteOf(d, i)) >> 8) << (8 * i);
  }
  return out;
}
std::uint32_t Add(std::uint32_t s, std::uint32_t d, std::uint32_t l, bool fourBytes) {
  std::uint32_t out = 0;
  for (int i = 0; i < (fourBytes ? 4 : 3); ++i) {
    out |= std::min<std::uint32_t>(255, ByteOf(d, i) + ((ByteOf(s, i) * l) >> 8)) << (8 * i);
  }
  return out;
}

enum class TOp {
  kDrawMasked,
  kDrawAlpha,
  kDrawAlphaMasked,
  kDrawAdd,
  kDrawAddMasked,
  kDrawColorMasked,
  kFillRectAlpha
};
constexpr TOp kOps[] = {TOp::kDrawMasked,   TOp::kDrawAlpha,     TOp::kDrawAlphaMasked,
                        TOp::kDrawAdd,      TOp::kDrawAddMasked, TOp::kDrawColorMasked,
                        TOp::kFillRectAlpha};
constexpr const char* kOpNames[] = {"DrawMasked",   "DrawAlpha",     "DrawAlphaMasked",
                                    "DrawAdd",      "DrawAddMasked", "DrawColorMasked",
                                    "FillRectAlpha"};

struct TArgs {
  TOp op;
  std::int32_t weight;  // alpha or level
  bool transparent;
  std::int32_t key;
  std::uint32_t pixel;  // of DrawColorMasked and FillRectAlpha
  bool fast;            // MMXAvailable
};

// The destination pixel after the operation, from source s, destination d and coverage m.
std::uint32_t Expected(const TArgs& a, std::uint32_t s, std::uint32_t d, std::uint32_t m) {
  // Alpha or level 0 and below draws nothing; DrawMasked takes none.
  if (a.weight <= 0 && a.op != TOp::kDrawMasked) return d;
  const auto w = static_cast<std::uint32_t>(std::clamp(a.weight, 0, 255));
  const bool keyed = a.key != -1 && s == static_cast<std::uint32_t>(a.key);
  switch (a.op) {
    case TOp::kDrawMasked:
      // No weight argument: coverage alone, 255 copying all four bytes.
      if (m == 0) return d;
      if (m == 255) return s;
      if (a.fast && d == s) return d;
      return Blend(s, d, m, a.fast);
    case TOp::kDrawAlpha:
      // The fast routine asks Transparent; the generic one always skips the key.
      if ((a.fast ? a.transparent : true) && keyed) return d;
      if (d == s) return d;
      return Blend(s, d, w, a.fast);
    case TOp::kDrawAlphaMasked:
      if (m == 0) return d;
      if (a.fast && d == s) return d;
      return Blend(s, d, a.fast && m == 255 ? w : (m * w) >> 8, a.fast);
    case TOp::kDrawAdd:
      if (keyed) return d;
      return Add(s, d, w, a.fast);
    case TOp::kDrawAddMasked: {
      if (m == 0) return d;
      const std::uint32_t l = a.fast && m == 255 ? w : (m * w) >> 8;
      if (a.fast && l == 0) return d;
      return Add(s, d, l, a.fast);
    }
    case TOp::kDrawColorMasked: {
      if (m == 0) return d;
      if (a.fast && d == a.pixel) return d;
      std::uint32_t k = (m * w) >> 8;
      if (a.fast && w == 255) k = m;
      if (a.fast && w < 255 && m == 255) k = w;
      return Blend(a.pixel, d, k, a.fast);
    }
    case TOp::kFillRectAlpha:
      if (d == a.pixel) return d;
      return Blend(a.pixel, d, w, a.fast);
  }
  return d;
}

std::uint32_t RandomPixel(std::mt19937& rng) {
  std::uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= std::uint32_t{RandomCoverage(rng)} << (8 * i);
  return v;
}

constexpr std::int32_t kSpecialWeights[] = {-7, 0, 1, 2, 127, 128, 254, 255, 256, 400, 511};

class BlitOracle : public orvi::test::TRowCodeTest {};

TEST_P(BlitOracle, ThirtyTwoBitBlendsFollowThePerByteFormulas) {
  constexpr int kW = 37, kH = 5;
  std::mt19937 rng(5151);
  for (const bool fast : {false, true}) {
    TMMXScope mmx(fast);
    for (const TOp op : kOps) {
      for (int trial = 0; trial < 60; ++trial) {
        TDIBX src, dst, mask;
        src.SetSize(kW, kH, 32);
        dst.SetSize(kW, kH, 32);
        mask.SetSize(kW, kH, 8);
        for (int y = 0; y < kH; ++y) {
          for (int x = 0; x < kW; ++x) {
            const std::uint32_t s = RandomPixel(rng);
            src.SetPixel(x, y, s);
            // A quarter of the destination pixels equal their source pixel, whose skips count.
            dst.SetPixel(x, y, rng() % 4 == 0 ? s : RandomPixel(rng));
            mask.SetPixel(x, y, std::uint32_t{RandomCoverage(rng)});
          }
        }
        TArgs a{op,
                trial % 3 == 0 ? kSpecialWeights[rng() % std::size(kSpecialWeights)]
                               : static_cast<std::int32_t>(rng() % 256),
                rng() % 2 == 0,
                -1,
                RandomPixel(rng),
                fast};
        // The key is a source pixel, -1 (no key) or a value no pixel has.
        switch (rng() % 3) {
          case 0:
            a.key = static_cast<std::int32_t>(src.GetPixel(static_cast<int>(rng() % kW), 0));
            break;
          case 1:
            a.key = -1;
            break;
          default:
            a.key = 0x12345678;
            break;
        }
        src.TransColor = a.key;
        // The fill pixel is at times a destination pixel, which the fills leave alone.
        if (rng() % 2 == 0) a.pixel = dst.GetPixel(static_cast<int>(rng() % kW), 1);
        const bool mirrorH = rng() % 3 == 0, flipV = rng() % 3 == 0;
        TDIBX before;
        before.SetSize(kW, kH, 32);
        for (int y = 0; y < kH; ++y)
          for (int x = 0; x < kW; ++x) before.SetPixel(x, y, dst.GetPixel(x, y));
        const TRect all{0, 0, kW, kH};
        switch (op) {
          case TOp::kDrawMasked:
            dst.DrawMasked(0, 0, src, all, mirrorH, flipV, mask);
            break;
          case TOp::kDrawAlpha:
            dst.DrawAlpha(0, 0, src, all, a.transparent, mirrorH, flipV, a.weight);
            break;
          case TOp::kDrawAlphaMasked:
            dst.DrawAlphaMasked(0, 0, src, all, mirrorH, flipV, mask, a.weight);
            break;
          case TOp::kDrawAdd:
            dst.DrawAdd(0, 0, src, all, a.transparent, mirrorH, flipV, a.weight);
            break;
          case TOp::kDrawAddMasked:
            dst.DrawAddMasked(0, 0, src, all, mirrorH, flipV, mask, a.weight);
            break;
          case TOp::kDrawColorMasked:
            dst.DrawColorMasked(0, 0, mask, all, mirrorH, flipV, a.pixel, a.weight);
            break;
          case TOp::kFillRectAlpha:
            dst.FillRectAlpha(all, a.pixel, a.weight);
            break;
        }
        for (int y = 0; y < kH; ++y) {
          for (int x = 0; x < kW; ++x) {
            // A mirrored or flipped read takes the source (and mask) pixel from the other end.
            const int sx = mirrorH ? kW - 1 - x : x, sy = flipV ? kH - 1 - y : y;
            const std::uint32_t s = src.GetPixel(sx, sy), d = before.GetPixel(x, y);
            const std::uint32_t m = mask.GetPixel(sx, sy);
            ASSERT_EQ(dst.GetPixel(x, y), Expected(a, s, d, m))
                << kOpNames[static_cast<int>(op)] << " mmx " << fast << " weight " << a.weight
                << " transparent " << a.transparent << " key " << a.key << " pixel " << a.pixel
                << " mirrorH " << mirrorH << " flipV " << flipV << " at (" << x << ", " << y
                << "): s " << s << " d " << d << " m " << m << " (trial " << trial << ")";
          }
        }
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(BlitOracleCodes, BlitOracle, testing::ValuesIn(orvi::test::kRowCodes),
                         [](const testing::TestParamInfo<TRowCode>& info) {
                           return orvi::RowCodeName(info.param);
                         });

}  // namespace
