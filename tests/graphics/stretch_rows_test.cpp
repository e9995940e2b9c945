// The memory surface's row-wise stretches against the per-pixel base routines, in every coding
// of the row routines and at both MMXAvailable settings: random destination and source
// rectangles (inside, across and past the source), clips, keys, masks (some smaller than the
// source), alphas and levels, mirrored and flipped, at 8, 15, 16, 24 and 32 bits. Every byte of
// the destination must be the base routine's.

#include <gtest/gtest.h>

#include <cstdint>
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

constexpr int kDepths[] = {8, 15, 16, 24, 32};
// Values outside 0..255 are in the list on purpose: a copying draw compares alpha unsigned, so -1
// and -300 copy just as 300 does, while 0 draws nothing.
constexpr int kAlphas[] = {0, 1, 77, 128, 200, 254, 255, 256, 300, 511, -1, -300};

// A quarter of the pixels keep only the low two bits of each byte. At 8 bits that leaves four
// values, so pixels equal to the key or to the destination turn up often. Depth 15 takes the
// default branch, so its unused top bit is random too.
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

void RandomMask(TDIBX& s, std::mt19937& rng, int w, int h) {
  s.SetSize(w, h, 8);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) s.SetPixel(x, y, orvi::test::RandomCoverage(rng));
}

// Copies pixels and clip but not TransColor; the draws take their key from the source surface.
void CopyPixels(TDIBX& to, const TDIBX& from) {
  to.SetSize(from.GetWidth(), from.GetHeight(), from.GetBitCount());
  for (int y = 0; y < from.GetHeight(); ++y)
    for (int x = 0; x < from.GetWidth(); ++x) to.SetPixel(x, y, from.GetPixel(x, y));
  to.ClipRect = from.ClipRect;
}

std::string Bytes(TDIBX& s) {
  std::string out;
  // Rounding up gives whole bytes per pixel, for example (24 + 7) / 8 = 3.
  const int bytes = (s.GetStorageBitCount() + 7) / 8;
  for (int y = 0; y < s.GetHeight(); ++y) {
    // Each row is locked by itself and only width * bytes are taken, so row order and padding in
    // memory stay out of the comparison.
    const std::uint8_t* row = s.Lock(0, y);
    out.append(reinterpret_cast<const char*>(row), static_cast<std::size_t>(s.GetWidth() * bytes));
  }
  return out;
}

// Both ends are included, and hi must not be below lo: hi = lo - 1 would divide by zero. The
// remainder is cast to int before lo is added, so a negative lo works.
int Between(std::mt19937& rng, int lo, int hi) {
  return lo + static_cast<int>(rng() % static_cast<std::uint32_t>(hi - lo + 1));
}

struct TScene {
  int DestW, DestH, SourceW, SourceH;
  // The draw covers the whole destination rather than a random rectangle.
  bool WholeDest = false;
};

