// The software unscaled blits: keyed copies per depth, mirrored and flipped placement, the cuts
// that keep every read inside the source and the mask, depth mismatches, and exact blend and add
// pixels in channel units.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "graphics/dibx_memory.h"
#include "row_code_scope.h"

namespace {

using orvi::TDIBX;
using orvi::TRect;

// Sets the global MMXAvailable for one scope. The initializer of saved runs before the constructor
// body, so it holds the old value, and the destructor puts that back even when a failed ASSERT
// leaves the test early. Without this, one test's setting would carry over into the next.
struct TMMXScope {
  bool saved = orvi::MMXAvailable;
  explicit TMMXScope(bool value) { orvi::MMXAvailable = value; }
  ~TMMXScope() { orvi::MMXAvailable = saved; }
};

constexpr int kDepths[] = {8, 15, 16, 24, 32};
constexpr int kChannelDepths[] = {15, 16, 24, 32};

// A distinct value per pixel that fits the depth and is never 0 (the background).
std::uint32_t Value(int bitCount, int x, int y) {
  // Each column adds 3 to the low byte and each row adds 7, so at 8 bits (0, 0) gives 3 + 7 = 10,
  // which the final OR makes 11, and (1, 0) gives 13. The x + 1 and y + 1 keep the first row and
  // column from dropping out of the sum.
  const std::uint32_t v =
      0x10203 * static_cast<std::uint32_t>(x + 1) + 0x3050607 * static_cast<std::uint32_t>(y + 1);
  // The value is cut to the depth here because the tests compare it with what GetPixel returns, so
  // no bit may be lost in storage. Setting bit 0 after the cut is what rules out 0. At 32 bits the
  // top byte is filled as well, so a copy that lost the fourth byte would show.
  switch (bitCount) {
    case 8:
      return (v & 0x7F) | 1;
    case 15:
      return (v & 0x7FFF) | 1;
    case 16:
      return (v & 0xFFFF) | 1;
    case 24:
      return (v & 0xFFFFFF) | 1;
    default:
      return v | 1;
  }
}

void Patterned(TDIBX& s, int w, int h, int bitCount) {
  s.SetSize(w, h, bitCount);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) s.SetPixel(x, y, Value(bitCount, x, y));
}

// Callers also use this between draws to wipe the result of the previous one. The value is not
// narrowed here, so it must already fit the depth if it is to be compared with a pixel read back.
void Filled(TDIBX& s, int w, int h, int bitCount, std::uint32_t v) {
  s.SetSize(w, h, bitCount);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) s.SetPixel(x, y, v);
}

std::vector<std::uint32_t> Row(const TDIBX& s, int y) {
  std::vector<std::uint32_t> r;
  for (int x = 0; x < s.GetWidth(); ++x) r.push_back(s.GetPixel(x, y));
  return r;
}

// Compares whole pixel values, so the source of a draw that should do nothing must differ from the
// background, or a stray write would go unnoticed.
bool Untouched(const TDIBX& s, std::uint32_t background) {
  for (int y = 0; y < s.GetHeight(); ++y)
    for (int x = 0; x < s.GetWidth(); ++x)
      if (s.GetPixel(x, y) != background) return false;
  return true;
}

TEST(BlitDraw, KeyedDrawSkipsKeyPixelsAtEveryDepth) {
  for (const int depth : kDepths) {
    SCOPED_TRACE(depth);
    // Columns 1, 3 and 0 of the pattern give three different values at each depth, at 8 bits 13,
    // 19 and 11, so a drawn pixel can't be mistaken for the key.
    const std::uint32_t a = Value(depth, 1, 0), b = Value(depth, 3, 0), key = Value(depth, 0, 0);
    TDIBX src, dst;
    src.SetSize(4, 1, depth);
    for (int x = 0; x < 4; ++x) src.SetPixel(x, 0, x % 2 == 0 ? key : (x == 1 ? a : b));
    src.TransColor = static_cast<std::int32_t>(key);
    Filled(dst, 4, 1, depth, 0);
    dst.Draw(0, 0, src, src.GetBoundsRect(), true, false, false);
    EXPECT_EQ(Row(dst, 0), (std::vector<std::uint32_t>{0, a, 0, b}));
    // This draws over the result of the keyed draw without clearing it. The key pixels now replace
    // the zeros in columns 0 and 2, which shows that TransColor alone skips nothing when
    // Transparent is false.
    dst.Draw(0, 0, src, src.GetBoundsRect(), false, false, false);
    EXPECT_EQ(Row(dst, 0), (std::vector<std::uint32_t>{key, a, key, b}));
  }
}

