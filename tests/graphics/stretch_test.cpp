// The stretch draws: their sampling on both routines (the table routines that MMXAvailable picks
// at 15, 16 and 32 bits, and the per-pixel routine), the pixel rules of each operation at each
// depth, worked out by hand from the channel formulas, and whole-factor enlargement against
// plain pixel replication. Each case runs on the memory surface and on the base routines.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "draw_cases.h"
#include "graphics/dibx_memory.h"

namespace {

using orvi::TCustomDIBX;
using orvi::TDIBX;
using orvi::TRect;
using orvi::test::TMMXScope;

using TReference = orvi::test::TBaseRoutines<TDIBX>;

enum TStretchOp { soAlpha, soAlphaMasked, soAdd, soAddMasked };

const char* OpName(TStretchOp op) {
  switch (op) {
    case soAlpha:
      return "StretchDrawAlpha";
    case soAlphaMasked:
      return "StretchDrawAlphaMasked";
    case soAdd:
      return "StretchDrawAdd";
    case soAddMasked:
      return "StretchDrawAddMasked";
  }
  return "?";
}

void Stretch(TCustomDIBX& target, TStretchOp op, const TRect& dest, TCustomDIBX& source,
             const TRect& src, bool transparent, bool mirrorH, bool flipV, TDIBX& mask,
             std::int32_t alpha) {
  switch (op) {
    case soAlpha:
      target.StretchDrawAlpha(dest, source, src, transparent, mirrorH, flipV, alpha);
      break;
    case soAlphaMasked:
      target.StretchDrawAlphaMasked(dest, source, src, mirrorH, flipV, mask, alpha);
      break;
    case soAdd:
      target.StretchDrawAdd(dest, source, src, transparent, mirrorH, flipV, alpha);
      break;
    case soAddMasked:
      target.StretchDrawAddMasked(dest, source, src, mirrorH, flipV, mask, alpha);
      break;
  }
}

// The memory surface and the base routines, the two implementations every case runs on.
std::vector<std::unique_ptr<TDIBX>> Targets() {
  std::vector<std::unique_ptr<TDIBX>> out;
  out.push_back(std::make_unique<TDIBX>());
  out.push_back(std::make_unique<TReference>());
  return out;
}

const char* TargetName(std::size_t i) {
  return i == 0 ? "memory surface" : "base routines";
}

// A source whose pixel (x, y) is x + 16 * y + 1, so that each sample names its column and row.
void Numbered(TDIBX& s, int w, int h, int bitCount) {
  s.SetSize(w, h, bitCount);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) s.SetPixel(x, y, static_cast<std::uint32_t>(x + 16 * y + 1));
}

std::uint32_t Sample(int column, int row) {
  return static_cast<std::uint32_t>(column + 16 * row + 1);
}

// ---- The sampling cases ----

struct TSamplingCase {
  const char* Name;
  int BitCount;
  bool MMX;
  int SourceW, SourceH;
  TRect Dest;
  TRect Clip;  // Right 0: none
  bool MirrorH, FlipV;
  int DestW, DestH;
  // Per destination pixel the source column and row expected, -1 for a pixel left (0).
  std::vector<int> Columns, Rows;
};

