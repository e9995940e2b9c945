// The memory surface's row-wise tile fills against the per-pixel base routines, in every coding
// of the row routines and at both MMXAvailable settings: random zooms, phases, offsets, mirrors,
// flips, keys, masks (some smaller than the source), alphas, rectangles and clips, at 8, 15, 16,
// 24 and 32 bits. Every pixel must be the base routine's, and no byte outside the destination's
// rows may change.

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "draw_cases.h"
#include "graphics/dibx_memory.h"
#include "row_code_scope.h"

namespace {

using orvi::TDIBX;
using orvi::TRect;
using orvi::TRowCode;
using orvi::test::TGuardedDIBX;
using orvi::test::TMMXScope;

using TReference = orvi::test::TBaseRoutines<TDIBX>;

// The values sit around the limits where the mode changes: 0 and 256 draw nothing in
// TileFillAlpha, 255 copies, 300 adds at 44, and 600 or -1 adds at 255.
constexpr int kAlphas[] = {0, 1, 77, 128, 254, 255, 256, 257, 300, 511, 600, -1, -300};
constexpr double kZooms[] = {0.25, 0.3, 0.5, 0.75, 1, 1.5, 2, 3, 7.9, 1.0 / 3};

// Both ends are included, so hi must not be below lo: hi = lo - 1 would make the modulus 0. The
// range -8 to 8 gives rng() % 17 - 8.
int Between(std::mt19937& rng, int lo, int hi) {
  return lo + static_cast<int>(rng() % static_cast<std::uint32_t>(hi - lo + 1));
}

// About a quarter of the values keep only the low two bits of each byte. At 8 bits those pixels
// are 0 to 3, so repeats and hits on the colour key are frequent. Depth 15 takes the default
// branch and may carry bit 15.
std::uint32_t RandomPixel(std::mt19937& rng, int bitCount) {
  const std::uint32_t v = rng() % 4 == 0 ? rng() & 0x03030303 : rng();
  switch (bitCount) {
    case 8:
      return v & 0xFF;
    case 24:
      return v & 0xFFFFFF;
    case 32:
      return v;
    default:
      return v & 0xFFFF;
  }
}

void Randomised(TDIBX& s, std::mt19937& rng, int w, int h, int bitCount) {
  s.SetSize(w, h, bitCount);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) s.SetPixel(x, y, RandomPixel(rng, bitCount));
}

// Reads row by row through GetPixel, so pixel (x, y) is at index y * width + x and two surfaces
// compare by value, whatever their row layout.
std::vector<std::uint32_t> Pixels(const TDIBX& s) {
  std::vector<std::uint32_t> out;
  for (int y = 0; y < s.GetHeight(); ++y)
    for (int x = 0; x < s.GetWidth(); ++x) out.push_back(s.GetPixel(x, y));
  return out;
}

struct TScene {
  int DestW, DestH, SourceW, SourceH;
};

// Half the zooms come from the table, the rest from 0.05 up to just under 8.05. None is zero or
// negative here.
double RandomZoom(std::mt19937& rng) {
  if (rng() % 2) return kZooms[rng() % std::size(kZooms)];
  return 0.05 + (rng() % 100000) / 12500.0;
}