TEST(BlitDraw, KeyMinusOneSkipsOnlyTheNarrowAllOnesValues) {
  struct Case {
    int depth;
    std::uint32_t allOnes;
    bool skipped;
  };
  // Bytes 0xFF and words 0xFFFF are the key -1 of palette and 16-bit sprites; at 24 and 32 bits
  // -1 is no key, so opaque white is drawn.
  const Case cases[] = {
      {8, 0xFF, true}, {16, 0xFFFF, true}, {24, 0xFFFFFF, false}, {32, 0xFFFFFFFF, false}};
  // The source consists wholly of the all-ones value, so the keyed draw either leaves the target
  // at 0 or fills it. At 32 bits the pixel has the very bit pattern of the key -1 and must still
  // be drawn.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.depth);
    TDIBX src, dst;
    Filled(src, 2, 1, c.depth, c.allOnes);
    src.TransColor = -1;
    Filled(dst, 2, 1, c.depth, 0);
    dst.Draw(0, 0, src, src.GetBoundsRect(), true, false, false);
    EXPECT_EQ(dst.GetPixel(1, 0), c.skipped ? 0u : c.allOnes);
  }
}

TEST(BlitDraw, MirroredAndFlippedDrawsCutAtTheEdge) {
  for (const int depth : kDepths) {
    SCOPED_TRACE(depth);
    TDIBX src, dst;
    Patterned(src, 4, 2, depth);
    Filled(dst, 4, 2, depth, 0);
    // At (-2, 0) mirrored, destination columns 0 and 1 are the mirrored picture's columns 2 and
    // 3, which are source columns 1 and 0.
    dst.Draw(-2, 0, src, src.GetBoundsRect(), false, true, false);
    // Cutting two columns off the left of the destination must drop the last two columns of the
    // source when the read is mirrored, not the first two. Both rows are checked because the
    // mirror must not disturb the vertical order.
    for (int y = 0; y < 2; ++y) {
      EXPECT_EQ(Row(dst, y),
                (std::vector<std::uint32_t>{Value(depth, 1, y), Value(depth, 0, y), 0, 0}));
    }
    Filled(dst, 4, 2, depth, 0);
    // At (1, -1) flipped, destination row 0 is the flipped picture's row 1: source row 0.
    dst.Draw(1, -1, src, src.GetBoundsRect(), false, false, true);
    EXPECT_EQ(Row(dst, 0), (std::vector<std::uint32_t>{0, Value(depth, 0, 0), Value(depth, 1, 0),
                                                       Value(depth, 2, 0)}));
    // The flipped picture ends at destination row 0, since its two rows start at -1. Row 1
    // therefore keeps its background.
    EXPECT_EQ(Row(dst, 1), (std::vector<std::uint32_t>{0, 0, 0, 0}));
  }
}

