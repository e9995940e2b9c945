// The memory surface's row-wise draws against the base routines: random surfaces, positions,
// sizes, keys, weights, clips and both MMXAvailable settings, where every byte the row-wise draw
// leaves must be the one the per-pixel base routine leaves.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <tuple>

#include "graphics/dibx_memory.h"

namespace {

using orvi::TCustomDIBX;
using orvi::TDIBX;
using orvi::TRect;

struct TMMXScope {
  bool saved = orvi::MMXAvailable;
  explicit TMMXScope(bool value) { orvi::MMXAvailable = value; }
  ~TMMXScope() { orvi::MMXAvailable = saved; }
};

constexpr int kDepths[] = {15, 16, 32};
constexpr int kWeights[] = {0, 1, 128, 254, 255, 300};

std::uint32_t RandomPixel(std::mt19937& rng, int bitCount) {
  const std::uint32_t v = rng();
  // Few distinct values, so that equal source and destination pixels (the d == s skip) occur.
  const std::uint32_t narrowed = (rng() % 4 == 0) ? (v & 0x03030303) : v;
  return bitCount == 32 ? narrowed : (narrowed & 0xFFFF);
}

void Randomised(TDIBX& s, std::mt19937& rng, int w, int h, int bitCount) {
  s.SetSize(w, h, bitCount);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) s.SetPixel(x, y, RandomPixel(rng, bitCount));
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

enum class TOp { kDraw, kDrawKeyed, kDrawAlpha, kDrawAlphaKeyed, kDrawAdd, kFillRectAlpha };

constexpr TOp kOps[] = {TOp::kDraw,    TOp::kDrawKeyed,     TOp::kDrawAlpha,
                        TOp::kDrawAlphaKeyed, TOp::kDrawAdd, TOp::kFillRectAlpha};

void DrawOp(TOp op, TDIBX& dst, TDIBX& src, int x, int y, const TRect& r, int weight, bool base) {
  const bool keyed = op == TOp::kDrawKeyed || op == TOp::kDrawAlphaKeyed;
  switch (op) {
    case TOp::kDraw:
    case TOp::kDrawKeyed:
      if (base)
        dst.TCustomDIBX::Draw(x, y, src, r, keyed, false, false);
      else
        dst.Draw(x, y, src, r, keyed, false, false);
      break;
    case TOp::kDrawAlpha:
    case TOp::kDrawAlphaKeyed:
      if (base)
        dst.TCustomDIBX::DrawAlpha(x, y, src, r, keyed, false, false, weight);
      else
        dst.DrawAlpha(x, y, src, r, keyed, false, false, weight);
      break;
    case TOp::kDrawAdd:
      if (base)
        dst.TCustomDIBX::DrawAdd(x, y, src, r, false, false, false, weight);
      else
        dst.DrawAdd(x, y, src, r, false, false, false, weight);
      break;
    case TOp::kFillRectAlpha: {
      // The fill colour is a source pixel, so that some destination pixels may already equal it
      // (their skip); the rectangle is the draw's, moved to the position.
      const TRect fill{x + r.Left, y + r.Top, x + r.Right + 3, y + r.Bottom};
      const std::uint32_t pixel = src.GetPixel(0, 0) | (src.GetBitCount() == 32 ? 0 : 0x10000);
      if (base)
        dst.TCustomDIBX::FillRectAlpha(fill, pixel, weight);
      else
        dst.FillRectAlpha(fill, pixel, weight);
      break;
    }
  }
}

TEST(BlitRows, MatchTheBaseRoutinesByteForByte) {
  std::mt19937 rng(20261219);
  for (const bool mmx : {false, true}) {
    TMMXScope scope(mmx);
    for (const int bitCount : kDepths) {
      for (const TOp op : kOps) {
        for (int iteration = 0; iteration < 24; ++iteration) {
          const int w = 1 + static_cast<int>(rng() % 67);
          const int h = 1 + static_cast<int>(rng() % 9);
          TDIBX src;
          Randomised(src, rng, w, h, bitCount);
          const int keyChoice = static_cast<int>(rng() % 3);
          // With no key (-1), an all-ones pixel in the source: the keyed copy still takes the
          // narrowed -1 as the key at 16 bits, and nothing takes it as a key at 32 bits.
          if (keyChoice == 0) {
            src.SetPixel(static_cast<int>(rng() % w), 0, bitCount == 32 ? 0xFFFFFFFF : 0xFFFF);
          }
          src.TransColor = keyChoice == 0   ? -1
                           : keyChoice == 1 ? static_cast<std::int32_t>(src.GetPixel(
                                                  static_cast<int>(rng() % w), 0))
                                            : static_cast<std::int32_t>(RandomPixel(rng, bitCount));
          TDIBX expected;
          Randomised(expected, rng, 8 + w + static_cast<int>(rng() % 5), h + static_cast<int>(rng() % 4),
                     bitCount);
          if (rng() % 2 == 0) {
            const int l = static_cast<int>(rng() % 6) - 2, t = static_cast<int>(rng() % 4) - 1;
            expected.ClipRect = TRect{l, t, l + 1 + static_cast<int>(rng() % 80),
                                      t + 1 + static_cast<int>(rng() % 12)};
          }
          TDIBX actual;
          CopyPixels(actual, expected, bitCount);
          const int dx = static_cast<int>(rng() % 8) - (rng() % 5 == 0 ? 3 : 0);
          const int dy = static_cast<int>(rng() % 3) - 1;
          const int sl = static_cast<int>(rng() % 4) - 1, st = static_cast<int>(rng() % 3) - 1;
          const TRect r{sl, st, sl + 1 + static_cast<int>(rng() % (w + 2)),
                        st + 1 + static_cast<int>(rng() % (h + 2))};
          const int weight = kWeights[rng() % std::size(kWeights)];
          DrawOp(op, expected, src, dx, dy, r, weight, true);
          DrawOp(op, actual, src, dx, dy, r, weight, false);
          ASSERT_EQ(Bytes(actual), Bytes(expected))
              << "mmx " << mmx << " depth " << bitCount << " op " << static_cast<int>(op)
              << " iteration " << iteration << " weight " << weight << " key " << src.TransColor;
        }
      }
    }
  }
}

// Sources the row-wise draws hand back to the base routines: mirrored or flipped draws, the
// surface onto itself, and a source of other storage.
TEST(BlitRows, FallBackWhereRowsDoNotApply) {
  std::mt19937 rng(7);
  for (const bool mmx : {false, true}) {
    TMMXScope scope(mmx);
    for (const int bitCount : kDepths) {
      TDIBX src;
      Randomised(src, rng, 13, 5, bitCount);
      src.TransColor = static_cast<std::int32_t>(src.GetPixel(3, 1));
      for (const TOp op : kOps) {
        if (op == TOp::kFillRectAlpha) continue;  // it has no source to mirror or share
        for (const auto& [mirror, flip, self] :
             {std::tuple{true, false, false}, std::tuple{false, true, false},
              std::tuple{false, false, true}}) {
          TDIBX expected;
          Randomised(expected, rng, 17, 7, bitCount);
          TDIBX actual;
          CopyPixels(actual, expected, bitCount);
          const TRect r{0, 0, 13, 5};
          if (self) {
            DrawOp(op, expected, expected, 2, 1, r, 128, true);
            DrawOp(op, actual, actual, 2, 1, r, 128, false);
          } else if (op == TOp::kDraw || op == TOp::kDrawKeyed) {
            expected.TCustomDIBX::Draw(1, 1, src, r, op == TOp::kDrawKeyed, mirror, flip);
            actual.Draw(1, 1, src, r, op == TOp::kDrawKeyed, mirror, flip);
          } else if (op == TOp::kDrawAdd) {
            expected.TCustomDIBX::DrawAdd(1, 1, src, r, false, mirror, flip, 200);
            actual.DrawAdd(1, 1, src, r, false, mirror, flip, 200);
          } else {
            expected.TCustomDIBX::DrawAlpha(1, 1, src, r, op == TOp::kDrawAlphaKeyed, mirror,
                                            flip, 100);
            actual.DrawAlpha(1, 1, src, r, op == TOp::kDrawAlphaKeyed, mirror, flip, 100);
          }
          ASSERT_EQ(Bytes(actual), Bytes(expected)) << bitCount << " " << static_cast<int>(op);
        }
      }
      // Another storage depth draws nothing through either route.
      TDIBX other;
      Randomised(other, rng, 13, 5, bitCount == 32 ? 16 : 32);
      TDIBX expected;
      Randomised(expected, rng, 17, 7, bitCount);
      TDIBX actual;
      CopyPixels(actual, expected, bitCount);
      expected.TCustomDIBX::DrawAlpha(0, 0, other, TRect{0, 0, 13, 5}, false, false, false, 100);
      actual.DrawAlpha(0, 0, other, TRect{0, 0, 13, 5}, false, false, false, 100);
      EXPECT_EQ(Bytes(actual), Bytes(expected));
    }
  }
}

}  // namespace
