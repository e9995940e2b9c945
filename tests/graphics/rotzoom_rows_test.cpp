// The memory surface's row-wise rotating draws against the per-pixel base routines, in every
// coding of the row routines and at both MMXAvailable settings: random angles, zooms, centres,
// positions, clips, keys, masks and alphas, mirrored and flipped, at 15, 16, 24 and 32 bits, with
// source rectangles inside, across and past the source and masks smaller than it. Every byte of
// the destination must be the base routine's.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>
#include <string>

#include "draw_cases.h"
#include "graphics/dibx_memory.h"
#include "row_code_scope.h"

namespace {

using orvi::TDIBX;
using orvi::TRect;
using orvi::TRowCode;
using orvi::test::TMMXScope;

using TReference = orvi::test::TBaseRoutines<TDIBX>;

// One seeded generator drives every choice, so the same build repeats the same cases and adding or
// removing an rng() call changes all that follow. Each iteration makes a source, a mask and a
// TReference destination, copies that destination into a plain TDIBX, issues the same draw on both
// and compares their stored bytes. The test parameter selects the row coding and TMMXScope the MMX
// setting, giving 2 x 4 x 300 = 2400 draws per coding.
constexpr int kDepths[] = {15, 16, 24, 32};
// Values sit on both sides of 255, since 300 already belongs to the additive range. Zero and
// negatives are absent: such a draw changes nothing, so comparing the results would show little.
constexpr int kAlphas[] = {1, 77, 128, 200, 254, 255, 256, 300, 400, 510, 511, 700};

// About a quarter of the values keep only the low two bits of each byte. At 16 bits that leaves 16
// possible values, so equal pixels, and with them matches of the key, become frequent.
std::uint32_t RandomPixel(std::mt19937& rng, int bitCount) {
  const std::uint32_t v = rng() % 4 == 0 ? rng() & 0x03030303 : rng();
  return bitCount == 32 ? v : bitCount == 24 ? v & 0xFFFFFF : v & 0xFFFF;
}

void Randomised(TDIBX& s, std::mt19937& rng, int w, int h, int bitCount) {
  s.SetSize(w, h, bitCount);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      s.SetPixel(x, y,
                 bitCount == 8 ? orvi::test::RandomCoverage(rng) : RandomPixel(rng, bitCount));
}

void CopyPixels(TDIBX& to, const TDIBX& from) {
  to.SetSize(from.GetWidth(), from.GetHeight(), from.GetBitCount());
  for (int y = 0; y < from.GetHeight(); ++y)
    for (int x = 0; x < from.GetWidth(); ++x) to.SetPixel(x, y, from.GetPixel(x, y));
  // Both destinations need the same clip, or the two draws would cover different pixels.
  to.ClipRect = from.ClipRect;
}

std::string Bytes(TDIBX& s) {
  std::string out;
  // Storage bytes rather than GetPixel values are compared, and only the pixels of each row: 5
  // pixels of 24 storage bits give 15 bytes, without any padding up to the pitch.
  const int bytes = s.GetStorageBitCount() / 8;
  for (int y = 0; y < s.GetHeight(); ++y) {
    const std::uint8_t* row = s.Lock(0, y);
    out.append(reinterpret_cast<const char*>(row), static_cast<std::size_t>(s.GetWidth() * bytes));
  }
  return out;
}

double RandomAngle(std::mt19937& rng) {
  switch (rng() % 6) {
    case 0:
      return 0.0;
    case 1:
      // The subtraction is unsigned and wraps for remainders below 4; the cast to int restores -4
      // to 3. Remainder 1 gives -3, an angle of -3 pi / 2.
      return static_cast<int>(rng() % 8 - 4) * std::numbers::pi / 2;
    default:
      return std::uniform_real_distribution<double>(-7.0, 7.0)(rng);
  }
}

// Exact 1 and 2 come up often, and the range stays above zero because a zoom of zero or less draws
// nothing.
double RandomZoom(std::mt19937& rng) {
  switch (rng() % 6) {
    case 0:
      return 1.0;
    case 1:
      return 2.0;
    default:
      return std::uniform_real_distribution<double>(0.2, 3.5)(rng);
  }
}

class RotZoomRows : public orvi::test::TRowCodeTest {};

TEST_P(RotZoomRows, MatchTheBaseRoutinesByteForByte) {
  std::mt19937 rng(20261219);
  for (const bool mmx : {false, true}) {
    TMMXScope scope(mmx);
    for (const int bitCount : kDepths) {
      for (int iteration = 0; iteration < 300; ++iteration) {
        const int w = 1 + static_cast<int>(rng() % 40), h = 1 + static_cast<int>(rng() % 24);
        TDIBX source;
        Randomised(source, rng, w, h, bitCount);
        switch (rng() % 3) {
          case 0:
            source.TransColor = -1;
            // Opaque white beside no key: drawn at 32 bits, the key at 16.
            source.SetPixel(0, 0, bitCount == 32 ? 0xFFFFFFFF : 0xFFFF);
            break;
          case 1:
            source.TransColor = static_cast<std::int32_t>(
                source.GetPixel(static_cast<int>(rng() % w), static_cast<int>(rng() % h)));
            break;
          default:
            // At 15 and 16 bits this sets a bit above any pixel value, so 0x1234 becomes the key
            // 0x11234; at 24 and 32 bits the key stays within the pixel's range.
            source.TransColor = static_cast<std::int32_t>(RandomPixel(rng, bitCount) | 0x10000);
            break;
        }
        TDIBX mask;
        const bool smallMask = rng() % 4 == 0;
        Randomised(mask, rng, smallMask ? 1 + static_cast<int>(rng() % w) : w,
                   smallMask ? 1 + static_cast<int>(rng() % h) : h, 8);
        TReference expected;
        Randomised(expected, rng, 20 + static_cast<int>(rng() % 50),
                   10 + static_cast<int>(rng() % 40), bitCount);
        if (rng() % 3 == 0) {
          const int l = static_cast<int>(rng() % 20) - 5, t = static_cast<int>(rng() % 12) - 3;
          expected.ClipRect = TRect{l, t, l + 1 + static_cast<int>(rng() % 60),
                                    t + 1 + static_cast<int>(rng() % 40)};
        }
        TDIBX actual;
        // Comes after the clip is set, as the copy takes the clip along with the pixels.
        CopyPixels(actual, expected);
        const int x = static_cast<int>(rng() % 70) - 10, y = static_cast<int>(rng() % 50) - 10;
        TRect r{0, 0, w, h};
        if (rng() % 3 == 0) {
          // The left edge runs from -1 to w and the width from 1 to w + 3 + 1, so a rectangle may
          // start before the source, reach past it or, at l = w, miss it entirely.
          const int l = static_cast<int>(rng() % (w + 2)) - 1,
                    t = static_cast<int>(rng() % (h + 2)) - 1;
          r = TRect{l, t, l + 1 + static_cast<int>(rng() % (w + 4)),
                    t + 1 + static_cast<int>(rng() % (h + 4))};
        }
        const double zoomX = RandomZoom(rng), zoomY = rng() % 2 ? zoomX : RandomZoom(rng);
        const double angle = RandomAngle(rng);
        const int cx = static_cast<int>(rng() % (w + 4)) - 2,
                  cy = static_cast<int>(rng() % (h + 4)) - 2;
        const bool transparent = rng() % 2 == 0;
        const bool mirrorH = rng() % 3 == 0, flipV = rng() % 3 == 0;
        const int alpha = kAlphas[rng() % std::size(kAlphas)];
        const bool masked = rng() % 2 == 0;
        if (masked) {
          expected.RotZoomDrawMasked(x, y, zoomX, zoomY, source, r, cx, cy, angle, mirrorH, flipV,
                                     mask, alpha);
          actual.RotZoomDrawMasked(x, y, zoomX, zoomY, source, r, cx, cy, angle, mirrorH, flipV,
                                   mask, alpha);
        } else {
          expected.RotZoomDraw(x, y, zoomX, zoomY, source, r, cx, cy, angle, transparent, mirrorH,
                               flipV, alpha);
          actual.RotZoomDraw(x, y, zoomX, zoomY, source, r, cx, cy, angle, transparent, mirrorH,
                             flipV, alpha);
        }
        // Stops at the first difference and prints the draw's settings. For a masked draw the
        // transparent flag printed has no effect, as that call does not take it.
        ASSERT_EQ(Bytes(actual), Bytes(expected))
            << "mmx " << mmx << " depth " << bitCount << " iteration " << iteration << " masked "
            << masked << " alpha " << alpha << " zoom " << zoomX << " x " << zoomY << " angle "
            << angle << " centre " << cx << ", " << cy << " at " << x << ", " << y << " mirrored "
            << mirrorH << " flipped " << flipV << " key " << source.TransColor << " transparent "
            << transparent;
      }
    }
  }
}

// GoogleTest needs these names to be distinct and made of letters, digits and underscores, which
// RowCodeName must keep to for every coding.
INSTANTIATE_TEST_SUITE_P(RotZoomCodes, RotZoomRows, testing::ValuesIn(orvi::test::kRowCodes),
                         [](const testing::TestParamInfo<TRowCode>& info) {
                           return orvi::RowCodeName(info.param);
                         });

}  // namespace