TEST(BlitClip, SourceRectBeyondTheSourceIsCut) {
  struct Case {
    int x;
    TRect srcRect;
    bool mirrorH;
    std::vector<int> columns;  // source column per destination column, -1 untouched
  };
  // Columns outside the source keep their place in the destination instead of closing up. In the
  // second case source columns -2 and -1 would land on 2 and 3, so those stay untouched and column
  // 0 lands on 4. Mirrored, the rectangle's right end comes first: columns 2 to 4 read as 4, 3, 2,
  // and only the third of them exists in a source 3 wide.
  const Case cases[] = {
      {0, {1, 0, 6, 1}, false, {1, 2, -1, -1, -1, -1}},
      {2, {-2, 0, 2, 1}, false, {-1, -1, -1, -1, 0, 1}},
      {0, {-1, 0, 2, 1}, true, {1, 0, -1, -1, -1, -1}},
      {0, {2, 0, 5, 1}, true, {-1, -1, 2, -1, -1, -1}},
  };
  for (const int depth : kDepths) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << depth << " at " << c.x << " mirror " << c.mirrorH);
      TDIBX src, dst;
      Patterned(src, 3, 1, depth);
      // A background no source pixel has, so that a read outside the source (which gives 0)
      // would show.
      const std::uint32_t background = Value(depth, 0, 4);
      // The destination is 6 wide against a source of 3, so there are background columns to show a
      // draw that runs on past the cut.
      Filled(dst, 6, 1, depth, background);
      dst.Draw(c.x, 0, src, c.srcRect, false, c.mirrorH, false);
      std::vector<std::uint32_t> want;
      for (const int s : c.columns) want.push_back(s < 0 ? background : Value(depth, s, 0));
      EXPECT_EQ(Row(dst, 0), want);
    }
  }
}

TEST(BlitClip, ClipStoredPastTheSurfaceWritesOnlyItsPixels) {
  for (const int depth : kDepths) {
    SCOPED_TRACE(depth);
    TDIBX src, dst;
    Patterned(src, 6, 6, depth);
    Filled(dst, 3, 3, depth, 0);
    // The clip reaches beyond all four sides of the 3 x 3 surface, and so does the 6 x 6 source
    // drawn at (-1, -1). The clip therefore cuts nothing, and the surface's own bounds must do it.
    // Pixel (x, y) comes from source (x + 1, y + 1).
    dst.SetClipRect(TRect{-4, -4, 50, 50});
    dst.Draw(-1, -1, src, src.GetBoundsRect(), false, false, false);
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 3; ++x) EXPECT_EQ(dst.GetPixel(x, y), Value(depth, x + 1, y + 1));
  }
}

TEST(BlitClip, MaskRectOneColumnBeyondTheMaskDrawsNothing) {
  for (const int depth : kDepths) {
    SCOPED_TRACE(depth);
    TDIBX src, dst, mask;
    Patterned(src, 3, 2, depth);
    Filled(mask, 2, 2, 8, 255);
    Filled(dst, 3, 2, depth, 0);
    // Column 2 exists in the source, which is 3 wide, but not in the mask, which is 2 wide. The
    // mask's size alone has to stop these draws. One check after all three is enough, as none of
    // them may write.
    const TRect beyond{2, 0, 3, 2};
    dst.DrawMasked(0, 0, src, beyond, false, false, mask);
    dst.DrawAlphaMasked(0, 0, src, beyond, false, false, mask, 200);
    dst.DrawAddMasked(0, 0, src, beyond, false, false, mask, 200);
    EXPECT_TRUE(Untouched(dst, 0));
    // One column inside the mask is drawn.
    dst.DrawMasked(0, 0, src, TRect{1, 0, 3, 2}, false, false, mask);
    // The rectangle covers source columns 1 and 2, and the mask has only column 1. So destination
    // column 0 is copied at coverage 255 and column 1 keeps its 0.
    EXPECT_EQ(dst.GetPixel(0, 0), Value(depth, 1, 0));
    EXPECT_EQ(dst.GetPixel(1, 0), 0u);
  }
}