const TSamplingCase kSamplingCases[] = {
    {"2x1 onto 4x1: sx 32768, x0 16384",
     32,
     true,
     2,
     1,
     {0, 0, 4, 1},
     {},
     false,
     false,
     4,
     1,
     {0, 0, 1, 1},
     {0}},
    {"the same mirrored", 32, true, 2, 1, {0, 0, 4, 1}, {}, true, false, 4, 1, {1, 1, 0, 0}, {0}},
    {"4x4 onto 2x2 on the table routines",
     32,
     true,
     4,
     4,
     {0, 0, 2, 2},
     {},
     false,
     false,
     2,
     2,
     {1, 3},
     {1, 3}},
    {"4x4 onto 2x2 on the table routines at 16 bits",
     16,
     true,
     4,
     4,
     {0, 0, 2, 2},
     {},
     false,
     false,
     2,
     2,
     {1, 3},
     {1, 3}},
    {"4x4 onto 2x2 with MMXAvailable cleared",
     32,
     false,
     4,
     4,
     {0, 0, 2, 2},
     {},
     false,
     false,
     2,
     2,
     {0, 2},
     {0, 2}},
    {"4x4 onto 2x2 at 24 bits",
     24,
     true,
     4,
     4,
     {0, 0, 2, 2},
     {},
     false,
     false,
     2,
     2,
     {0, 2},
     {0, 2}},
    // Three cut pixels of step 0.4 consume 1.2 source pixels: the draw starts at column 1 with a
    // fraction of 0.2 (13107), so x0 = 65536 + 13107 + 26214 / 2 and each pixel adds 26214.
    {"4 wide onto 10, 3 pixels cut by the clip, table",
     32,
     true,
     4,
     1,
     {-3, 0, 7, 1},
     {0, 0, 7, 1},
     false,
     false,
     7,
     1,
     {1, 1, 2, 2, 2, 3, 3},
     {0}},
    // x = 65536 + 13107 = 78643, then + 26214: 131071 still lies in column 1.
    {"the same on the per-pixel routine",
     32,
     false,
     4,
     1,
     {-3, 0, 7, 1},
     {0, 0, 7, 1},
     false,
     false,
     7,
     1,
     {1, 1, 1, 2, 2, 3, 3},
     {0}},
    // Mirrored, the cut consumes the right edge: the first drawn pixel lies 1.2 pixels in from it.
    // x0 = 3 * 65536 - 1 - 13107 - 13107, steps of -26214.
    {"the same cut, mirrored, table",
     32,
     true,
     4,
     1,
     {-3, 0, 7, 1},
     {0, 0, 7, 1},
     true,
     false,
     7,
     1,
     {2, 2, 1, 1, 1, 0, 0},
     {0}},
    // Rows alike: a 1 x 4 source onto 1 x 10 cut by 3 rows at the top.
    {"the cut at the top, table",
     16,
     true,
     1,
     4,
     {0, -3, 1, 7},
     {0, 0, 1, 7},
     false,
     false,
     1,
     7,
     {0},
     {1, 1, 2, 2, 2, 3, 3}},
};

TEST(StretchSampling, PicksTheColumnsAndRowsOfEachRoutine) {
  for (const TSamplingCase& c : kSamplingCases) {
    TMMXScope mmx(c.MMX);
    auto targets = Targets();
    for (std::size_t t = 0; t < targets.size(); ++t) {
      SCOPED_TRACE(std::string(c.Name) + " on the " + TargetName(t));
      TDIBX& target = *targets[t];
      TDIBX source, mask;
      Numbered(source, c.SourceW, c.SourceH, c.BitCount);
      target.SetSize(c.DestW, c.DestH, c.BitCount);
      target.ClipRect = c.Clip;
      target.StretchDrawAlpha(c.Dest, source, source.GetBoundsRect(), false, c.MirrorH, c.FlipV,
                              255);
      for (int y = 0; y < c.DestH; ++y) {
        for (int x = 0; x < c.DestW; ++x) {
          const int col = c.Columns[static_cast<std::size_t>(c.Columns.size() == 1 ? 0 : x)];
          const int row = c.Rows[static_cast<std::size_t>(c.Rows.size() == 1 ? 0 : y)];
          EXPECT_EQ(target.GetPixel(x, y), Sample(col, row)) << "at " << x << ", " << y;
        }
      }
    }
  }
}

// ---- The pixel rules ----

struct TRuleCase {
  const char* Name;
  TStretchOp Op;
  int BitCount;
  bool MMX;  // with it the table routines at 15, 16 and 32 bits
  std::uint32_t S, D;
  std::int32_t Key;
  bool Transparent;
  std::uint8_t M;
  std::int32_t Alpha;
  std::uint32_t Expected;
};

// 32 bits: s = 0x80FF4000 and d = 0x40008020 (fourth byte, red, green, blue). Blending at weight
// w takes (w * s + (255 - w) * d) >> 8 per byte, adding at level l takes min(255, d + (s * l) >>
// 8); the table routines treat the fourth byte as a channel, the per-pixel routine makes it 0.
// 5-5-5: s = 0x7C1F (red 31, blue 31), d = 0x03E0 (green 31).
constexpr std::uint32_t kS = 0x80FF4000, kD = 0x40008020;
constexpr std::uint32_t kS15 = 0x7C1F, kD15 = 0x03E0;

