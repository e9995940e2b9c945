// The special draws: the reducing draws of 1-bit and 2-bit sources, the pattern frame, and the
// indexed draws through a table, against the pixel rules written out per pixel.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <random>
#include <vector>

#include "graphics/dibx_memory.h"
#include "graphics/dibx_special.h"
#include "row_code_scope.h"

namespace orvi {
namespace {

using test::TRowCodeTest;

// Forces the global MMXAvailable to a given value for one scope and puts the former value back in
// the destructor, so an ASSERT that returns early still restores it. The initializer list must
// read the old value before the constructor body overwrites it.
struct TMMXScope {
  explicit TMMXScope(bool on) : saved(MMXAvailable) { MMXAvailable = on; }
  ~TMMXScope() { MMXAvailable = saved; }
  bool saved;
};

// A 1-bit 4 x 4 source whose first `ink` pixels (row by row) are 0 bits, the rest 1.
void MonoBlock(TDIBX& s, std::int32_t size, std::int32_t ink) {
  s.SetSize(size, size, 1);
  // The index runs along a row before moving down: size 4 with ink 8 makes the top two rows 0
  // bits, and size 3 with ink 4 makes row 0 and the pixel (0, 1) 0 bits. An ink of size * size
  // leaves no 1 bit.
  for (std::int32_t i = 0; i < size * size; ++i) s.SetPixel(i % size, i / size, i < ink ? 0 : 1);
}

void Solid(TDIBX& s, std::int32_t w, std::int32_t h, std::int32_t bits, std::uint32_t value) {
  // Sizing comes first because the pixel loop needs the new bounds and depth. Tests also call this
  // on a bitmap already drawn to, to start the next draw from a known colour.
  s.SetSize(w, h, bits);
  for (std::int32_t y = 0; y < h; ++y)
    for (std::int32_t x = 0; x < w; ++x) s.SetPixel(x, y, value);
}

TEST(SpecialMono, InkHalvesAtScale4AndAlphaPast255CountsAs255) {
  struct TCase {
    std::int32_t bits;
    std::uint32_t ink;
    std::uint32_t expected;
  };
  // Eight ink bits of sixteen over black: each channel halved, rounded down within its channel.
  const TCase cases[] = {
      {32, 0x00FF8001u, 0x007F4000u},
      {16, 0xF81Fu, 0x780Fu},
      {15, 0x7FFFu, 0x3DEFu},
  };
  for (const TCase& c : cases) {
    for (const std::int32_t alpha : {255, 300}) {
      SCOPED_TRACE(testing::Message() << c.bits << " bits, alpha " << alpha);
      TDIBX source, dest;
      MonoBlock(source, 4, 8);
      Solid(dest, 2, 2, c.bits, 0);
      // The whole 4 x 4 source shrinks to one pixel at (1, 0). For 16 bits, red and blue of 31
      // become 31 * 8 / 16 = 15 each, which gives 0x780F. The neighbours checked after it must
      // stay 0, since one block may write one pixel only.
      dest.DrawMonoScaled(1, 0, source, source.GetBoundsRect(), c.ink, false, false, alpha, 4);
      EXPECT_EQ(dest.GetPixel(1, 0), c.expected);
      EXPECT_EQ(dest.GetPixel(0, 0), 0u);
      EXPECT_EQ(dest.GetPixel(1, 1), 0u);
    }
  }
}

TEST(SpecialMono, OtherScalesMixByTheirOwnBlockSize) {
  // A fixed divisor of 16 would give a quarter of the ink at Scale 2 and wrap at Scale 8.
  struct TCase {
    std::int32_t scale;
    std::int32_t ink;
  };
  // The cases cover a block that is part ink, blocks that are all ink (3 with 9, 1 with 1) and
  // sizes whose pixel count is not a power of two, where a shift could not replace the division.
  for (const TCase c : {TCase{2, 2}, TCase{3, 4}, TCase{3, 9}, TCase{8, 40}, TCase{1, 1}}) {
    SCOPED_TRACE(testing::Message() << "scale " << c.scale << ", ink " << c.ink);
    TDIBX source, dest;
    MonoBlock(source, c.scale, c.ink);
    Solid(dest, 1, 1, 32, 0x00204060u);
    dest.DrawMonoScaled(0, 0, source, source.GetBoundsRect(), 0x00FFC080u, false, false, 255,
                        c.scale);
    const std::uint64_t n = static_cast<std::uint64_t>(c.scale * c.scale);
    const std::uint64_t ink = static_cast<std::uint64_t>(c.ink);
    std::uint32_t want = 0;
    // Each byte is mixed alone, so no remainder carries into its neighbour. With 4 ink pixels of 9
    // the lowest byte is (128 * 4 + 96 * 5) / 9 = 110, rounded down. The fourth byte is 0 in both
    // colours and stays 0.
    for (int shift = 0; shift < 32; shift += 8) {
      const std::uint64_t p = (0x00FFC080u >> shift) & 0xFF, d = (0x00204060u >> shift) & 0xFF;
      want |= static_cast<std::uint32_t>((p * ink + d * (n - ink)) / n) << shift;
    }
    EXPECT_EQ(dest.GetPixel(0, 0), want);
  }
}

TEST(SpecialMono, RefusesWhatWouldDivideByZeroOrReadAnotherKind) {
  TDIBX mono, four, dest;
  MonoBlock(mono, 4, 16);
  // No pixel is set here, and the bitmap is relied on to read as index 0. The mono draw must
  // refuse this depth, while the tri-colour draw takes 4-bit sources and leaves the destination
  // alone because a block of all 0 draws nothing.
  four.SetSize(4, 4, 4);
  Solid(dest, 4, 4, 32, 0x123456u);
  struct TCase {
    const char* name;
    TDIBX* source;
    TRect src;
    std::int32_t alpha;
    std::int32_t scale;
  };
  // Scale -2 is tried as well as 0 because its square, 4, is a usable divisor, so a check on the
  // block's area alone would let it through. At scale 5 a 4-pixel side holds no whole block.
  const TCase cases[] = {
      {"scale 0", &mono, mono.GetBoundsRect(), 255, 0},
      {"negative scale", &mono, mono.GetBoundsRect(), 255, -2},
      {"source smaller than scale", &mono, mono.GetBoundsRect(), 255, 5},
      {"alpha 0", &mono, mono.GetBoundsRect(), 0, 4},
      {"4-bit source", &four, four.GetBoundsRect(), 255, 4},
      {"rectangle off the source", &mono, TRect{8, 8, 16, 16}, 255, 4},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A key of -1 equals no 1-bit or 4-bit pixel value, so an unchanged destination comes from the
    // refusal and not from a colour key.
    c.source->TransColor = -1;
    dest.DrawMonoScaled(0, 0, *c.source, c.src, 0xFFFFFF, false, false, c.alpha, c.scale);
    dest.DrawTriColorScaled(0, 0, *c.source, c.src, {1, 2, 3}, 0, false, false, c.alpha, c.scale);
    // The destination is filled once, before the loop, and a stray pixel would carry over into the
    // later cases. ASSERT therefore ends the test at the first changed pixel, under the name of
    // the case that changed it.
    for (std::int32_t y = 0; y < 4; ++y)
      for (std::int32_t x = 0; x < 4; ++x) ASSERT_EQ(dest.GetPixel(x, y), 0x123456u);
  }
}

TEST(SpecialMono, MirrorAndFlipPickTheBlocksFromTheOtherEdge) {
  // An 8 x 4 source: the left block all ink, the right one background.
  TDIBX source, dest;
  source.SetSize(8, 4, 1);
  for (std::int32_t y = 0; y < 4; ++y)
    for (std::int32_t x = 0; x < 8; ++x) source.SetPixel(x, y, x < 4 ? 0 : 1);
  Solid(dest, 2, 1, 32, 0);
  // The source is one block high, so flipping maps the block row onto itself and must still start
  // inside the source. Mirroring swaps the two blocks: column 0 takes the background block and
  // column 1 the ink.
  dest.DrawMonoScaled(0, 0, source, source.GetBoundsRect(), 0xFFFFFF, true, true, 255, 4);
  EXPECT_EQ(dest.GetPixel(0, 0), 0u);
  EXPECT_EQ(dest.GetPixel(1, 0), 0xFFFFFFu);
}

TEST(SpecialTriColor, BlocksOfOneValue) {
  const std::array<std::uint32_t, 3> colours{0x00112233u, 0x00445566u, 0x00778899u};
  struct TCase {
    const char* name;
    std::uint32_t value;
    std::int32_t alpha;
    std::uint32_t expected;
  };
  // The expected fourth byte tells the two paths apart. A block of all 1 or all 2 at alpha 255 is
  // stored as the plain colour and loses the 0xAB, while the weighted sum keeps it. The value 0xC
  // is binary 1100, whose low two bits are 0, so it counts as background.
  const TCase cases[] = {
      {"all 0 leaves the pixel", 0, 255, 0xAB010203u},
      {"all 1 at alpha 255 writes Colours[0]", 1, 255, colours[0]},
      {"all 2 at alpha 255 writes Colours[1]", 2, 255, colours[1]},
      // Through the weighted sum: the fourth byte is kept.
      {"all 3 at alpha 255 writes Colours[2]", 3, 255, 0xAB000000u | colours[2]},
      {"high bits are not read", 0xC, 255, 0xAB010203u},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TDIBX source, dest;
    Solid(source, 4, 4, 4, c.value);
    Solid(dest, 1, 1, 32, 0xAB010203u);
    dest.DrawTriColorScaled(0, 0, source, source.GetBoundsRect(), colours, 99, false, false,
                            c.alpha, 4);
    EXPECT_EQ(dest.GetPixel(0, 0), c.expected);
  }
}

// The rule per channel with exact division by T = N * 256.
std::uint32_t TriColorRule(const std::array<std::uint64_t, 4>& count, std::uint64_t n,
                           const std::array<std::uint32_t, 3>& colours, std::uint32_t d,
                           std::int32_t alpha) {
  const std::uint64_t t = n * 256;
  // Alpha 255 becomes the full weight 256, so a covered pixel leaves nothing of the destination.
  // Other values keep their low eight bits: 300 gives 44, 511 gives 255 and 700 gives 188.
  const std::uint64_t a = alpha == 255 ? 256 : static_cast<std::uint64_t>(alpha & 255);
  std::uint32_t out = d & 0xFF000000u;
  for (int shift = 0; shift < 24; shift += 8) {
    std::uint64_t sum = 0, used = 0;
    // Pixels of value 0 are left out of both sums, so their share falls to the destination below.
    for (int v = 0; v < 3; ++v) {
      sum += ((colours[v] >> shift) & 0xFF) * count[v + 1] * a;
      used += count[v + 1] * a;
    }
    const std::uint64_t dc = (d >> shift) & 0xFF;
    // Above 255 the colours are added to the whole destination; otherwise the destination gets the
    // weight left over. The subtraction cannot wrap, because the three counts add up to at most n
    // and a is at most 256.
    sum += alpha > 255 ? dc * t : dc * (t - used);
    // The cap is needed when adding, where the sum can pass 255 * t. With n 4, two pixels of value
    // 1, alpha 300, colour 240 and destination 144, the sum is 240 * 2 * 44 + 144 * 1024 = 168576,
    // and dividing by 1024 gives 164.
    out |= static_cast<std::uint32_t>(std::min<std::uint64_t>(sum, 255 * t) / t) << shift;
  }
  return out;
}

TEST(SpecialTriColor, MixedBlocksAtEveryScaleAndAlpha) {
  // The generator is seeded with a constant and its sequence is set by the C++ standard, so each
  // run draws the same blocks and a failure can be repeated.
  std::mt19937 random(68);
  const std::array<std::uint32_t, 3> colours{0x00F01020u, 0x0030E040u, 0x005060D0u};
  for (const std::int32_t scale : {1, 2, 3, 4, 5, 8}) {
    for (const std::int32_t alpha : {1, 128, 254, 255, 300, 511, 700}) {
      SCOPED_TRACE(testing::Message() << "scale " << scale << ", alpha " << alpha);
      TDIBX source, dest;
      source.SetSize(scale, scale, 4);
      std::array<std::uint64_t, 4> count{};
      for (std::int32_t y = 0; y < scale; ++y) {
        for (std::int32_t x = 0; x < scale; ++x) {
          // All four bits are random but the count uses the low two, so the test also shows that
          // the upper bits have no effect on the mix.
          const std::uint32_t v = random() & 15;
          source.SetPixel(x, y, v);
          ++count[v & 3];
        }
      }
      Solid(dest, 1, 1, 32, 0x7F9080A0u);
      dest.DrawTriColorScaled(0, 0, source, source.GetBoundsRect(), colours, 0, false, false, alpha,
                              scale);
      const std::uint64_t n = static_cast<std::uint64_t>(scale * scale);
      std::uint32_t want = 0x7F9080A0u;
      if (count[0] != n) want = TriColorRule(count, n, colours, 0x7F9080A0u, alpha);
      // These two lines must come after the rule, since they replace its result. The rule gives
      // the same three channels for such a block but keeps the destination's 0x7F in the fourth
      // byte, which the direct write clears. At scale 1 each block has a single value, so this
      // case comes up easily.
      if (alpha == 255 && count[1] == n) want = colours[0];
      if (alpha == 255 && count[2] == n) want = colours[1];
      EXPECT_EQ(dest.GetPixel(0, 0), want);
    }
  }
}

TEST(SpecialTriColor, SixteenBitsMixThreeChannels) {
  // Half the block Colours[0] (pure red), half background over black at alpha 255.
  TDIBX source, dest;
  // Only the upper two pixels are set below; the lower two are relied on to read 0 and act as
  // background.
  source.SetSize(2, 2, 4);
  source.SetPixel(0, 0, 1);
  source.SetPixel(1, 0, 1);
  Solid(dest, 1, 1, 16, 0);
  dest.DrawTriColorScaled(0, 0, source, source.GetBoundsRect(), {0xF800u, 0x07E0u, 0x001Fu}, 0,
                          false, false, 255, 2);
  // (0xF800 * 512 + 0) / 1024, in its channel.
  EXPECT_EQ(dest.GetPixel(0, 0), 0x7800u);
}

TEST(SpecialFrameRectPattern, BandsAreNotCutToTheRectangle) {
  TDIBX pattern, dest;
  Solid(pattern, 2, 2, 32, 0x00FF0000u);
  pattern.SetPixel(1, 1, 0x000000FFu);
  // The canvas starts black and is larger than the frame, so a pixel that is not 0 was drawn by a
  // band, and the overhang below the rectangle has room to show.
  Solid(dest, 12, 12, 32, 0);
  // A width of 5 over a rectangle 3 rows high: the top band reaches two rows below its bottom.
  dest.FrameRectPattern(TRect{2, 2, 10, 5}, 5, pattern, TRect{0, 0, 0, 0}, 0, 0, 0);
  EXPECT_NE(dest.GetPixel(5, 6), 0u);
  EXPECT_EQ(dest.GetPixel(5, 7), 0u);
  // Each band starts the pattern at its own corner: the top band's (2, 2) is pattern (0, 0).
  EXPECT_EQ(dest.GetPixel(2, 2), 0x00FF0000u);
  // Pixel (3, 3) lies one right and one down from the corner (2, 2), so it takes the single blue
  // pixel at pattern (1, 1).
  EXPECT_EQ(dest.GetPixel(3, 3), 0x000000FFu);
  // The right band (5..10) comes last: its own corner (5, 2) is pattern (0, 0).
  EXPECT_EQ(dest.GetPixel(9, 2), 0x00FF0000u);
  // The right edge of the rectangle is exclusive: the band covers columns 5 to 9.
  EXPECT_EQ(dest.GetPixel(10, 2), 0u);
}

TEST(SpecialFrameRectPattern, CornersKeepTheSideBands) {
  // Pattern columns 1, 2, 3; each band starts it at its own left edge. At (5, 0) the top band
  // has column 5 mod 3 (value 3), the right band, drawn last, column 0 (value 1).
  TDIBX pattern, dest;
  // A pattern one row high makes the value depend on the column alone, so the number read back
  // tells which band drew the pixel last.
  pattern.SetSize(3, 1, 32);
  for (std::int32_t x = 0; x < 3; ++x) pattern.SetPixel(x, 0, static_cast<std::uint32_t>(x + 1));
  Solid(dest, 10, 10, 32, 0);
  dest.FrameRectPattern(TRect{0, 0, 7, 7}, 2, pattern, TRect{}, 0, 0, 0);
  EXPECT_EQ(dest.GetPixel(5, 0), 1u);
  EXPECT_EQ(dest.GetPixel(4, 0), 2u);
  // The right band starts at column 5, so column 6 is its pattern column 1, value 2. A bottom band
  // drawn over it would have left 6 mod 3 = 0, value 1.
  EXPECT_EQ(dest.GetPixel(6, 6), 2u);
  EXPECT_EQ(dest.GetPixel(3, 3), 0u);
  EXPECT_EQ(dest.GetPixel(7, 0), 0u);
}

// The 4-bit source of DrawIndexed4: index (x + y) & 15.
void Indexed4(TDIBX& s, std::int32_t w, std::int32_t h) {
  s.SetSize(w, h, 4);
  for (std::int32_t y = 0; y < h; ++y)
    for (std::int32_t x = 0; x < w; ++x) s.SetPixel(x, y, static_cast<std::uint32_t>((x + y) & 15));
}

TEST(SpecialIndexed4, AlphaModesAtSixteenAndThirtyTwoBits) {
  std::vector<std::uint32_t> table(16);
  for (std::uint32_t i = 0; i < 16; ++i) table[i] = 0xAB000000u | (i * 0x00101010u);
  // A zero entry separates the modes: the plain copy at alpha 255 writes it as black, while the
  // adding mode skips it.
  table[2] = 0;
  for (const std::int32_t bits : {16, 32}) {
    const bool wide = bits == 32;
    const std::uint32_t white = wide ? 0x00FFFFFFu : 0xFFFFu;
    const std::uint32_t grey = wide ? 0x00404040u : 0x4208u;
    // One value stands for each mode: 255 copies, 300 adds at level 300 - 256 = 44, 128 blends,
    // and 0 and -5 draw nothing.
    for (const std::int32_t alpha : {255, 300, 128, 0, -5}) {
      SCOPED_TRACE(testing::Message() << bits << " bits, alpha " << alpha);
      TDIBX source, dest;
      Indexed4(source, 6, 1);
      source.TransColor = 5;
      dest.SetSize(6, 1, bits);
      for (std::int32_t x = 0; x < 6; ++x) dest.SetPixel(x, 0, x == 3 ? white : grey);
      // The source is one row high, so the index equals x, and index 5 is the key. The argument 77
      // exceeds every 4-bit index and the entries are still expected to be drawn, so it is no
      // lower limit here, unlike minIndex in DrawIndexedAdd.
      dest.DrawIndexed4(0, 0, source, source.GetBoundsRect(), 77, false, false, alpha, table);
      for (std::int32_t x = 0; x < 6; ++x) {
        SCOPED_TRACE(x);
        const std::uint32_t d = x == 3 ? white : grey;
        const std::uint32_t s = wide ? table[x] : table[x] & 0xFFFF;
        std::uint32_t want = d;
        if (x == 5 || alpha <= 0) {
          want = d;  // the key, or nothing drawn
        } else if (alpha == 255) {
          want = s;
        } else if (alpha > 255) {
          // Level 44, and white (and a zero entry) left alone.
          if (s != 0 && x != 3)
            want = AddPixel(s, d, 44, dest.GetRedMask(), dest.GetGreenMask(), dest.GetBlueMask());
        } else if (s != d) {
          want = 0;
          // At 32 bits the fourth byte is blended too, from the table's 0xAB towards the
          // destination's 0, so the expected value is put together from four masks. At 16 bits the
          // bitmap's own three masks cover the pixel.
          if (wide) {
            for (const std::uint32_t m : {0xFFu, 0xFF00u, 0xFF0000u, 0xFF000000u})
              want |= BlendChannel(s, d, 128, m);
          } else {
            want =
                BlendPixel(s, d, 128, dest.GetRedMask(), dest.GetGreenMask(), dest.GetBlueMask());
          }
        }
        EXPECT_EQ(dest.GetPixel(x, 0), want);
      }
    }
  }
}

TEST(SpecialIndexed4, ThirtyTwoBitsOnlyOnTheFastRoutinesAndShortTablesSkip) {
  TDIBX source, dest;
  Indexed4(source, 4, 1);
  Solid(dest, 4, 1, 32, 7);
  {
    // The inner block ends the scope before the second draw, which is expected to write and so
    // depends on the flag having its former value again.
    TMMXScope mmx(false);
    dest.DrawIndexed4(0, 0, source, source.GetBoundsRect(), 0, false, false, 255,
                      std::vector<std::uint32_t>(16, 9));
  }
  EXPECT_EQ(dest.GetPixel(1, 0), 7u);
  // A table of two entries: indices 2 and 3 are past its end and draw nothing.
  const std::vector<std::uint32_t> shortTable{1, 2};
  dest.DrawIndexed4(0, 0, source, source.GetBoundsRect(), 0, false, false, 255, shortTable);
  EXPECT_EQ(dest.GetPixel(0, 0), 1u);
  EXPECT_EQ(dest.GetPixel(1, 0), 2u);
  EXPECT_EQ(dest.GetPixel(2, 0), 7u);
  EXPECT_EQ(dest.GetPixel(3, 0), 7u);
}

// The table routines' rule of the indexed adds, written per pixel: per channel (all four bytes at
// 32 bits) min(max, d + (s * level) >> 8) where the index is at least minIndex.
std::uint32_t AddRule(std::uint32_t s, std::uint32_t d, std::uint32_t level, std::int32_t bits) {
  // The masks are chosen by depth, and a depth other than 15, 16 or 32 leaves the list empty and
  // returns 0. Callers must pass one of those three.
  std::vector<std::uint32_t> masks;
  if (bits == 32) masks = {0xFFu, 0xFF00u, 0xFF0000u, 0xFF000000u};
  if (bits == 16) masks = {0xF800u, 0x07E0u, 0x001Fu};
  if (bits == 15) masks = {0x7C00u, 0x03E0u, 0x001Fu};
  std::uint32_t out = 0;
  for (const std::uint32_t m : masks) {
    const int shift = std::countr_zero(m);
    const std::uint64_t top = m >> shift;
    // The product is shifted down before the destination is added, so the fraction is lost once
    // per channel. A 5-bit channel with source 31, level 255 and destination 20 gives 7905 >> 8 =
    // 30, then 50, which is capped at 31.
    const std::uint64_t v = ((d & m) >> shift) + ((((s & m) >> shift) * level) >> 8);
    out |= static_cast<std::uint32_t>(std::min(v, top) << shift);
  }
  return out;
}

TEST(SpecialIndexedAdd, LevelZeroAndSmallIndicesLeaveTheDestination) {
  TDIBX source, dest;
  // The 16 x 16 source holds each 8-bit index exactly once, at (i % 16, i / 16), so the final loop
  // can name the index of any wrong pixel.
  source.SetSize(16, 16, 8);
  for (std::int32_t i = 0; i < 256; ++i)
    source.SetPixel(i % 16, i / 16, static_cast<std::uint32_t>(i));
  const std::vector<std::uint32_t> table(256, 0xFFFFFFFFu);
  for (const std::int32_t bits : {15, 16, 32}) {
    SCOPED_TRACE(bits);
    Solid(dest, 16, 16, bits, 0x0421u);
    // The minimum index is 0 in these draws, so the level alone has to stop them. Their effect is
    // checked after the next draw, through the indices below 200.
    for (const std::int32_t level : {0, -1}) {
      dest.DrawIndexedAdd(0, 0, source, source.GetBoundsRect(), 0, false, false, level, table);
      dest.StretchDrawIndexed(dest.GetBoundsRect(), source, source.GetBoundsRect(), 0, false, false,
                              level, table);
    }
    dest.DrawIndexedAdd(0, 0, source, source.GetBoundsRect(), 200, false, false, 255, table);
    for (std::int32_t i = 0; i < 256; ++i) {
      // The comparison works in both directions: indices below 200 must keep the colour and those
      // from 200 up must change, so the limit itself is drawn.
      ASSERT_EQ(dest.GetPixel(i % 16, i / 16) != 0x0421u, i >= 200) << i;
    }
  }
}

TEST(SpecialIndexedAdd, PerPixelRoutineDrawsIndicesAboveTheKey) {
  // The scope lasts to the end of the test, so the stretch at the bottom also runs with the flag
  // off.
  TMMXScope mmx(false);
  TDIBX source, dest;
  source.SetSize(4, 1, 8);
  for (std::int32_t x = 0; x < 4; ++x) source.SetPixel(x, 0, static_cast<std::uint32_t>(x * 10));
  source.TransColor = 10;
  Solid(dest, 4, 1, 24, 0x010101u);
  const std::vector<std::uint32_t> table(256, 0x808080u);
  // MinIndex is not read there: 200 would refuse every index.
  dest.DrawIndexedAdd(0, 0, source, source.GetBoundsRect(), 200, false, false, 128, table);
  EXPECT_EQ(dest.GetPixel(0, 0), 0x010101u);
  EXPECT_EQ(dest.GetPixel(1, 0), 0x010101u);
  // Index 20 is the first above the key of 10, and it adds 128 * 128 / 256 = 64 to 1, which is 65
  // or 0x41. Index 0 differs from the key yet stays undrawn, so the key acts here as a limit and
  // not as one skipped value.
  EXPECT_EQ(dest.GetPixel(2, 0), 0x414141u);
  // And the indexed stretch draws only on the table routines.
  Solid(dest, 4, 1, 32, 0);
  dest.StretchDrawIndexed(dest.GetBoundsRect(), source, source.GetBoundsRect(), 0, false, false,
                          255, table);
  EXPECT_EQ(dest.GetPixel(3, 0), 0u);
}

// The fire's per-frame draw: heat 17 and above adds (table x 255) div 256 per channel, 16 and
// below add nothing; the stretch at x4 adds each cell over a 4 x 4 block.
TEST(SpecialIndexedAdd, TheFiresDrawAtFiveSixFiveAndThirtyTwoBits) {
  TDIBX grid;
  grid.SetSize(8, 2, 8);
  // Row 0 holds heats 13 to 20, which straddle the limit of 17 at column 4. Row 1 holds 250 down
  // to 243, hot enough to reach the cap at 32 bits: red 250 adds 249 to the base of 16 and stops
  // at 255.
  for (std::int32_t x = 0; x < 8; ++x) {
    grid.SetPixel(x, 0, static_cast<std::uint32_t>(13 + x));
    grid.SetPixel(x, 1, static_cast<std::uint32_t>(250 - x));
  }
  for (const std::int32_t bits : {16, 32}) {
    std::vector<std::uint32_t> table(256);
    for (std::uint32_t i = 0; i < 256; ++i)
      table[i] = bits == 32 ? (i << 16 | (i / 2) << 8 | (i / 4)) : ((i >> 3) << 11 | (i >> 3) << 5);
    for (const bool stretched : {false, true}) {
      SCOPED_TRACE(testing::Message() << bits << " bits, stretched " << stretched);
      const std::int32_t zoom = stretched ? 4 : 1;
      const std::uint32_t base = bits == 32 ? 0x00101010u : 0x0841u;
      TDIBX dest;
      Solid(dest, 8 * zoom, 2 * zoom, bits, base);
      if (stretched) {
        dest.StretchDrawIndexed(dest.GetBoundsRect(), grid, grid.GetBoundsRect(), 17, false, false,
                                255, table);
      } else {
        dest.DrawIndexedAdd(0, 0, grid, grid.GetBoundsRect(), 17, false, false, 255, table);
      }
      for (std::int32_t y = 0; y < 2 * zoom; ++y) {
        for (std::int32_t x = 0; x < 8 * zoom; ++x) {
          // Dividing by the zoom leads each destination pixel back to its cell: at x4, pixel (5,
          // 6) belongs to cell (1, 1).
          const std::uint32_t heat = grid.GetPixel(x / zoom, y / zoom);
          const std::uint32_t s = bits == 32 ? table[heat] : table[heat] & 0xFFFF;
          const std::uint32_t want = heat >= 17 ? AddRule(s, base, 255, bits) : base;
          ASSERT_EQ(dest.GetPixel(x, y), want) << x << "," << y;
        }
      }
    }
  }
}

TEST(SpecialIndexedAdd, StretchSamplesWithoutAHalfStep) {
  // 4 source columns onto 3: steps of 4/3 from the edge, without a half step.
  TDIBX source, dest;
  source.SetSize(4, 1, 8);
  for (std::int32_t x = 0; x < 4; ++x) source.SetPixel(x, 0, static_cast<std::uint32_t>(x + 1));
  std::vector<std::uint32_t> table(256);
  // Each entry equals its index, so the drawn value shows which source column was read. Sampling
  // with a half step would pick columns 0, 2 and 3 instead of 0, 1 and 2.
  for (std::uint32_t i = 0; i < 256; ++i) table[i] = i;
  // Mirrored: 3 * 65536 less 0, 1 and 2 steps of 87381, truncated: columns 3, 1, 0.
  const std::int32_t columns[2][3] = {{0, 1, 2}, {3, 1, 0}};
  for (const bool mirror : {false, true}) {
    Solid(dest, 3, 1, 32, 0);
    // Level 256 is expected to act as 255. Index 4 then gives 4 * 255 / 256 = 3 and index 1 gives
    // 0, where an uncapped 256 would return the index unchanged.
    dest.StretchDrawIndexed(dest.GetBoundsRect(), source, source.GetBoundsRect(), 0, mirror, false,
                            256, table);
    for (std::int32_t x = 0; x < 3; ++x) {
      const auto index = static_cast<std::uint32_t>(columns[mirror][x] + 1);
      EXPECT_EQ(dest.GetPixel(x, 0), index * 255 / 256) << mirror << " " << x;
    }
  }
}

// The indexed adds' row routines in every coding against the table routines' rule per pixel,
// mirrored and flipped, clipped, with indices past a short table.
class SpecialIndexedRows : public TRowCodeTest {};

TEST_P(SpecialIndexedRows, MatchTheRulePerPixel) {
  std::mt19937 random(6817);
  TDIBX source;
  source.SetSize(37, 9, 8);
  for (std::int32_t y = 0; y < 9; ++y)
    for (std::int32_t x = 0; x < 37; ++x) source.SetPixel(x, y, random() & 0xFF);
  // The source holds any byte but the table ends at 249, so indices 250 to 255 test the entries
  // past its end.
  std::vector<std::uint32_t> table(250);
  for (std::uint32_t& e : table) e = static_cast<std::uint32_t>(random());
  for (const std::int32_t bits : {15, 16, 32}) {
    // Level 1 adds 0 to every channel, since 255 * 1 >> 8 is 0, and 1000 must behave like 255.
    for (const std::int32_t level : {1, 77, 255, 1000}) {
      for (const int flags : {0, 1, 2, 3}) {
        const bool mirror = (flags & 1) != 0, flip = (flags & 2) != 0;
        SCOPED_TRACE(testing::Message() << bits << " bits, level " << level << ", flags " << flags);
        TDIBX dest, reference;
        for (TDIBX* d : {&dest, &reference}) {
          d->SetSize(50, 30, bits);
          // The generator is made anew with the same seed for both bitmaps, so they start with
          // identical random pixels and differ later only where the draws and the rule disagree.
          std::mt19937 fill(bits);
          for (std::int32_t y = 0; y < 30; ++y)
            for (std::int32_t x = 0; x < 50; ++x) d->SetPixel(x, y, fill());
          d->AddClip(TRect{2, 1, 45, 29});
        }
        dest.DrawIndexedAdd(-3, 2, source, TRect{1, 0, 36, 9}, 40, mirror, flip, level, table);
        dest.StretchDrawIndexed(TRect{5, 12, 47, 33}, source, TRect{0, 1, 30, 8}, 40, mirror, flip,
                                level, table);
        // The reference: the same placement, pixel by pixel through the rule.
        const std::uint32_t l = level > 255 ? 255 : static_cast<std::uint32_t>(level);
        // Applies the conditions the draws must keep by themselves: the minimum index of 40, the
        // end of the table and the clip rectangle with exclusive right and bottom edges. It reads
        // the reference's current pixel, so calls build on one another as the draws do.
        const auto add = [&](std::int32_t dx, std::int32_t dy, std::uint32_t index) {
          if (index < 40 || index >= table.size()) return;
          if (dx < 2 || dx >= 45 || dy < 1 || dy >= 29) return;
          const std::uint32_t s = bits == 32 ? table[index] : table[index] & 0xFFFF;
          reference.SetPixel(dx, dy, AddRule(s, reference.GetPixel(dx, dy), l, bits));
        };
        for (std::int32_t j = 0; j < 9; ++j)
          for (std::int32_t i = 0; i < 35; ++i)
            add(-3 + i, 2 + j, source.GetPixel(mirror ? 35 - i : 1 + i, flip ? 8 - j : j));
        // 30 columns onto 42 (step 30/42) and 7 rows onto 21 (step 1/3), from the edges.
        for (std::int32_t j = 0; j < 21; ++j) {
          for (std::int32_t i = 0; i < 42; ++i) {
            const std::int64_t fx = static_cast<std::int64_t>(std::trunc(30.0 / 42 * 65536));
            const std::int64_t fy = static_cast<std::int64_t>(std::trunc(7.0 / 21 * 65536));
            // The mirrored column divides because the position can fall below 0: at i = 41 it is
            // 1900544 - 1919251 = -18707, which division truncates to column 0 and a shift would
            // turn into -1. GetPixel runs before add tests the clip, so the column must be valid
            // even for pixels that are then dropped.
            const std::int64_t c = mirror ? (29 * 65536 - i * fx) / 65536 : (i * fx) >> 16;
            const std::int64_t r = flip ? (7 * 65536 - j * fy) >> 16 : (65536 + j * fy) >> 16;
            add(5 + i, 12 + j,
                source.GetPixel(static_cast<std::int32_t>(c), static_cast<std::int32_t>(r)));
          }
        }
        // The whole bitmap is compared, not only the drawn area, so a write outside the clip
        // rectangle fails too.
        for (std::int32_t y = 0; y < 30; ++y)
          for (std::int32_t x = 0; x < 50; ++x)
            ASSERT_EQ(dest.GetPixel(x, y), reference.GetPixel(x, y)) << x << "," << y;
      }
    }
  }
}

// Runs the suite once per entry of kRowCodes; SetUp skips a coding the processor lacks. GoogleTest
// needs the names from the lambda to be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(SpecialCodes, SpecialIndexedRows, testing::ValuesIn(test::kRowCodes),
                         [](const testing::TestParamInfo<TRowCode>& info) {
                           return RowCodeName(info.param);
                         });

}  // namespace
}  // namespace orvi