// An 8-bit destination takes the generic routines whatever MMXAvailable says, with the 8-8-8
// masks its storage reports: an index is the blue channel, so a blend with weight w gives
// ((w * s + (255 - w) * d) >> 8) & 0xFF and a masked add min(255, d + ((s * w) >> 8)). DrawAdd
// alone sums the indexes, level aside. Values worked out by hand from those formulas.
TEST(BlitPalette, IndexesThroughTheGenericRoutines) {
  enum Op { kMasked, kAlpha, kAlphaMasked, kAdd, kAddMasked };
  // One draw of a uniform source over a uniform target. Where an operation takes no mask or no
  // weight, m or value is 0 and has no part in the result. The field want must hold for both
  // settings of MMXAvailable, as the loop below runs each case under both.
  struct Case {
    const char* name;
    Op op;
    std::uint32_t s, d;
    int m, value;  // coverage, alpha or level
    std::int32_t key;
    std::uint32_t want;
  };
  // In the masked forms coverage and weight are first multiplied and shifted, then the blend
  // truncates again. For weight 78: (100 * 200) >> 8 = 78, then (78 * 240 + 177 * 16) >> 8 = 21552
  // >> 8 = 84. At full coverage and alpha 128 the weight is (255 * 128) >> 8 = 127, and (127 *
  // 255) >> 8 = 126. Coverage 1 at level 255 gives 255 >> 8 = 0, so nothing is added.
  const Case cases[] = {
      {"masked: coverage 0 leaves d", kMasked, 200, 50, 0, 0, -1, 50},
      {"masked: coverage 255 copies", kMasked, 200, 50, 255, 0, -1, 200},
      {"masked: coverage 128 blends", kMasked, 200, 50, 128, 0, -1, 124},  // (25600 + 6350) >> 8
      {"masked: coverage 1", kMasked, 255, 0, 1, 0, -1, 0},
      {"masked: coverage 254", kMasked, 255, 0, 254, 0, -1, 253},
      {"masked: equal pixels blended", kMasked, 200, 200, 128, 0, -1, 199},  // (255 * 200) >> 8
      {"alpha 128", kAlpha, 200, 50, 0, 128, -1, 124},
      {"alpha 255 is not a copy", kAlpha, 255, 0, 0, 255, -1, 254},
      {"alpha over a brighter index", kAlpha, 16, 240, 0, 64, -1, 183},  // (1024 + 45840) >> 8
      {"alpha: equal pixels skipped", kAlpha, 200, 200, 0, 128, -1, 200},
      {"alpha: key skipped without Transparent", kAlpha, 200, 50, 0, 128, 200, 50},
      {"alpha: a key of another value", kAlpha, 200, 50, 0, 128, 201, 124},
      {"alpha masked: m 255 weighs 127", kAlphaMasked, 255, 0, 255, 128, -1, 126},
      {"alpha masked: equal pixels blended", kAlphaMasked, 200, 200, 255, 255, -1, 199},
      {"alpha masked: weight 78", kAlphaMasked, 240, 16, 100, 200, -1, 84},
      {"alpha masked: coverage 0", kAlphaMasked, 240, 16, 0, 200, -1, 16},
      {"add: index sum saturates", kAdd, 200, 100, 0, 17, -1, 255},
      {"add: level ignored", kAdd, 20, 30, 0, 1, -1, 50},
      {"add: key skipped", kAdd, 20, 30, 0, 255, 20, 30},
      {"add masked: weight 254", kAddMasked, 200, 10, 255, 255, -1, 208},   // 10 + 50800 >> 8
      {"add masked: weight 100", kAddMasked, 255, 100, 128, 200, -1, 199},  // 100 + 25500 >> 8
      {"add masked: saturates", kAddMasked, 255, 200, 255, 255, -1, 255},
      {"add masked: weight 0", kAddMasked, 255, 7, 1, 255, -1, 7},
      {"add masked: coverage 0", kAddMasked, 255, 7, 0, 255, -1, 7},
  };
  for (const bool mmx : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + ", fast " + std::to_string(mmx));
      TMMXScope scope(mmx);
      TDIBX src, dst, mask;
      // The 5 x 2 source goes to (1, 1) of a 7 x 3 target, which leaves row 0 and columns 0 and 6
      // as a margin that must keep c.d.
      Filled(src, 5, 2, 8, c.s);
      src.TransColor = c.key;
      Filled(dst, 7, 3, 8, c.d);
      Filled(mask, 5, 2, 8, static_cast<std::uint32_t>(c.m));
      const TRect r = src.GetBoundsRect();
      switch (c.op) {
        case kMasked:
          dst.DrawMasked(1, 1, src, r, false, false, mask);
          break;
        case kAlpha:
          // Transparent is passed as false here and for DrawAdd, so the cases that skip the key
          // show that these routines apply it regardless of the argument.
          dst.DrawAlpha(1, 1, src, r, false, false, false, c.value);
          break;
        case kAlphaMasked:
          dst.DrawAlphaMasked(1, 1, src, r, false, false, mask, c.value);
          break;
        case kAdd:
          dst.DrawAdd(1, 1, src, r, false, false, false, c.value);
          break;
        case kAddMasked:
          dst.DrawAddMasked(1, 1, src, r, false, false, mask, c.value);
          break;
      }
      for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 7; ++x) {
          const bool inside = x >= 1 && x < 6 && y >= 1;
          ASSERT_EQ(dst.GetPixel(x, y), inside ? c.want : c.d) << x << "," << y;
        }
      }
    }
  }
}