const TRuleCase kRuleCases[] = {
    // StretchDrawAlpha at Alpha 255 and above copies, except the key.
    {"copy", soAlpha, 32, true, kS, kD, -1, false, 0, 255, kS},
    {"alpha 300 copies (unsigned compare)", soAlpha, 32, true, kS, kD, -1, false, 0, 300, kS},
    {"alpha 300 copies per pixel", soAlpha, 24, true, 0x123456, 0x654321, -1, false, 0, 300,
     0x123456},
    {"a negative alpha copies (unsigned compare)", soAlpha, 16, true, kS15, kD15, -1, false, 0, -5,
     kS15},
    {"alpha 0 draws nothing", soAlpha, 32, true, kS, kD, -1, false, 0, 0, kD},
    {"alpha 0 draws nothing per pixel", soAlpha, 32, false, kS, kD, -1, false, 0, 0, kD},
    {"the key is left", soAlpha, 32, true, kS, kD, static_cast<std::int32_t>(kS), true, 0, 255, kD},
    {"the key needs Transparent", soAlpha, 32, true, kS, kD, static_cast<std::int32_t>(kS), false,
     0, 255, kS},
    {"32 bits: -1 is no key, opaque white is drawn", soAlpha, 32, true, 0xFFFFFFFF, kD, -1, true, 0,
     255, 0xFFFFFFFF},
    {"16 bits: the word 0xFFFF never equals the key -1", soAlpha, 16, true, 0xFFFF, kD15, -1, true,
     0, 255, 0xFFFF},
    {"16 bits: the word against the whole key, wider keys never match", soAlpha, 16, true, 0xF81F,
     kD15, 0x1F81F, true, 0, 255, 0xF81F},
    {"16 bits: the key is left", soAlpha, 16, true, 0xF81F, kD15, 0xF81F, true, 0, 255, kD15},
    {"16 bits per pixel: the key is left", soAlpha, 16, false, 0xF81F, kD15, 0xF81F, true, 0, 255,
     kD15},
    // Alpha 128: fourth (128 * 128 + 127 * 64) >> 8 = 0x5F, red 0x7F, green 0x5F, blue 0x0F.
    {"blend, table: four bytes", soAlpha, 32, true, kS, kD, -1, false, 0, 128, 0x5F7F5F0F},
    {"blend per pixel: three channels", soAlpha, 32, false, kS, kD, -1, false, 0, 128, 0x007F5F0F},
    {"blend 5-5-5", soAlpha, 15, true, kS15, kD15, -1, false, 0, 128, 0x3DEF},
    {"blend: the key is left", soAlpha, 32, true, kS, kD, static_cast<std::int32_t>(kS), true, 0,
     128, kD},
    {"blend: the key is left per pixel", soAlpha, 32, false, kS, kD, static_cast<std::int32_t>(kS),
     true, 0, 128, kD},
    // Without Transparent the key is -1, which no 32-bit pixel is: opaque white blends, each byte
    // (128 * 255 + 127 * d) >> 8.
    {"32-bit blend: -1 is no key, white blends", soAlpha, 32, true, 0xFFFFFFFF, kD, -1, false, 0,
     128, 0x9F7FBF8F},
    // s = d: the table routines leave it; the per-pixel routine blends it, (255 * c) >> 8 per
    // channel: 5-6-5 0xFFFF becomes 0xF7DE.
    {"blend, table: s = d is left", soAlpha, 16, true, 0xFFFF, 0xFFFF, -1, false, 0, 128, 0xFFFF},
    {"blend per pixel: s = d is blended", soAlpha, 16, false, 0xFFFF, 0xFFFF, -1, false, 0, 128,
     0xF7DE},
    // StretchDrawAlphaMasked.
    {"masked: coverage 0 is left", soAlphaMasked, 32, true, kS, kD, -1, false, 0, 255, kD},
    {"masked: coverage 0 is left per pixel", soAlphaMasked, 32, false, kS, kD, -1, false, 0, 255,
     kD},
    {"masked, table: full coverage copies", soAlphaMasked, 32, true, kS, kD, -1, false, 255, 255,
     kS},
    {"masked, table 5-5-5: full coverage copies", soAlphaMasked, 15, true, kS15, kD15, -1, false,
     255, 300, kS15},
    // Coverage 200 at alpha 255 and above: weight 200 itself, four bytes.
    {"masked, table: partial coverage blends with m", soAlphaMasked, 32, true, kS, kD, -1, false,
     200, 300, 0x71C74D06},
    // Per pixel: w = (200 * 300) >> 8 = 234, the destination at 234 xor 255 = 21.
    {"masked per pixel: w = (m * alpha) >> 8", soAlphaMasked, 32, false, kS, kD, -1, false, 200,
     300, 0x00E94502},
    // w = (255 * 300) >> 8 = 298, the destination at 298 xor 255 = 469; each channel's sum
    // shifted by 8 and cut to its mask: red 0x28, green 0x35, blue 0x3A.
    {"masked per pixel: a weight past 255 and its xor", soAlphaMasked, 32, false, kS, kD, -1, false,
     255, 300, 0x0028353A},
    // Per pixel at full coverage and alpha 255: w = 254, so white over black is (254 * 255) >> 8.
    {"masked per pixel: full coverage still blends", soAlphaMasked, 24, true, 0xFFFFFF, 0x000000,
     -1, false, 255, 255, 0xFDFDFD},
    // No s = d skip in the masked copy: 0xFFFF over itself at coverage 128 becomes 0xF7DE.
    {"masked copy, table: s = d is blended", soAlphaMasked, 16, true, 0xFFFF, 0xFFFF, -1, false,
     128, 255, 0xF7DE},
    {"masked copy, table 32: s = d is blended", soAlphaMasked, 32, true, 0xFFFFFFFF, 0xFFFFFFFF, -1,
     false, 128, 255, 0xFEFEFEFE},
    // Alpha 1..254: 32 bits weigh the alpha itself at full coverage and blend equal pixels.
    {"masked blend, table 32: alpha at full coverage", soAlphaMasked, 32, true, kS, kD, -1, false,
     255, 128, 0x5F7F5F0F},
    {"masked blend, table 32: s = d is blended", soAlphaMasked, 32, true, 0xFFFFFFFF, 0xFFFFFFFF,
     -1, false, 255, 128, 0xFEFEFEFE},
    // 15 and 16 bits: (255 * 128) >> 8 = 127 even at full coverage, and equal pixels are left.
    // 5-5-5 at 127: red (127 * 0x7C00) >> 8 cut to 0x3C00, green (128 * 0x3E0) >> 8 = 0x1F0 cut
    // to 0x1E0, blue (127 * 31) >> 8 = 15.
    {"masked blend, table 5-5-5: (m * alpha) >> 8 at full coverage", soAlphaMasked, 15, true, kS15,
     kD15, -1, false, 255, 128, 0x3DEF},
    {"masked blend, table 16: s = d is left", soAlphaMasked, 16, true, 0xFFFF, 0xFFFF, -1, false,
     255, 128, 0xFFFF},
    // Per pixel at alpha 128: w = 127, destination 128: red 0x7E, green 0x5F, blue 0x10.
    {"masked blend per pixel", soAlphaMasked, 32, false, kS, kD, -1, false, 255, 128, 0x007E5F10},
    // StretchDrawAdd at level 128: fourth 64 + 64, red 0x7F, green 128 + 32, blue 32.
    {"add, table: four bytes", soAdd, 32, true, kS, kD, -1, false, 0, 128, 0x807FA020},
    {"add per pixel: three channels", soAdd, 32, false, kS, kD, -1, false, 0, 128, 0x007FA020},
    {"add, level 255", soAdd, 32, true, kS, kD, -1, false, 0, 255, 0xBFFEBF20},
    {"add, level past 255 adds at 255", soAdd, 32, true, kS, kD, -1, false, 0, 1000, 0xBFFEBF20},
    {"add, a negative level draws nothing", soAdd, 32, true, kS, kD, -1, false, 0, -128, kD},
    {"add 5-5-5", soAdd, 15, true, kS15, kD15, -1, false, 0, 128, 0x3FEF},
    {"add: the key is left", soAdd, 15, true, kS15, kD15, static_cast<std::int32_t>(kS15), true, 0,
     128, kD15},
    {"add: the key needs Transparent", soAdd, 15, true, kS15, kD15, static_cast<std::int32_t>(kS15),
     false, 0, 128, 0x3FEF},
    {"add, 32 bits: -1 is no key", soAdd, 32, true, 0xFFFFFFFF, 0, -1, true, 0, 128, 0x7F7F7F7F},
    // StretchDrawAddMasked at level 128.
    {"masked add, table 32: the level at full coverage", soAddMasked, 32, true, kS, kD, -1, false,
     255, 128, 0x807FA020},
    // 15 and 16 bits and per pixel: (255 * 128) >> 8 = 127: red 0 + 126, green 128 + 31, blue 32.
    {"masked add per pixel: (m * level) >> 8", soAddMasked, 32, false, kS, kD, -1, false, 255, 128,
     0x007E9F20},
    {"masked add: coverage 0 is left", soAddMasked, 15, true, kS15, 0x83E0, -1, false, 0, 128,
     0x83E0},
    // Coverage 1 at level 128 weighs 0: the 32-bit routine leaves the pixel, the 5-5-5 one and
    // the per-pixel routine rewrite it from its channels, dropping the unused top bit or the
    // fourth byte.
    {"masked add, table 32: weight 0 is left", soAddMasked, 32, true, kS, kD, -1, false, 1, 128,
     kD},
    {"masked add, table 5-5-5: weight 0 still rewrites", soAddMasked, 15, true, kS15, 0x83E0, -1,
     false, 1, 128, 0x03E0},
    {"masked add per pixel: weight 0 still rewrites", soAddMasked, 32, false, kS, kD, -1, false, 1,
     128, 0x00008020},
};