// Runs one random draw of each operation on both surfaces and compares their bytes.
void CompareOnce(std::mt19937& rng, int bitCount, const TScene& scene, int iteration) {
  TDIBX source;
  Randomised(source, rng, scene.SourceW, scene.SourceH, bitCount);
  switch (rng() % 3) {
    case 0:
      // The key -1 means no key, yet it has the same bits as a 32-bit 0xFFFFFFFF pixel. Planting
      // one checks that it is still drawn.
      source.TransColor = -1;
      source.SetPixel(0, 0, bitCount == 32 ? 0xFFFFFFFF : 0xFFFF);
      break;
    case 1:
      // A key taken from the source itself is sure to match at least one pixel.
      source.TransColor = static_cast<std::int32_t>(source.GetPixel(
          static_cast<int>(rng() % scene.SourceW), static_cast<int>(rng() % scene.SourceH)));
      break;
    default:
      // Bit 16 makes the key wider than any 8, 15 or 16-bit pixel, so there it must never match.
      source.TransColor = static_cast<std::int32_t>(RandomPixel(rng, bitCount) | 0x10000);
      break;
  }
  TDIBX mask;
  const bool smallMask = rng() % 4 == 0;
  RandomMask(mask, rng, smallMask ? Between(rng, 1, scene.SourceW) : scene.SourceW,
             smallMask ? Between(rng, 1, scene.SourceH) : scene.SourceH);
  TReference expected;
  Randomised(expected, rng, scene.DestW, scene.DestH, bitCount);
  // The clip may hang over any edge or miss the surface: l = -8 with width 1 ends at -7.
  if (rng() % 3 == 0) {
    const int l = Between(rng, -8, scene.DestW / 2), t = Between(rng, -4, scene.DestH / 2);
    expected.ClipRect =
        TRect{l, t, l + Between(rng, 1, scene.DestW + 8), t + Between(rng, 1, scene.DestH + 8)};
  }
  // Copied only after the clip is set, so both surfaces start from the same pixels and clip.
  TDIBX actual;
  CopyPixels(actual, expected);
  // For a width of 60 the left edge falls in -30..59 and the width in 0..90, which covers cut and
  // empty rectangles.
  const int dl = Between(rng, -scene.DestW / 2, scene.DestW - 1);
  const int dt = Between(rng, -scene.DestH / 2, scene.DestH - 1);
  const TRect dest = scene.WholeDest ? TRect{0, 0, scene.DestW, scene.DestH}
                                     : TRect{dl, dt, dl + Between(rng, 0, scene.DestW * 3 / 2),
                                             dt + Between(rng, 0, scene.DestH * 3 / 2)};
  TRect src{0, 0, scene.SourceW, scene.SourceH};
  if (rng() % 2 == 0) {
    const int l = Between(rng, -3, scene.SourceW), t = Between(rng, -3, scene.SourceH);
    src =
        TRect{l, t, l + Between(rng, 0, scene.SourceW + 4), t + Between(rng, 0, scene.SourceH + 4)};
  }
  const bool transparent = rng() % 2 == 0;
  const bool mirrorH = rng() % 3 == 0, flipV = rng() % 3 == 0;
  const int alpha = kAlphas[rng() % std::size(kAlphas)];
  const int op = static_cast<int>(rng() % 4);
  // The masked operations take no transparent flag, though the source still carries its key.
  switch (op) {
    case 0:
      expected.StretchDrawAlpha(dest, source, src, transparent, mirrorH, flipV, alpha);
      actual.StretchDrawAlpha(dest, source, src, transparent, mirrorH, flipV, alpha);
      break;
    case 1:
      expected.StretchDrawAlphaMasked(dest, source, src, mirrorH, flipV, mask, alpha);
      actual.StretchDrawAlphaMasked(dest, source, src, mirrorH, flipV, mask, alpha);
      break;
    case 2:
      expected.StretchDrawAdd(dest, source, src, transparent, mirrorH, flipV, alpha);
      actual.StretchDrawAdd(dest, source, src, transparent, mirrorH, flipV, alpha);
      break;
    default:
      expected.StretchDrawAddMasked(dest, source, src, mirrorH, flipV, mask, alpha);
      actual.StretchDrawAddMasked(dest, source, src, mirrorH, flipV, mask, alpha);
      break;
  }
  // The whole surface is compared, so a write outside the clip or rectangle fails as well. A fatal
  // assertion leaves only this function, hence the HasFatalFailure checks in the callers.
  ASSERT_EQ(Bytes(actual), Bytes(expected))
      << "mmx " << orvi::MMXAvailable << " depth " << bitCount << " iteration " << iteration
      << " op " << op << " alpha " << alpha << " dest " << dest.Left << "," << dest.Top << ","
      << dest.Right << "," << dest.Bottom << " src " << src.Left << "," << src.Top << ","
      << src.Right << "," << src.Bottom << " mirrored " << mirrorH << " flipped " << flipV
      << " key " << source.TransColor << " transparent " << transparent;
}

// The test bodies never read the parameter; applying the row coding is left to the base fixture.
class StretchRows : public orvi::test::TRowCodeTest {};

TEST_P(StretchRows, MatchTheBaseRoutinesByteForByte) {
  // The fixed seed gives every row coding the same sequence of cases. The generator runs on across
  // settings and depths, so those see different ones.
  std::mt19937 rng(43);
  for (const bool mmx : {false, true}) {
    TMMXScope scope(mmx);
    for (const int bitCount : kDepths) {
      for (int iteration = 0; iteration < 400; ++iteration) {
        // Sizes start at 1 because CompareOnce takes remainders by the source width and height.
        const TScene scene{Between(rng, 1, 60), Between(rng, 1, 30), Between(rng, 1, 40),
                           Between(rng, 1, 24)};
        CompareOnce(rng, bitCount, scene, iteration);
        if (HasFatalFailure()) return;
      }
    }
  }
}

// A full-HD wide destination, wider than any fixed column table, enlarged and reduced.
TEST_P(StretchRows, MatchTheBaseRoutinesOnAWideScreen) {
  std::mt19937 rng(1920);
  TMMXScope scope(true);
  for (const int bitCount : {16, 32}) {
    for (int iteration = 0; iteration < 12; ++iteration) {
      // Odd iterations reduce 3000 columns and even ones enlarge 700 when the whole source is
      // drawn across the full width. Every third iteration, from 0, uses a random destination
      // rectangle instead.
      const TScene scene{1920, 6, iteration % 2 ? 3000 : 700, 5, iteration % 3 != 0};
      CompareOnce(rng, bitCount, scene, iteration);
      if (HasFatalFailure()) return;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(StretchCodes, StretchRows, testing::ValuesIn(orvi::test::kRowCodes),
                         [](const testing::TestParamInfo<TRowCode>& info) {
                           // GoogleTest needs these names to be unique and made of letters, digits
                           // or underscores.
                           return orvi::RowCodeName(info.param);
                         });

}  // namespace