// The mask read per pixel on an 8-bit destination: each coverage of a row picks its own rule,
// mirrored along with the source.
TEST(BlitPalette, MaskedDrawPerPixelAndMirrored) {
  TDIBX src, dst, mask;
  src.SetSize(4, 1, 8);
  for (int x = 0; x < 4; ++x) src.SetPixel(x, 0, static_cast<std::uint32_t>(40 + 60 * x));
  Filled(mask, 4, 1, 8, 0);
  mask.SetPixel(1, 0, 255);
  mask.SetPixel(2, 0, 100);
  mask.SetPixel(3, 0, 1);
  Filled(dst, 4, 1, 8, 20);
  dst.DrawMasked(0, 0, src, src.GetBoundsRect(), false, false, mask);
  // Sources 40, 100, 160, 220: m 0 keeps 20; m 255 copies 100; m 100: (16000 + 3100) >> 8 = 74;
  // m 1: (220 + 5080) >> 8 = 20.
  EXPECT_EQ(Row(dst, 0), (std::vector<std::uint32_t>{20, 100, 74, 20}));
  // The first draw changed the target, and the blends read the destination, so it must be reset
  // before the mirrored draw for the same numbers to apply.
  Filled(dst, 4, 1, 8, 20);
  dst.DrawMasked(0, 0, src, src.GetBoundsRect(), true, false, mask);
  // Mirrored, destination column x reads source and mask column 3 - x: m 1 over 20 with 220,
  // m 100 with 160: (16000 + 3100) >> 8 = 74, m 255 copies 100, m 0 keeps 20.
  EXPECT_EQ(Row(dst, 0), (std::vector<std::uint32_t>{20, 74, 100, 20}));
}

// 1- and 4-bit surfaces are only ever sources: no blit writes them.
TEST(BlitPalette, DepthsBelowEightAreNotDrawnOn) {
  for (const int depth : {1, 4}) {
    for (const bool mmx : {false, true}) {
      SCOPED_TRACE(testing::Message() << depth << " bits, fast " << mmx);
      TMMXScope scope(mmx);
      TDIBX src, dst, mask;
      // Source and target share the same depth and the mask is 8-bit, so no depth mismatch can be
      // the reason that nothing is drawn. The values 1 and 0 both fit in a single bit.
      Filled(src, 3, 2, depth, 1);
      Filled(mask, 3, 2, 8, 200);
      Filled(dst, 3, 2, depth, 0);
      const TRect r = src.GetBoundsRect();
      dst.Draw(0, 0, src, r, false, false, false);
      dst.DrawMasked(0, 0, src, r, false, false, mask);
      dst.DrawAlpha(0, 0, src, r, false, false, false, 200);
      dst.DrawAlphaMasked(0, 0, src, r, false, false, mask, 200);
      dst.DrawAdd(0, 0, src, r, false, false, false, 200);
      dst.DrawAddMasked(0, 0, src, r, false, false, mask, 200);
      EXPECT_TRUE(Untouched(dst, 0));
    }
  }
}