TEST(StretchRules, GiveEachOperationsPixelAtEachDepth) {
  for (const TRuleCase& c : kRuleCases) {
    TMMXScope mmx(c.MMX);
    auto targets = Targets();
    for (std::size_t t = 0; t < targets.size(); ++t) {
      SCOPED_TRACE(std::string(OpName(c.Op)) + ": " + c.Name + " at " + std::to_string(c.BitCount) +
                   " bits on the " + TargetName(t));
      TDIBX& target = *targets[t];
      TDIBX source, mask;
      source.SetSize(1, 1, c.BitCount);
      source.SetPixel(0, 0, c.S);
      source.TransColor = c.Key;
      mask.SetSize(1, 1, 8);
      mask.SetPixel(0, 0, c.M);
      target.SetSize(1, 1, c.BitCount);
      target.SetPixel(0, 0, c.D);
      Stretch(target, c.Op, TRect{0, 0, 1, 1}, source, TRect{0, 0, 1, 1}, c.Transparent, false,
              false, mask, c.Alpha);
      EXPECT_EQ(target.GetPixel(0, 0), c.Expected) << std::hex << "got 0x" << target.GetPixel(0, 0);
    }
  }
}

// ---- Refusals ----

TEST(StretchRefusals, DrawNothing) {
  for (const bool mmx : {false, true}) {
    TMMXScope scope(mmx);
    auto targets = Targets();
    for (std::size_t t = 0; t < targets.size(); ++t) {
      SCOPED_TRACE(std::string(TargetName(t)) + (mmx ? " with MMX" : " without MMX"));
      TDIBX& target = *targets[t];
      target.SetSize(4, 4, 32);
      target.Fill(0x01020304);
      TDIBX source, source16, mask, mask32;
      source.SetSize(4, 4, 32);
      source.Fill(0xAABBCCDD);
      source16.SetSize(4, 4, 16);
      source16.Fill(0x1234);
      mask.SetSize(4, 4, 8);
      mask.Fill(255);
      mask32.SetSize(4, 4, 32);
      mask32.Fill(0xFFFFFFFF);
      const TRect all{0, 0, 4, 4};
      for (const TStretchOp op : {soAlpha, soAlphaMasked, soAdd, soAddMasked}) {
        SCOPED_TRACE(OpName(op));
        // An empty source rectangle, whose Left could lie outside the source.
        Stretch(target, op, all, source, TRect{9, 0, 9, 4}, false, false, false, mask, 255);
        // A source of another storage depth, a mask that is not 8-bit.
        Stretch(target, op, all, source16, all, false, false, false, mask, 255);
        if (op == soAlphaMasked || op == soAddMasked) {
          Stretch(target, op, all, source, all, false, false, false, mask32, 255);
        }
        // An empty destination, and one wholly outside the surface.
        Stretch(target, op, TRect{2, 2, 2, 4}, source, all, false, false, false, mask, 255);
        Stretch(target, op, TRect{5, 0, 9, 4}, source, all, false, false, false, mask, 255);
        for (int y = 0; y < 4; ++y)
          for (int x = 0; x < 4; ++x) ASSERT_EQ(target.GetPixel(x, y), 0x01020304u);
      }
    }
  }
}

