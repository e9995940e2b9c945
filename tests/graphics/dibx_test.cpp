// The drawing-surface contract: the clip region and the clipping of unscaled, stretched, reduced
// and tiled draws, the object-alpha pixel arithmetic, the lock guard, the alpha channel of 32-bit
// surfaces and the generic present of a surface without a picture of its own.

#include "graphics/dibx.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <vector>

#include "graphics/dibx_memory.h"
#include "graphics/present.h"

namespace {

using orvi::TCustomDIBX;
using orvi::TDIBX;
using orvi::TRect;

// A surface of the given size with the base's own storage (none).
struct TSizedDIBX : TCustomDIBX {
  // The clip tests need a width and a height but no pixels, so 0 is passed as the depth.
  TSizedDIBX(int width, int height) { SetSize(width, height, 0); }
};

TEST(SurfaceBase, NewSurfaceIsEmptyWithoutKeyOrClip) {
  TCustomDIBX s;
  EXPECT_TRUE(s.IsEmpty());
  EXPECT_EQ(s.TransColor, -1);
  EXPECT_EQ(s.ClipRect, TRect{});
  EXPECT_TRUE(s.FrameRectsA.empty());
  EXPECT_TRUE(s.FrameRectsB.empty());
  EXPECT_EQ(s.Lock(0, 0), nullptr);
  // A plain surface draws to itself.
  EXPECT_EQ(s.GetDrawTarget(), &s);
  // The base converts nothing: a colour value is handed back as it came.
  EXPECT_EQ(s.ColorToPixel(0x123456), 0x123456u);
  // The conversion to unsigned turns -1 into all ones, the same value that a surface with an image
  // gives for it.
  EXPECT_EQ(s.ColorToPixel(-1), 0xFFFFFFFFu);
}

// One side of 0 is enough to make a surface empty, even when the other is 5.
TEST(SurfaceBase, EmptyWhenEitherSideIsZero) {
  TSizedDIBX wide(5, 0), tall(0, 5), both(5, 5);
  EXPECT_TRUE(wide.IsEmpty());
  EXPECT_TRUE(tall.IsEmpty());
  EXPECT_FALSE(both.IsEmpty());
  both.Clear();
  EXPECT_TRUE(both.IsEmpty());
}

TEST(SurfaceClip, AddClipClampsAndUnites) {
  struct TCase {
    const char* name;
    int width, height;
    // Added in this order to a surface that has no clip yet.
    std::vector<TRect> adds;
    TRect expected;
  };
  const TCase cases[] = {
      {"clamped to the surface", 20, 20, {{-10, -10, 5, 5}}, {0, 0, 5, 5}},
      {"union clamped", 20, 20, {{-10, -10, 5, 5}, {0, 0, 30, 30}}, {0, 0, 20, 20}},
      {"union on a larger surface", 40, 40, {{-10, -10, 5, 5}, {20, 20, 30, 30}}, {0, 0, 30, 30}},
      {"outside leaves it", 20, 20, {{2, 3, 6, 7}, {25, 25, 30, 30}}, {2, 3, 6, 7}},
      {"outside on no clip stays unset", 20, 20, {{-8, 0, -1, 5}}, {0, 0, 20, 20}},
      {"empty rectangle ignored", 20, 20, {{4, 4, 4, 9}}, {0, 0, 20, 20}},
      {"bounding box of two", 20, 20, {{1, 8, 3, 9}, {10, 2, 12, 4}}, {1, 2, 12, 9}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TSizedDIBX s(c.width, c.height);
    // Each rectangle is first cut to the surface and then joined to the clip as a bounding box, so
    // the clip can cover area that no call named. On a 40 x 40 surface, {-10, -10, 5, 5} becomes
    // {0, 0, 5, 5}, and adding {20, 20, 30, 30} gives {0, 0, 30, 30}. A rectangle with nothing
    // left after the cut changes nothing.
    for (const TRect& r : c.adds) s.AddClip(r);
    // While no clip is set GetClipRect gives the whole bounds, so the cases whose only rectangle
    // is dropped expect {0, 0, 20, 20}.
    EXPECT_EQ(s.GetClipRect(), c.expected);
  }
}

TEST(SurfaceClip, ResetClipGivesTheBoundsAgain) {
  TSizedDIBX s(20, 10);
  s.AddClip({2, 2, 4, 4});
  s.ResetClip();
  // A right edge of 0 marks the clip as unset; the bounds are worked out on request and are not
  // stored in ClipRect.
  EXPECT_EQ(s.ClipRect.Right, 0);
  EXPECT_EQ(s.GetClipRect(), (TRect{0, 0, 20, 10}));
  EXPECT_EQ(s.GetBoundsRect(), (TRect{0, 0, 20, 10}));
  // SetClipRect stores without a test, even beyond the surface.
  s.SetClipRect({-5, 0, 50, 3});
  EXPECT_EQ(s.GetClipRect(), (TRect{-5, 0, 50, 3}));
}

// A cut on one side of the destination takes pixels from the same side of the source, or from the
// opposite side when the draw is mirrored or flipped. A 6 x 4 source {1, 1, 7, 5} drawn at (17,
// 18) on 20 x 20 keeps 3 columns and 2 rows: {1, 1, 4, 3} plainly, {4, 3, 7, 5} when mirrored and
// flipped.
TEST(SurfaceClip, ClipDrawRectsMapsSourceColumns) {
  struct TCase {
    const char* name;
    int x, y;
    TRect src;
    bool mirrorH, flipV;
    TRect clip;  // Right 0: none
    bool result;
    TRect dest, clippedSrc;
  };
  const TCase cases[] = {
      // Draw at (-3, 0) of a 10-wide source: columns 3..9 to 0..6; mirrored, 6 down to 0.
      {"left cut", -3, 0, {0, 0, 10, 4}, false, false, {}, true, {0, 0, 7, 4}, {3, 0, 10, 4}},
      {"left cut mirrored",
       -3,
       0,
       {0, 0, 10, 4},
       true,
       false,
       {},
       true,
       {0, 0, 7, 4},
       {0, 0, 7, 4}},
      {"top cut flipped", 0, -2, {0, 0, 4, 6}, false, true, {}, true, {0, 0, 4, 4}, {0, 0, 4, 4}},
      {"top cut", 0, -2, {0, 0, 4, 6}, false, false, {}, true, {0, 0, 4, 4}, {0, 2, 4, 6}},
      {"right and bottom cut",
       17,
       18,
       {1, 1, 7, 5},
       false,
       false,
       {},
       true,
       {17, 18, 20, 20},
       {1, 1, 4, 3}},
      {"right and bottom cut mirrored and flipped",
       17,
       18,
       {1, 1, 7, 5},
       true,
       true,
       {},
       true,
       {17, 18, 20, 20},
       {4, 3, 7, 5}},
      {"inside a clip",
       0,
       0,
       {0, 0, 10, 10},
       false,
       false,
       {2, 3, 5, 9},
       true,
       {2, 3, 5, 9},
       {2, 3, 5, 9}},
      {"wholly left", -10, 0, {0, 0, 10, 4}, false, false, {}, false, {}, {}},
      {"wholly below", 0, 20, {0, 0, 10, 4}, false, false, {}, false, {}, {}},
      {"empty source", 3, 3, {5, 5, 5, 9}, false, false, {}, false, {}, {}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TSizedDIBX s(20, 20);
    if (c.clip.Right != 0) s.AddClip(c.clip);
    TRect src = c.src;
    // These draws are unscaled, so the destination starts out with the size of the source, and
    // both must still be of equal size after the cut.
    TRect dest{c.x, c.y, c.x + (src.Right - src.Left), c.y + (src.Bottom - src.Top)};
    ASSERT_EQ(s.ClipDrawRects(dest, src, c.mirrorH, c.flipV), c.result);
    // After a refusal the rectangles are not looked at, as the caller has nothing to draw.
    if (!c.result) continue;
    EXPECT_EQ(dest, c.dest);
    EXPECT_EQ(src, c.clippedSrc);
  }
}

// Coordinates at the ends of the 32-bit range must be refused, not wrapped round into view. From
// INT32_MIN to the left edge at 0 it is 2147483648 columns, one more than a signed 32-bit value
// holds.
TEST(SurfaceClip, ClipDrawRectsFarOutsideDoesNotWrap) {
  TSizedDIBX s(20, 20);
  TRect src{0, 0, 10, 10};
  TRect dest{INT32_MAX - 5, 0, INT32_MAX, 10};
  EXPECT_FALSE(s.ClipDrawRects(dest, src, false, false));
  // The call works on both rectangles in place, so they are set anew before the next one.
  src = {0, 0, 10, 10};
  dest = {INT32_MIN, 0, INT32_MIN + 10, 10};
  EXPECT_FALSE(s.ClipDrawRects(dest, src, true, false));
}

TEST(SurfaceClip, ClipStretchRectsKeepsFractions) {
  struct TCase {
    const char* name;
    TRect dest, src;
    bool mirrorH, flipV;
    bool result;
    TRect clippedDest, clippedSrc;
    // The step is the source size over the destination size, negative when mirrored or flipped: 15
    // / 10 = 1.5 and 5 / 10 = 0.5. Three columns cut on the left skip 4.5 source columns, which
    // become a whole 4 in the rectangle and 0.5 in fracX. One row cut at the top skips 0.5, so the
    // source top stays 0 and fracY is 0.5. Without the fractions, a cut picture would shift
    // against the uncut one.
    double stepX, stepY, fracX, fracY;
  };
  // Clip (0, 0, 5, 20); steps 1.5 and 0.5.
  const TCase cases[] = {
      {"left, top and right cut",
       {-3, -1, 7, 9},
       {0, 0, 15, 5},
       false,
       false,
       true,
       {0, 0, 5, 9},
       {4, 0, 11, 5},
       1.5,
       0.5,
       0.5,
       0.5},
      {"mirrored and flipped",
       {-3, -1, 7, 9},
       {0, 0, 15, 5},
       true,
       true,
       true,
       {0, 0, 5, 9},
       {4, 0, 11, 5},
       -1.5,
       -0.5,
       0.5,
       0.5},
      {"no cut",
       {1, 2, 3, 6},
       {0, 0, 3, 2},
       false,
       false,
       true,
       {1, 2, 3, 6},
       {0, 0, 3, 2},
       1.5,
       0.5,
       0,
       0},
      {"wholly right of the clip",
       {6, 0, 10, 4},
       {0, 0, 4, 4},
       true,
       false,
       false,
       {},
       {},
       1.0,
       1.0,
       0,
       0},
      {"zero width", {2, 2, 2, 6}, {0, 0, 4, 4}, false, false, false, {}, {}, 0, 0, 0, 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TSizedDIBX s(20, 20);
    s.AddClip({0, 0, 5, 20});
    TRect dest = c.dest, src = c.src;
    // The starting value 9 occurs in no expected step or fraction, so a result that was not
    // written shows up.
    double stepX = 9, stepY = 9, fracX = 9, fracY = 9;
    ASSERT_EQ(s.ClipStretchRects(dest, src, c.mirrorH, c.flipV, stepX, stepY, fracX, fracY),
              c.result);
    // The fractions are checked on refusal too, where they must be 0; the steps count only when
    // there is something to draw. Exact comparison works because 0.5 and 1.5 have exact binary
    // forms.
    EXPECT_EQ(fracX, c.fracX);
    EXPECT_EQ(fracY, c.fracY);
    if (!c.result) continue;
    EXPECT_EQ(dest, c.clippedDest);
    EXPECT_EQ(src, c.clippedSrc);
    EXPECT_EQ(stepX, c.stepX);
    EXPECT_EQ(stepY, c.stepY);
  }
}

// Reduced draws use whole steps found by integer division. A source smaller than the destination
// gives 2 / 3 = 0 and is refused, as is a destination without width or height, by which the size
// could not be divided.
TEST(SurfaceClip, ClipScaledRectsNeverDividesByZero) {
  struct TCase {
    const char* name;
    TRect dest, src;
    bool mirrorH, flipV;
    bool result;
    TRect clippedDest, clippedSrc;
    // Signed like the stretch steps, but whole, so no fraction is left over. With 12 / 6 = 2, two
    // columns cut on the left and one on the right take 4 and 2 source columns: {4, 0, 10, 6}.
    // Mirrored, the 4 come off the right end and the 2 off the left: {2, 0, 8, 6} with step -2.
    int stepX, stepY;
  };
  // Clip (0, 0, 3, 20).
  const TCase cases[] = {
      {"left and right cut",
       {-2, 0, 4, 3},
       {0, 0, 12, 6},
       false,
       false,
       true,
       {0, 0, 3, 3},
       {4, 0, 10, 6},
       2,
       2},
      {"mirrored",
       {-2, 0, 4, 3},
       {0, 0, 12, 6},
       true,
       false,
       true,
       {0, 0, 3, 3},
       {2, 0, 8, 6},
       -2,
       2},
      {"flipped with a top cut",
       {0, -1, 2, 2},
       {0, 0, 6, 9},
       false,
       true,
       true,
       {0, 0, 2, 2},
       {0, 0, 6, 6},
       3,
       -3},
      {"zero destination width", {1, 1, 1, 4}, {0, 0, 4, 4}, false, false, false, {}, {}, 0, 0},
      {"zero destination height", {1, 1, 3, 1}, {0, 0, 4, 4}, false, false, false, {}, {}, 0, 0},
      {"step 0: source narrower", {0, 0, 3, 3}, {0, 0, 2, 6}, false, false, false, {}, {}, 0, 0},
      {"step 0: source lower", {0, 0, 3, 3}, {0, 0, 6, 2}, false, false, false, {}, {}, 0, 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TSizedDIBX s(20, 20);
    s.AddClip({0, 0, 3, 20});
    TRect dest = c.dest, src = c.src;
    int stepX = 9, stepY = 9;
    ASSERT_EQ(s.ClipScaledRects(dest, src, c.mirrorH, c.flipV, stepX, stepY), c.result);
    if (!c.result) continue;
    EXPECT_EQ(dest, c.clippedDest);
    EXPECT_EQ(src, c.clippedSrc);
    EXPECT_EQ(stepX, c.stepX);
    EXPECT_EQ(stepY, c.stepY);
  }
}

// A left or top cut moves the offset by as many pixels as it removes, so a tiled pattern keeps its
// place on the surface. For {0, 0, 6, 6} the clip removes 2 columns and 3 rows, and (5, 7) becomes
// (7, 10). Cuts on the right or bottom leave the start alone and so do not touch the offsets.
TEST(SurfaceClip, ClipFillRectMovesTheOffsets) {
  struct TCase {
    const char* name;
    TRect rect;
    bool result;
    TRect clipped;
    int offsetX, offsetY;
  };
  // Clip (2, 3, 10, 10); offsets start at (5, 7).
  const TCase cases[] = {
      {"inside", {4, 4, 6, 6}, true, {4, 4, 6, 6}, 5, 7},
      {"left and top cut", {0, 0, 6, 6}, true, {2, 3, 6, 6}, 7, 10},
      {"right cut only", {8, 4, 14, 6}, true, {8, 4, 10, 6}, 5, 7},
      {"outside", {12, 12, 14, 14}, false, {}, 5, 7},
      {"empty", {4, 4, 4, 6}, false, {}, 5, 7},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TSizedDIBX s(20, 20);
    s.AddClip({2, 3, 10, 10});
    TRect rect = c.rect;
    int offsetX = 5, offsetY = 7;
    ASSERT_EQ(s.ClipFillRect(rect, true, false, offsetX, offsetY), c.result);
    // Checked on refusal as well: a call that draws nothing must leave the offsets as they were.
    EXPECT_EQ(offsetX, c.offsetX);
    EXPECT_EQ(offsetY, c.offsetY);
    if (c.result) {
      EXPECT_EQ(rect, c.clipped);
    }
  }
}

TEST(SurfaceAlpha, PixelArithmeticThroughTheMasks) {
  struct TCase {
    const char* name;
    std::uint32_t source, dest;
    // Up to 0 nothing is drawn, 1 to 254 blend, 255 copies, and from 256 the source is added at
    // level alpha - 256, which stops at 255. So 900 acts like 511.
    int alpha;
    std::uint32_t r, g, b;
    // Products are divided by 256 and cut down, so full strength is not quite reached. Blending
    // 255 at 128 gives 255 * 128 / 256 = 127, or 0x7F. At alpha 1 the destination has weight 254
    // and 255 falls to 253. Adding 0x80 at level 64 gives 0x20 on top of 0xC0, which is 0xE0.
    std::uint32_t expected;
  };
  // Each channel is worked on where it lies in the pixel and then cut by its mask. Red 0xF800 at
  // 128 gives 0x7C00, and the mask takes away the bit that would spill into green, leaving 0x7800.
  constexpr std::uint32_t R16 = 0xF800, G16 = 0x07E0, B16 = 0x001F;
  // The fourth byte belongs to none of these masks, so blending loses it, while a copy takes the
  // source pixel whole and keeps it.
  constexpr std::uint32_t R32 = 0xFF0000, G32 = 0x00FF00, B32 = 0x0000FF;
  const TCase cases[] = {
      {"0 draws nothing", 0xFFFFFF, 0x123456, 0, R32, G32, B32, 0x123456},
      {"negative draws nothing", 0xFFFFFF, 0x123456, -4, R32, G32, B32, 0x123456},
      {"255 copies, fourth byte too", 0xAB123456, 0x00FFFFFF, 255, R32, G32, B32, 0xAB123456},
      {"blend 128 over black", 0x0000FF, 0, 128, R32, G32, B32, 0x00007F},
      {"blend 1 keeps 253 of 255", 0, 0xFFFFFF, 1, R32, G32, B32, 0xFDFDFD},
      {"blend 16-bit red in place", 0xF800, 0, 128, R16, G16, B16, 0x7800},
      {"blend 16-bit green and blue", 0x07FF, 0x0000, 200, R16, G16, B16, 0x0620 | 0x18},
      {"blend drops the fourth byte", 0xFF000000, 0xFF000000, 100, R32, G32, B32, 0},
      {"add level 64", 0x000080, 0x0000C0, 256 + 64, R32, G32, B32, 0x0000E0},
      {"add saturates per channel", 0x808080, 0xC000C0, 256 + 128, R32, G32, B32, 0xFF40FF},
      {"add level 0 changes nothing", 0xFFFFFF, 0x102030, 256, R32, G32, B32, 0x102030},
      {"add 511 at level 255", 0x0000FF, 0x000001, 511, R32, G32, B32, 0x0000FF},
      {"add past 511 at level 255", 0x000080, 0x000000, 900, R32, G32, B32, 0x00007F},
      {"add 16-bit saturates red", 0xF800, 0xF000, 511, R16, G16, B16, 0xF800},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(orvi::ApplyAlpha(c.source, c.dest, c.alpha, c.r, c.g, c.b), c.expected);
  }
}

// The values on both sides of each border are tested, since 254, 255 and 256 fall into three
// different modes.
TEST(SurfaceAlpha, ModeOfEachRange) {
  EXPECT_EQ(orvi::AlphaModeOf(0), orvi::amNothing);
  EXPECT_EQ(orvi::AlphaModeOf(1), orvi::amBlend);
  EXPECT_EQ(orvi::AlphaModeOf(254), orvi::amBlend);
  EXPECT_EQ(orvi::AlphaModeOf(255), orvi::amCopy);
  EXPECT_EQ(orvi::AlphaModeOf(256), orvi::amAdd);
  EXPECT_EQ(orvi::AlphaModeOf(511), orvi::amAdd);
}

// Counts Lock and Unlock; a lock outside the image gives null as TDIBX gives it.
struct TCountingDIBX : TDIBX {
  int locks = 0, unlocks = 0;
  std::uint8_t* Lock(std::int32_t x, std::int32_t y) override {
    std::uint8_t* p = TDIBX::Lock(x, y);
    // Only locks that gave an address are counted, because only those have to be matched by an
    // Unlock.
    if (p != nullptr) ++locks;
    return p;
  }
  // Counts the call and does not pass it on to TDIBX.
  void Unlock() override { ++unlocks; }
};

TEST(SurfaceLock, GuardUnlocksAlsoWhenAnExceptionPasses) {
  TCountingDIBX s;
  s.SetSize(4, 4, 32);
  try {
    // Both guards are destroyed while the exception leaves the try block, before the handler is
    // entered, so the counts below are already final.
    orvi::TDIBXLock dest(s, 1, 1);
    orvi::TDIBXLock source(s, 0, 0);
    ASSERT_TRUE(dest);
    throw std::runtime_error("drawing failed");
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(s.locks, 2);
  EXPECT_EQ(s.unlocks, 2);
  {
    // (9, 9) lies outside the 4 x 4 image. The guard then holds null and tests as false, which a
    // caller must check before drawing.
    orvi::TDIBXLock none(s, 9, 9);
    EXPECT_FALSE(none);
  }
  EXPECT_EQ(s.unlocks, 2);  // a lock that gave nothing is not undone
}

TEST(SurfaceAlphaChannel, FourthByteFromAMaskOfTheSameSize) {
  TDIBX s, mask;
  s.SetSize(2, 2, 32);
  mask.SetSize(2, 2, 8);
  const std::uint32_t pixels[] = {0x112233, 0x445566, 0x778899, 0xAABBCC};
  // Both ends of the range are included, with 128 as a value whose top bit is set.
  const std::uint8_t alphas[] = {0, 1, 128, 255};
  for (int i = 0; i < 4; ++i) {
    // The index runs row by row: 0 and 1 are the upper row, 2 and 3 the lower one.
    s.SetPixel(i % 2, i / 2, pixels[i]);
    mask.SetPixel(i % 2, i / 2, alphas[i]);
  }
  s.LoadAlphaChannel(mask);
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    // The mask value goes into the top byte and the colour below stays as it was: 0x778899 with
    // 128 becomes 0x80778899.
    EXPECT_EQ(s.GetPixel(i % 2, i / 2), pixels[i] | (static_cast<std::uint32_t>(alphas[i]) << 24));
  }
}

// Each case breaks one of the three conditions and meets the other two: equal size, an 8-bit mask
// and a 32-bit surface. A mismatch is passed over without an exception.
TEST(SurfaceAlphaChannel, MismatchChangesNothing) {
  struct TCase {
    const char* name;
    int bitCount, maskBits, maskWidth;
  };
  const TCase cases[] = {
      {"mask of another size", 32, 8, 3},
      {"mask not 8 bits", 32, 16, 2},
      {"surface not 32 bits", 24, 8, 2},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TDIBX s, mask;
    s.SetSize(2, 2, c.bitCount);
    s.SetPixel(1, 1, 0x123456);
    mask.SetSize(c.maskWidth, 2, c.maskBits);
    // With a mask of all 0xFF, a wrongly accepted one would turn the 32-bit pixel into 0xFF123456.
    mask.Fill(0xFF);
    s.LoadAlphaChannel(mask);
    EXPECT_EQ(s.GetPixel(1, 1), 0x123456u);
  }
}

// Records what a present target is asked for and the source rows it is handed.
struct TRecordingTarget : orvi::TPresentTarget {
  int calls = 0;
  int xDest = 0, yDest = 0, destWidth = 0, destHeight = 0, xSrc = 0, ySrc = 0, srcWidth = 0,
      srcHeight = 0;
  orvi::TDIBInfo info;
  std::vector<std::uint8_t> bits;
  void StretchDIBits(std::int32_t xd, std::int32_t yd, std::int32_t dw, std::int32_t dh,
                     std::int32_t xs, std::int32_t ys, std::int32_t sw, std::int32_t sh,
                     const std::uint8_t* b, const orvi::TDIBInfo& i) override {
    ++calls;
    xDest = xd, yDest = yd, destWidth = dw, destHeight = dh;
    xSrc = xs, ySrc = ys, srcWidth = sw, srcHeight = sh;
    info = i;
    // The bytes are copied because the surface tested here has no image to point into, so the
    // pointer is not relied on after the call. WidthBytes counts a whole row with its padding, and
    // the cast comes first so that the product is formed in std::size_t.
    bits.assign(b, b + static_cast<std::size_t>(i.WidthBytes) * i.Height);
  }
};

// A 24-bit surface that has pixels but no picture: value x + 16 * y.
struct TComputedDIBX : TCustomDIBX {
  TComputedDIBX() { SetSize(3, 4, 24); }
  // The depth has to be reported here because it decides the format in which the present hands
  // over the pixels.
  std::int32_t GetBitCount() const override { return 24; }
  std::uint32_t GetPixel(std::int32_t x, std::int32_t y) const override {
    // The largest value is 2 + 16 * 3 = 50, so it fits in the lowest byte of a pixel and the other
    // two stay 0.
    return static_cast<std::uint32_t>(x + 16 * y);
  }
};

TEST(SurfacePresent, BaseHandsOverItsPixelsBottomRowFirst) {
  TComputedDIBX s;
  TRecordingTarget target;
  s.StretchToDC(target, 1, 2, 30, 20, 0, 1, 3, 2);
  ASSERT_EQ(target.calls, 1);
  // Same count from the bottom as for a surface with an image: height 4, first row 1, two rows,
  // which gives 1.
  EXPECT_EQ(target.ySrc, 4 - 1 - 2);
  EXPECT_EQ(target.xDest, 1);
  EXPECT_EQ(target.destHeight, 20);
  EXPECT_EQ(target.info.BitCount, 24);
  // All four rows are handed over although only two are shown; the source position and size select
  // them.
  ASSERT_EQ(target.info.Height, 4);
  // The first row handed over is the bottom row, y = 3: values 48, 49, 50.
  EXPECT_EQ(target.bits[0], 48);
  // Pixels are three bytes apart at 24 bits, so the lowest bytes of the row are at 0, 3 and 6.
  EXPECT_EQ(target.bits[3], 49);
  EXPECT_EQ(target.bits[6], 50);

  TCustomDIBX empty;
  empty.StretchToDC(target, 0, 0, 1, 1, 0, 0, 1, 1);
  // The count is still that of the first present, so the empty surface did not reach the target.
  EXPECT_EQ(target.calls, 1);
}

}  // namespace