TEST(BlitClip, DepthMismatchDrawsNothing) {
  struct Case {
    int dest, source, mask;
  };
  // The first four pairs differ in source and target depth with a valid 8-bit mask. The last two
  // have equal depths and a mask that is not 8-bit, so there only the mask can stop the draw.
  const Case cases[] = {{32, 24, 8}, {24, 32, 8},  {16, 8, 8},
                        {8, 16, 8},  {32, 32, 32}, {16, 16, 16}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.dest << " " << c.source << " " << c.mask);
    TDIBX src, dst, mask;
    Filled(src, 2, 2, c.source, 1);
    Filled(mask, 2, 2, c.mask, 255);
    Filled(dst, 2, 2, c.dest, 0);
    const TRect r = src.GetBoundsRect();
    // When the depths are equal, the draws without a mask are valid and would write to the target,
    // so they run only for the mismatched pairs.
    if (c.source != c.dest) {
      dst.Draw(0, 0, src, r, false, false, false);
      dst.DrawAll(src);
      dst.DrawAlpha(0, 0, src, r, false, false, false, 128);
      dst.DrawAdd(0, 0, src, r, false, false, false, 128);
    }
    dst.DrawMasked(0, 0, src, r, false, false, mask);
    dst.DrawAlphaMasked(0, 0, src, r, false, false, mask, 128);
    dst.DrawAddMasked(0, 0, src, r, false, false, mask, 128);
    EXPECT_TRUE(Untouched(dst, 0));
  }
}

TEST(BlitDrawAll, CopiesTheWholeImageDespiteTheClip) {
  for (const int depth : kDepths) {
    SCOPED_TRACE(depth);
    TDIBX src, dst;
    Patterned(src, 5, 3, depth);
    Filled(dst, 5, 3, depth, 0);
    // This clip leaves just pixel (1, 1) open, so a DrawAll that obeyed it would leave the other
    // 14 pixels at 0.
    dst.SetClipRect(TRect{1, 1, 2, 2});
    dst.DrawAll(src);
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 5; ++x) EXPECT_EQ(dst.GetPixel(x, y), Value(depth, x, y));
    // Of another size it is a clipped Draw at (0, 0).
    TDIBX small;
    Patterned(small, 2, 2, depth);
    Filled(dst, 5, 3, depth, 0);
    dst.SetClipRect(TRect{1, 1, 5, 3});
    dst.DrawAll(small);
    // The 2 x 2 source covers (0, 0) to (1, 1), and the clip starts at (1, 1), so one pixel is
    // left of the draw. Row 0 lies outside the clip and stays 0.
    EXPECT_EQ(Row(dst, 0), (std::vector<std::uint32_t>(5, 0)));
    EXPECT_EQ(Row(dst, 1), (std::vector<std::uint32_t>{0, Value(depth, 1, 1), 0, 0, 0}));
  }
}