// One random fill of each kind on the reference and on a guarded memory surface.
void CompareOnce(std::mt19937& rng, int bitCount, const TScene& scene, int iteration) {
  TDIBX source;
  Randomised(source, rng, scene.SourceW, scene.SourceH, bitCount);
  // Three kinds of key. As 32 bits, -1 equals the pixel 0xFFFFFFFF, so that pixel is planted at
  // depth 32. The second kind is taken from the source and so occurs in it. The last has bit 16
  // set, which no pixel of 8, 15 or 16 bits can equal.
  switch (rng() % 3) {
    case 0:
      source.TransColor = -1;
      source.SetPixel(0, 0, bitCount == 32 ? 0xFFFFFFFF : 0xFFFF);
      break;
    case 1:
      source.TransColor = static_cast<std::int32_t>(source.GetPixel(
          static_cast<int>(rng() % scene.SourceW), static_cast<int>(rng() % scene.SourceH)));
      break;
    default:
      source.TransColor = static_cast<std::int32_t>(RandomPixel(rng, bitCount) | 0x10000);
      break;
  }
  TDIBX mask;
  const bool smallMask = rng() % 4 == 0;
  const int maskW = smallMask ? Between(rng, 1, scene.SourceW) : scene.SourceW;
  const int maskH = smallMask ? Between(rng, 1, scene.SourceH) : scene.SourceH;
  mask.SetSize(maskW, maskH, 8);
  for (int y = 0; y < maskH; ++y)
    for (int x = 0; x < maskW; ++x) mask.SetPixel(x, y, orvi::test::RandomCoverage(rng));
  TReference expected;
  Randomised(expected, rng, scene.DestW, scene.DestH, bitCount);
  // The guarded surface starts as a copy of the reference. Pixels that the fill leaves alone are
  // compared too, so a different background would fail the test.
  TGuardedDIBX actual;
  actual.SetSize(scene.DestW, scene.DestH, bitCount);
  for (int y = 0; y < scene.DestH; ++y)
    for (int x = 0; x < scene.DestW; ++x) actual.SetPixel(x, y, expected.GetPixel(x, y));
  if (rng() % 3 == 0) {
    const int l = Between(rng, -8, scene.DestW / 2), t = Between(rng, -4, scene.DestH / 2);
    const TRect clip{l, t, l + Between(rng, 1, scene.DestW + 8),
                     t + Between(rng, 1, scene.DestH + 8)};
    expected.ClipRect = clip;
    actual.ClipRect = clip;
  }
  // The rectangle may start up to half a surface before the left or top edge, and its width or
  // height may be 0, so cut and empty fills both occur.
  const int dl = Between(rng, -scene.DestW / 2, scene.DestW - 1);
  const int dt = Between(rng, -scene.DestH / 2, scene.DestH - 1);
  const TRect rect = rng() % 4 == 0 ? TRect{0, 0, scene.DestW, scene.DestH}
                                    : TRect{dl, dt, dl + Between(rng, 0, scene.DestW * 3 / 2),
                                            dt + Between(rng, 0, scene.DestH * 3 / 2)};
  const int offsetX = Between(rng, -200, 200), offsetY = Between(rng, -200, 200);
  const double zoomX = RandomZoom(rng), zoomY = RandomZoom(rng);
  const bool transparent = rng() % 2 == 0;
  const bool mirrorH = rng() % 2 == 0, flipV = rng() % 2 == 0;
  const int alpha = kAlphas[rng() % std::size(kAlphas)];
  const int op = static_cast<int>(rng() % 3);
  // All random values are drawn before this loop, which never touches rng, so both surfaces get
  // the same call with the same arguments.
  for (TDIBX* d : {static_cast<TDIBX*>(&expected), static_cast<TDIBX*>(&actual)}) {
    switch (op) {
      case 0:
        d->TileFillAlpha(rect, source, zoomX, zoomY, offsetX, offsetY, transparent, mirrorH, flipV,
                         alpha);
        break;
      case 1:
        d->TileFillMasked(rect, source, zoomX, zoomY, offsetX, offsetY, mirrorH, flipV, mask,
                          alpha);
        break;
      default:
        d->TileFill(rect, source, offsetX, offsetY, mirrorH, flipV);
        break;
    }
  }
  // A fatal assertion in a helper returns from the helper alone. The tests therefore ask
  // HasFatalFailure() after each call, or they would go on to the next scene.
  ASSERT_EQ(actual.FirstBrokenGuard(), -1) << "iteration " << iteration << " op " << op;
  ASSERT_EQ(Pixels(actual), Pixels(expected))
      << "mmx " << orvi::MMXAvailable << " depth " << bitCount << " iteration " << iteration
      << " op " << op << " alpha " << alpha << " rect " << rect.Left << "," << rect.Top << ","
      << rect.Right << "," << rect.Bottom << " zoom " << zoomX << "," << zoomY << " offset "
      << offsetX << "," << offsetY << " mirrored " << mirrorH << " flipped " << flipV << " key "
      << source.TransColor << " transparent " << transparent << " source " << scene.SourceW << "x"
      << scene.SourceH;
}

// The parameter is a TRowCode, so each test below runs once for each entry of kRowCodes.
class TileRows : public orvi::test::TRowCodeTest {};

TEST_P(TileRows, MatchTheBaseRoutinesPixelForPixel) {
  // The fixed seed gives each row coding the same scenes. The generator runs on across the MMX
  // settings and depths, so those see different ones.
  std::mt19937 rng(61);
  for (const bool mmx : {false, true}) {
    TMMXScope scope(mmx);
    for (const int bitCount : orvi::test::kDrawDepths) {
      for (int iteration = 0; iteration < 400; ++iteration) {
        // Braced initialisers are evaluated left to right, which ties the four sizes to a fixed
        // order of random draws.
        const TScene scene{Between(rng, 1, 60), Between(rng, 1, 30), Between(rng, 1, 20),
                           Between(rng, 1, 12)};
        CompareOnce(rng, bitCount, scene, iteration);
        if (HasFatalFailure()) return;
      }
    }
  }
}

// A full-HD wide destination, wider than any fixed column table, from small and large sources.
TEST_P(TileRows, MatchTheBaseRoutinesOnAWideScreen) {
  std::mt19937 rng(1920);
  TMMXScope scope(true);
  for (const int bitCount : {16, 32}) {
    for (int iteration = 0; iteration < 12; ++iteration) {
      // Odd iterations use a source wider than the destination, even ones a 64-wide source that
      // repeats 30 times across 1920 columns at zoom 1. Few rows keep the per-pixel comparison
      // short.
      const TScene scene{1920, 5, iteration % 2 ? 3000 : 64, 4};
      CompareOnce(rng, bitCount, scene, iteration);
      if (HasFatalFailure()) return;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(TileCodes, TileRows, testing::ValuesIn(orvi::test::kRowCodes),
                         [](const testing::TestParamInfo<TRowCode>& info) {
                           // GoogleTest appends this name to the test's name, so it must be unique
                           // among the codings and made of letters, digits and underscores.
                           return orvi::RowCodeName(info.param);
                         });

}  // namespace