// A source rectangle past the source draws the samples inside it only; the rest stays.
TEST(StretchRefusals, SamplesOutsideTheSourceAreLeft) {
  for (const bool mmx : {false, true}) {
    TMMXScope scope(mmx);
    auto targets = Targets();
    for (std::size_t t = 0; t < targets.size(); ++t) {
      SCOPED_TRACE(std::string(TargetName(t)) + (mmx ? " with MMX" : " without MMX"));
      TDIBX& target = *targets[t];
      target.SetSize(8, 1, 32);
      target.Fill(0);
      TDIBX source;
      Numbered(source, 2, 1, 32);
      // Source columns -2 .. 5 one to one: only 0 and 1 exist.
      target.StretchDrawAlpha(TRect{0, 0, 8, 1}, source, TRect{-2, 0, 6, 1}, false, false, false,
                              255);
      const std::uint32_t expected[8] = {0, 0, Sample(0, 0), Sample(1, 0), 0, 0, 0, 0};
      for (int x = 0; x < 8; ++x) EXPECT_EQ(target.GetPixel(x, 0), expected[x]) << "at " << x;
    }
  }
}

// ---- Enlargement against replication ----

// Enlarging by a whole factor k takes source pixel (x / k, y / k) (mirrored: w - 1 - x / k) on the
// table routines, mirrored and flipped alike. The per-pixel routine has no half step: it
// replicates only where 65536 / k is exact and the walk runs forward; mirrored it starts at the
// last column's left edge and so lags one destination pixel, sampling w - 1 - ceil(x / k), and
// its last destination column falls off the source.
TEST(StretchEnlargement, EqualsPixelReplication) {
  std::mt19937 rng(43);
  struct TRun {
    int BitCount;
    bool MMX;
    std::vector<int> Factors;
  };
  const TRun runs[] = {{32, true, {2, 3, 4, 5}}, {16, true, {2, 3, 7}}, {15, true, {2, 4}},
                       {32, false, {2, 4, 8}},   {24, true, {2, 4}},    {8, true, {2, 4}}};
  for (const TRun& run : runs) {
    TMMXScope scope(run.MMX);
    const bool table = run.MMX && run.BitCount != 24 && run.BitCount != 8;
    for (const int k : run.Factors) {
      for (const bool mirrorH : {false, true}) {
        for (const bool flipV : {false, true}) {
          auto targets = Targets();
          for (std::size_t t = 0; t < targets.size(); ++t) {
            SCOPED_TRACE(std::to_string(run.BitCount) + " bits, mmx " + std::to_string(run.MMX) +
                         ", k " + std::to_string(k) + ", mirrored " + std::to_string(mirrorH) +
                         ", flipped " + std::to_string(flipV) + " on the " + TargetName(t));
            const int w = 1 + static_cast<int>(rng() % 13), h = 1 + static_cast<int>(rng() % 9);
            TDIBX source;
            source.SetSize(w, h, run.BitCount);
            const std::uint32_t bits = run.BitCount == 32   ? 0xFFFFFFFF
                                       : run.BitCount == 24 ? 0xFFFFFF
                                       : run.BitCount == 8  ? 0xFF
                                                            : 0x7FFF;
            for (int y = 0; y < h; ++y)
              for (int x = 0; x < w; ++x) source.SetPixel(x, y, (rng() & bits) | 1);
            TDIBX& target = *targets[t];
            target.SetSize(w * k, h * k, run.BitCount);
            target.Fill(0);
            target.StretchDrawAlpha(TRect{0, 0, w * k, h * k}, source, source.GetBoundsRect(),
                                    false, mirrorH, flipV, 255);
            const auto at = [&](int i, int n, bool reversed) {
              if (!reversed) return i / k;
              return table ? n - 1 - i / k : n - 1 - (i + k - 1) / k;
            };
            for (int y = 0; y < h * k; ++y) {
              for (int x = 0; x < w * k; ++x) {
                const int sx = at(x, w, mirrorH), sy = at(y, h, flipV);
                const std::uint32_t expected = sx < 0 || sy < 0 ? 0 : source.GetPixel(sx, sy);
                ASSERT_EQ(target.GetPixel(x, y), expected) << "at " << x << ", " << y;
              }
            }
          }
        }
      }
    }
  }
}

}  // namespace