// Exact pixels of the translucent and additive draws, with and without the fast rules.
TEST(BlitBlend, ExactPixels) {
  enum Op { kAlpha, kAdd, kMasked, kAlphaMasked, kAddMasked };
  struct Case {
    const char* name;
    Op op;
    int depth;
    bool mmx;
    std::uint32_t s, d;
    int m, value;  // coverage, alpha or level
    std::uint32_t want;
  };
  // Each channel is worked out in its own units. In the 16-bit half blend red is (128 * 31) >> 8 =
  // 15 and blue (127 * 31) >> 8 = 15, which pack to 0x780F. In the 16-bit add the source channels
  // 31, 63, 31 become 15, 31, 15 at level 128, and adding 1 to each gives 16, 32, 16, or 0x8410.
  // The generic blend of equal pixels weighs (255 * 255) >> 8 = 254 and loses a unit per channel:
  // 30, 62, 30 is 0xF7DE.
  const Case cases[] = {
      {"white over black is 254", kAlpha, 32, false, 0xFFFFFFFF, 0, 255, 255, 0x00FEFEFE},
      {"fast: fourth byte blended", kAlpha, 32, true, 0xFFFFFFFF, 0, 255, 255, 0xFEFEFEFE},
      {"equal pixels skipped", kAlpha, 32, false, 0x00FFFFFF, 0x00FFFFFF, 255, 255, 0x00FFFFFF},
      {"16-bit half blend", kAlpha, 16, false, 0xF800, 0x001F, 255, 128, 0x780F},
      {"15-bit half blend", kAlpha, 15, true, 0x7C00, 0x03E0, 255, 128, 0x3DE0},
      {"24-bit blend", kAlpha, 24, false, 0x804020, 0x102030, 255, 64, 0x2B272B},
      {"add red saturates", kAdd, 32, false, 0x800000, 0xF00000, 255, 128, 0xFF0000},
      {"add red", kAdd, 32, false, 0x800000, 0x200000, 255, 128, 0x600000},
      {"fast add fourth byte", kAdd, 32, true, 0x80000000, 0x20000000, 255, 128, 0x60000000},
      {"index sum", kAdd, 8, false, 200, 100, 255, 17, 255},
      {"16-bit add", kAdd, 16, false, 0xFFFF, 0x0821, 255, 128, 0x8410},
      {"mask 255 copies", kMasked, 32, false, 0x12345678, 0, 255, 0, 0x12345678},
      {"mask 128 blends", kMasked, 24, false, 0xFF0000, 0x0000FF, 128, 0, 0x7F007E},
      {"generic blends equal pixels", kAlphaMasked, 16, false, 0xFFFF, 0xFFFF, 255, 255, 0xF7DE},
      {"fast skips equal pixels", kAlphaMasked, 16, true, 0xFFFF, 0xFFFF, 255, 255, 0xFFFF},
      {"fast 32 m=255 weighs alpha", kAlphaMasked, 32, true, 0xFF, 0, 255, 128, 0x7F},
      {"generic m=255 weighs 127, so 126", kAlphaMasked, 32, false, 0xFF, 0, 255, 128, 0x7E},
      {"add masked level", kAddMasked, 32, false, 0xFF, 0x10, 128, 255, 0x8E},
      {"fast 32 m=255 adds level", kAddMasked, 32, true, 0xFF, 0x10, 255, 128, 0x8F},
      {"generic m=255 adds at 127", kAddMasked, 32, false, 0xFF, 0x10, 255, 128, 0x8E},
  };
  // 29 pixels: the registers of each coding and a remainder for the next narrower one.
  constexpr int kWidth = 29;
  for (const orvi::TRowCode code : orvi::test::kRowCodes) {
    const orvi::test::TRowCodeScope scope(code);
    // A row coding that could not be made active is passed over rather than failed, so the test
    // runs with the codings that are available.
    if (!scope.Active()) continue;
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + ", " + orvi::RowCodeName(code));
      TMMXScope mmx(c.mmx);
      TDIBX src, dst, mask;
      Filled(src, kWidth, 1, c.depth, c.s);
      Filled(dst, kWidth, 1, c.depth, c.d);
      // The mask is built for each case, but only the masked operations read it. For the others
      // c.m has no effect.
      Filled(mask, kWidth, 1, 8, static_cast<std::uint32_t>(c.m));
      const TRect r{0, 0, kWidth, 1};
      switch (c.op) {
        case kAlpha:
          dst.DrawAlpha(0, 0, src, r, false, false, false, c.value);
          break;
        case kAdd:
          dst.DrawAdd(0, 0, src, r, false, false, false, c.value);
          break;
        case kMasked:
          dst.DrawMasked(0, 0, src, r, false, false, mask);
          break;
        case kAlphaMasked:
          dst.DrawAlphaMasked(0, 0, src, r, false, false, mask, c.value);
          break;
        case kAddMasked:
          dst.DrawAddMasked(0, 0, src, r, false, false, mask, c.value);
          break;
      }
      // Since source, target and mask are uniform, each of the 29 pixels must have the same
      // result, whether a full register or the remainder produced it.
      EXPECT_EQ(Row(dst, 0), std::vector<std::uint32_t>(kWidth, c.want));
    }
  }
}

