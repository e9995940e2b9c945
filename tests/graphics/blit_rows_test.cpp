// The memory surface's row-wise draws and fills against the base routines, in every coding of
// the row routines (portable, SSE2, AVX2 where the processor has it): random surfaces, sizes,
// keys, masks, weights and clips, every destination alignment and both MMXAvailable settings,
// where every byte the row-wise routine leaves must be the one the per-pixel base routine leaves.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <tuple>
#include <utility>

#include "draw_cases.h"
#include "graphics/dibx_memory.h"
#include "row_code_scope.h"

namespace {

using orvi::TCustomDIBX;
using orvi::TDIBX;
using orvi::TRect;
using orvi::TRowCode;
using orvi::test::RandomCoverage;
using orvi::test::TMMXScope;
using orvi::test::TRowCodeScope;

constexpr int kDepths[] = {15, 16, 32};
constexpr int kWeights[] = {-5, 0, 1, 77, 128, 254, 255, 300};

std::uint32_t RandomPixel(std::mt19937& rng, int bitCount) {
  const std::uint32_t v = rng();
  // Few distinct values, so that equal source and destination pixels (the d == s skip) occur.
  const std::uint32_t narrowed = (rng() % 4 == 0) ? (v & 0x03030303) : v;
  return bitCount == 32 ? narrowed : (narrowed & 0xFFFF);
}

void Randomised(TDIBX& s, std::mt19937& rng, int w, int h, int bitCount) {
  s.SetSize(w, h, bitCount);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      s.SetPixel(x, y, bitCount == 8 ? RandomCoverage(rng) : RandomPixel(rng, bitCount));
}

void CopyPixels(TDIBX& to, const TDIBX& from, int bitCount) {
  to.SetSize(from.GetWidth(), from.GetHeight(), bitCount);
  for (int y = 0; y < from.GetHeight(); ++y)
    for (int x = 0; x < from.GetWidth(); ++x) to.SetPixel(x, y, from.GetPixel(x, y));
  to.ClipRect = from.ClipRect;
}

// The image memory of every row, pixel bytes only (the padding is not drawn by either routine).
std::string Bytes(TDIBX& s) {
  std::string out;
  const int bytes = s.GetStorageBitCount() / 8;
  for (int y = 0; y < s.GetHeight(); ++y) {
    const std::uint8_t* row = s.Lock(0, y);
    out.append(reinterpret_cast<const char*>(row), static_cast<std::size_t>(s.GetWidth() * bytes));
  }
  return out;
}

enum class TOp {
  kDraw,
  kDrawKeyed,
  kDrawMasked,
  kDrawAlpha,
  kDrawAlphaKeyed,
  kDrawAlphaMasked,
  kDrawAdd,
  kDrawAddMasked,
  kDrawColorMasked,
  kFillRect,
  kFillRectAlpha,
  kFillRectAdd,
  kFillRectSub,
};

constexpr TOp kOps[] = {TOp::kDraw,       TOp::kDrawKeyed,      TOp::kDrawMasked,
                        TOp::kDrawAlpha,  TOp::kDrawAlphaKeyed, TOp::kDrawAlphaMasked,
                        TOp::kDrawAdd,    TOp::kDrawAddMasked,  TOp::kDrawColorMasked,
                        TOp::kFillRect,   TOp::kFillRectAlpha,  TOp::kFillRectAdd,
                        TOp::kFillRectSub};

// One draw's arguments besides the surfaces.
struct TDrawArgs {
  int x = 0, y = 0;
  TRect r;
  int weight = 128;
  bool mirrorH = false, flipV = false;
};

// The reference the memory surface's row routines are held to: the base routines, pixel by
// pixel.
using TReference = orvi::test::TBaseRoutines<TDIBX>;

// Runs the operation on `dst`: a TDIBX draws through its row routines, a TReference through the
// base routines.
void DrawOp(TOp op, TDIBX& dst, TDIBX& src, TDIBX& mask, const TDrawArgs& a) {
  const bool keyed = op == TOp::kDrawKeyed || op == TOp::kDrawAlphaKeyed;
  // The fill colour is a source pixel, so that some destination pixels may already equal it
  // (their skip); at 16 bits with a bit above the word that the fills must ignore. The fills'
  // rectangle is the draw's, moved to the position and widened.
  const TRect fill{a.x + a.r.Left, a.y + a.r.Top, a.x + a.r.Right + 3, a.y + a.r.Bottom};
  const std::uint32_t pixel = src.GetPixel(0, 0) | (src.GetBitCount() == 32 ? 0 : 0x10000);
  switch (op) {
    case TOp::kDraw:
    case TOp::kDrawKeyed:
      dst.Draw(a.x, a.y, src, a.r, keyed, a.mirrorH, a.flipV);
      break;
    case TOp::kDrawMasked:
      dst.DrawMasked(a.x, a.y, src, a.r, a.mirrorH, a.flipV, mask);
      break;
    case TOp::kDrawAlpha:
    case TOp::kDrawAlphaKeyed:
      dst.DrawAlpha(a.x, a.y, src, a.r, keyed, a.mirrorH, a.flipV, a.weight);
      break;
    case TOp::kDrawAlphaMasked:
      dst.DrawAlphaMasked(a.x, a.y, src, a.r, a.mirrorH, a.flipV, mask, a.weight);
      break;
    case TOp::kDrawAdd:
      dst.DrawAdd(a.x, a.y, src, a.r, false, a.mirrorH, a.flipV, a.weight);
      break;
    case TOp::kDrawAddMasked:
      dst.DrawAddMasked(a.x, a.y, src, a.r, a.mirrorH, a.flipV, mask, a.weight);
      break;
    case TOp::kDrawColorMasked:
      dst.DrawColorMasked(a.x, a.y, mask, a.r, a.mirrorH, a.flipV, pixel, a.weight);
      break;
    case TOp::kFillRect:
      dst.FillRect(fill, pixel);
      break;
    case TOp::kFillRectAlpha:
      dst.FillRectAlpha(fill, pixel, a.weight);
      break;
    case TOp::kFillRectAdd:
      dst.FillRectAdd(fill, pixel);
      break;
    case TOp::kFillRectSub:
      dst.FillRectSub(fill, pixel);
      break;
  }
}

class BlitRows : public orvi::test::TRowCodeTest {};

// Every width 1..67 at every destination offset 0..7, so that each register width meets every
// start alignment and every remainder; the rest (keys, masks, weights, clips, source cuts) is
// random.
TEST_P(BlitRows, MatchTheBaseRoutinesByteForByte) {
  std::mt19937 rng(20261219);
  for (const bool mmx : {false, true}) {
    TMMXScope scope(mmx);
    for (const int bitCount : kDepths) {
      for (const TOp op : kOps) {
        for (int offset = 0; offset < 8; ++offset) {
          for (int w = 1; w <= 67; ++w) {
            const int h = 1 + static_cast<int>(rng() % 3);
            TDIBX src;
            Randomised(src, rng, w, h, bitCount);
            const int keyChoice = static_cast<int>(rng() % 4);
            // With no key (-1), an all-ones pixel in the source: the keyed copy still takes the
            // narrowed -1 as the key at 16 bits, and nothing takes it as a key at 32 bits.
            if (keyChoice == 0) {
              src.SetPixel(static_cast<int>(rng() % w), 0, bitCount == 32 ? 0xFFFFFFFF : 0xFFFF);
            }
            src.TransColor =
                keyChoice == 0 ? -1
                : keyChoice == 1
                    ? static_cast<std::int32_t>(src.GetPixel(static_cast<int>(rng() % w), 0))
                : keyChoice == 2 ? static_cast<std::int32_t>(RandomPixel(rng, bitCount))
                                 : static_cast<std::int32_t>(src.GetPixel(0, 0) | 0x10000);
            // The mask is mostly the source's size, sometimes smaller, so that its cut shows.
            TDIBX mask;
            const bool smallMask = rng() % 4 == 0;
            Randomised(mask, rng, smallMask ? 1 + static_cast<int>(rng() % w) : w,
                       smallMask ? 1 + static_cast<int>(rng() % h) : h, 8);
            TReference expected;
            Randomised(expected, rng, 8 + w + static_cast<int>(rng() % 5),
                       h + static_cast<int>(rng() % 4), bitCount);
            if (rng() % 3 == 0) {
              const int l = static_cast<int>(rng() % 6) - 2, t = static_cast<int>(rng() % 4) - 1;
              expected.ClipRect = TRect{l, t, l + 1 + static_cast<int>(rng() % 80),
                                        t + 1 + static_cast<int>(rng() % 12)};
            }
            TDIBX actual;
            CopyPixels(actual, expected, bitCount);
            TDrawArgs a;
            a.x = offset - (rng() % 8 == 0 ? 3 : 0);
            a.y = static_cast<int>(rng() % 3) - 1;
            // Mostly the whole source, so that the full width reaches the row routines.
            const bool whole = rng() % 2 == 0;
            const int sl = whole ? 0 : static_cast<int>(rng() % 4) - 1;
            const int st = whole ? 0 : static_cast<int>(rng() % 3) - 1;
            a.r = whole ? TRect{0, 0, w, h}
                        : TRect{sl, st, sl + 1 + static_cast<int>(rng() % (w + 2)),
                                st + 1 + static_cast<int>(rng() % (h + 2))};
            a.weight = kWeights[rng() % std::size(kWeights)];
            a.mirrorH = rng() % 3 == 0;
            a.flipV = rng() % 3 == 0;
            DrawOp(op, expected, src, mask, a);
            DrawOp(op, actual, src, mask, a);
            ASSERT_EQ(Bytes(actual), Bytes(expected))
                << "mmx " << mmx << " depth " << bitCount << " op " << static_cast<int>(op)
                << " offset " << offset << " width " << w << " weight " << a.weight << " key "
                << src.TransColor;
          }
        }
      }
    }
  }
}

// Mirrored and flipped draws, which the rows read backwards, beside the draws the row-wise
// routines hand back to the base routines: the surface onto itself, and a source of other
// storage.
TEST_P(BlitRows, MirroredFlippedAndFallBackDraws) {
  std::mt19937 rng(7);
  for (const bool mmx : {false, true}) {
    TMMXScope scope(mmx);
    for (const int bitCount : kDepths) {
      TDIBX src;
      Randomised(src, rng, 13, 5, bitCount);
      src.TransColor = static_cast<std::int32_t>(src.GetPixel(3, 1));
      TDIBX mask;
      Randomised(mask, rng, 13, 5, 8);
      for (const TOp op : kOps) {
        if (op >= TOp::kFillRect) continue;  // the fills have no source to mirror or share
        for (const auto& [mirror, flip, self] :
             {std::tuple{true, false, false}, std::tuple{false, true, false},
              std::tuple{true, true, false}, std::tuple{false, false, true}}) {
          if (self && op == TOp::kDrawColorMasked) continue;  // its mask is its only source
          TReference expected;
          Randomised(expected, rng, 17, 7, bitCount);
          TDIBX actual;
          CopyPixels(actual, expected, bitCount);
          TDrawArgs a{2, 1, TRect{0, 0, 13, 5}, 100, mirror, flip};
          DrawOp(op, expected, self ? expected : src, mask, a);
          DrawOp(op, actual, self ? actual : src, mask, a);
          ASSERT_EQ(Bytes(actual), Bytes(expected)) << bitCount << " " << static_cast<int>(op);
        }
      }
      // Another storage depth draws nothing through either route, and neither does a mask that
      // is not 8-bit.
      TDIBX other;
      Randomised(other, rng, 13, 5, bitCount == 32 ? 16 : 32);
      for (const TOp op : kOps) {
        if (op >= TOp::kFillRect) continue;
        TDIBX target;
        Randomised(target, rng, 17, 7, bitCount);
        const std::string before = Bytes(target);
        DrawOp(op, target, op == TOp::kDrawColorMasked ? src : other, other,
               TDrawArgs{0, 0, TRect{0, 0, 13, 5}, 100});
        EXPECT_EQ(Bytes(target), before) << bitCount << " " << static_cast<int>(op);
      }
    }
  }
}

// Every pair of channel values of 15- and 16-bit pixels, each channel of a source pixel holding
// its column and each channel of the destination its row, through the translucent and additive
// draws and their masked forms at a few weights, against the formulas in channel units.
TEST_P(BlitRows, SixteenBitChannelsMatchTheFormula) {
  for (const int bitCount : {15, 16}) {
    const int redShift = bitCount == 16 ? 11 : 10;
    const std::uint32_t greenMax = bitCount == 16 ? 63 : 31;
    const auto pixel = [&](std::uint32_t v) {
      return ((v & 31) << redShift) | ((v & greenMax) << 5) | (v & 31);
    };
    TDIBX src, mask;
    src.SetSize(64, 64, bitCount);
    mask.SetSize(64, 64, 8);
    mask.Fill(255);
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 64; ++x) src.SetPixel(x, y, pixel(static_cast<std::uint32_t>(x)));
    for (const int weight : {1, 100, 128, 254, 255}) {
      for (const int op : {0, 1, 2, 3}) {
        SCOPED_TRACE(std::to_string(bitCount) + " bits, weight " + std::to_string(weight) +
                     ", op " + std::to_string(op));
        TDIBX dst;
        dst.SetSize(64, 64, bitCount);
        for (int y = 0; y < 64; ++y)
          for (int x = 0; x < 64; ++x) dst.SetPixel(x, y, pixel(static_cast<std::uint32_t>(y)));
        const TRect all{0, 0, 64, 64};
        // The masked forms at full coverage weigh (255 * weight) >> 8 at these depths.
        const std::uint32_t w = op < 2 ? static_cast<std::uint32_t>(weight)
                                       : (255 * static_cast<std::uint32_t>(weight)) >> 8;
        switch (op) {
          case 0:
            dst.DrawAlpha(0, 0, src, all, false, false, false, weight);
            break;
          case 1:
            dst.DrawAdd(0, 0, src, all, false, false, false, weight);
            break;
          case 2:
            dst.DrawAlphaMasked(0, 0, src, all, false, false, mask, weight);
            break;
          default:
            dst.DrawAddMasked(0, 0, src, all, false, false, mask, weight);
            break;
        }
        for (int y = 0; y < 64; ++y) {
          for (int x = 0; x < 64; ++x) {
            std::uint32_t want = 0;
            const bool skipped =
                (op == 0 || (op == 2 && orvi::MMXAvailable)) &&
                pixel(static_cast<std::uint32_t>(x)) == pixel(static_cast<std::uint32_t>(y));
            for (const auto& [shift, max] :
                 {std::pair{redShift, 31u}, std::pair{5, greenMax}, std::pair{0, 31u}}) {
              const std::uint32_t cs = static_cast<std::uint32_t>(x) & max;
              const std::uint32_t cd = static_cast<std::uint32_t>(y) & max;
              const std::uint32_t c = skipped       ? cd
                                      : op % 2 == 0 ? (w * cs + (255 - w) * cd) / 256
                                                    : std::min(max, cd + cs * w / 256);
              want |= c << shift;
            }
            ASSERT_EQ(dst.GetPixel(x, y), want) << "source " << x << " destination " << y;
          }
        }
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(BlitCodes, BlitRows, testing::ValuesIn(orvi::test::kRowCodes),
                         [](const testing::TestParamInfo<TRowCode>& info) {
                           return orvi::RowCodeName(info.param);
                         });

}  // namespace