// The in-place channel arithmetic against channel units, for every pair of 5-bit channel values
// of the red channel of a 16-bit surface, where the shifted bits must still truncate like units.
TEST(BlitBlend, RedChannelMatchesChannelUnits) {
  // The generic routines are selected for the whole test. The expected values below rely on their
  // rules, including the skip of equal pixels in DrawAlpha.
  TMMXScope mmx(false);
  TDIBX src, dst;
  src.SetSize(32, 1, 16);
  dst.SetSize(32, 1, 16);
  for (const int w : {1, 100, 254}) {
    for (std::uint32_t cd = 0; cd < 32; ++cd) {
      for (std::uint32_t cs = 0; cs < 32; ++cs) {
        // The column number is the source channel value, so one draw of 32 pixels tests all source
        // values against one destination value.
        src.SetPixel(static_cast<int>(cs), 0, cs << 11);
        dst.SetPixel(static_cast<int>(cs), 0, cd << 11);
      }
      dst.DrawAlpha(0, 0, src, src.GetBoundsRect(), false, false, false, w);
      for (std::uint32_t cs = 0; cs < 32; ++cs) {
        // Equal pixels are skipped and keep cd; the formula would give (255 * 31) / 256 = 30 for
        // 31 over 31. Otherwise 31 over 0 at weight 100 is 3100 / 256 = 12. The whole word is
        // compared with 12 << 11, so fraction bits left in the green field below would fail.
        const std::uint32_t want = cs == cd ? cd : (w * cs + (255 - w) * cd) / 256;
        ASSERT_EQ(dst.GetPixel(static_cast<int>(cs), 0), want << 11) << w << " " << cs << " " << cd;
      }
      // DrawAlpha has overwritten the destination, so it is set back to cd before DrawAdd is
      // measured from the same start.
      for (std::uint32_t cs = 0; cs < 32; ++cs) dst.SetPixel(static_cast<int>(cs), 0, cd << 11);
      dst.DrawAdd(0, 0, src, src.GetBoundsRect(), false, false, false, w);
      for (std::uint32_t cs = 0; cs < 32; ++cs) {
        // The product is truncated before the sum is capped. With cd 20, cs 31 and w 254, 7874 /
        // 256 = 30, and 20 + 30 is held at 31.
        const std::uint32_t want = std::min<std::uint32_t>(31, cd + cs * w / 256);
        ASSERT_EQ(dst.GetPixel(static_cast<int>(cs), 0), want << 11) << w << " " << cs << " " << cd;
      }
    }
  }
}

TEST(BlitBlend, KeysOfTheTranslucentAndAdditiveDraws) {
  struct Case {
    const char* name;
    bool add, mmx, transparent;
    std::int32_t key;
    std::uint32_t s;
    bool skipped;
  };
  // Each source pixel has the same 32 bits as its key, so what varies is whether the routine
  // applies the key at all. The fast DrawAlpha does so only with Transparent set, the generic one
  // and DrawAdd do so even without it, and -1 is not applied even when Transparent is set.
  const Case cases[] = {
      {"alpha generic always keyed", false, false, false, 0x102030, 0x102030, true},
      {"alpha fast asks transparent", false, true, false, 0x102030, 0x102030, false},
      {"alpha fast transparent", false, true, true, 0x102030, 0x102030, true},
      {"alpha -1 is no key", false, false, true, -1, 0xFFFFFFFF, false},
      {"add always keyed", true, true, false, 0x102030, 0x102030, true},
      {"add -1 is no key", true, false, true, -1, 0xFFFFFFFF, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TMMXScope mmx(c.mmx);
    TDIBX src, dst;
    Filled(src, 1, 1, 32, c.s);
    src.TransColor = c.key;
    Filled(dst, 1, 1, 32, 0);
    if (c.add) {
      dst.DrawAdd(0, 0, src, src.GetBoundsRect(), c.transparent, false, false, 255);
    } else {
      dst.DrawAlpha(0, 0, src, src.GetBoundsRect(), c.transparent, false, false, 128);
    }
    // A zero target means the pixel was skipped, because a draw always leaves something here:
    // 0x102030 at alpha 128 over 0 gives 0x081018.
    EXPECT_EQ(dst.GetPixel(0, 0) == 0, c.skipped);
  }
}

}  // namespace
