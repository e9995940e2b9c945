// The image surface: fills, copies, crop, mirror, flip, trimming, the alpha plane, export to a
// bitmap and drawing into a present target.

#include "graphics/dibsfc.h"

#include <gtest/gtest.h>

#include <climits>
#include <optional>
#include <vector>

#include "core/errors.h"
#include "graphics/present.h"
#include "support/error_of.h"

namespace {

using orvi::TDIB;
using orvi::TDIBSurface;
using orvi::TRect;

using TPixels = std::vector<std::uint32_t>;  // raw values, top row first

// Walks top row first and left to right through GetPixel, so row padding and storage order never
// reach the comparison. An empty picture gives an empty vector, which is what the cases with {}
// expect.
TPixels PixelsOf(const TDIB& dib) {
  TPixels out;
  for (int y = 0; y < dib.GetHeight(); ++y) {
    for (int x = 0; x < dib.GetWidth(); ++x) out.push_back(dib.GetPixel(x, y));
  }
  return out;
}

// Sizes the surface and writes the values, top row first.
void Make(TDIB& dib, int width, int height, int bitCount, const TPixels& values) {
  // Sizing comes first because it sets the format the values are stored in. Callers also use Make
  // on an alpha plane that already has the right size, to overwrite its values.
  dib.SetSize(width, height, bitCount);
  // Index i becomes column i % width and row i / width: with width 3, value 4 lands at (1, 1). A
  // width of 0 makes the loop bound 0, so the modulo is never reached.
  for (int i = 0; i < width * height && i < static_cast<int>(values.size()); ++i) {
    dib.SetPixel(i % width, i / width, values[i]);
  }
}

// Values 1, 2, 3... cut to what the format holds (1-bit pictures alternate 1 and 0).
TPixels Counting(int count, int bitCount) {
  TPixels out;
  for (int i = 1; i <= count; ++i) {
    switch (bitCount) {
      case 1:
        out.push_back(i & 1);
        break;
      case 4:
        out.push_back(i & 0x0F);
        break;
      case 8:
        out.push_back(i & 0xFF);
        break;
      case 15:
        // 0x0421 has bits 0, 5 and 10 set, so i is repeated in the three five-bit fields: i = 2
        // gives 0x0842. Above 31 the fields carry into each other, which does no harm since only
        // the values matter.
        out.push_back((i * 0x0421) & 0x7FFF);
        break;
      case 16:
        // 0x0841 has bits 0, 6 and 11 set, so i = 1 gives red 1, green 2 and blue 1 under the
        // 5-6-5 masks.
        out.push_back((i * 0x0841) & 0xFFFF);
        break;
      default:
        // Repeats i in the low three bytes, so i = 2 gives 0x020202. The fourth byte stays 0 for i
        // up to 255, and the same values therefore fit both 24 and 32 bits.
        out.push_back(static_cast<std::uint32_t>(i) * 0x010101);
        break;
    }
  }
  return out;
}

// Both depths occupy 16 bits of storage, so the masks tell them apart: green is 0x03E0 with five
// bits and 0x07E0 with six. The same surface is resized from one to the other to show that the
// masks are replaced along with the size.
TEST(DibSurface, FifteenBitsReportFifteen) {
  TDIBSurface s;
  s.SetSize(4, 3, 15);
  EXPECT_EQ(s.GetBitCount(), 15);
  EXPECT_EQ(s.GetStorageBitCount(), 16);
  EXPECT_EQ(s.GetGreenMask(), 0x03E0u);
  s.SetSize(4, 3, 16);
  EXPECT_EQ(s.GetBitCount(), 16);
  EXPECT_EQ(s.GetRedMask(), 0xF800u);
  EXPECT_EQ(s.GetGreenMask(), 0x07E0u);
  EXPECT_EQ(s.GetBlueMask(), 0x001Fu);
  EXPECT_EQ(s.GetBounds(), (TRect{0, 0, 4, 3}));
}

TEST(DibSurface, FillRect) {
  struct TCase {
    const char* Name;
    int BitCount, Width, Height;
    TRect Rect;
    std::uint32_t Value;
    TPixels Want;
    // Cases that leave this out start from a surface of zeros. The clearing case needs 1 here,
    // because a fill with 0 would not show on zeros.
    std::uint32_t Background = 0;
  };
  // The value is cut to the pixel's width, so 3 becomes 1 in a 1-bit picture and 2 becomes 0. The
  // rectangle is half-open and clipped: {-5, -5, 2, 1} on a 3 x 2 surface leaves columns 0 and 1
  // of row 0. The width of the INT_MIN to INT_MAX rectangle does not fit an int, so clipping has
  // to come before any subtraction of its edges.
  const TCase cases[] = {
      {"1 bit masked to 1, partial bytes",
       1,
       12,
       1,
       {2, 0, 11, 1},
       3,
       {0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0}},
      {"1 bit, 2 masked to 0 clears", 1, 4, 1, {1, 0, 3, 1}, 2, {1, 0, 0, 1}, 1},
      {"4 bits masked to 0x0F", 4, 7, 1, {1, 0, 6, 1}, 0x1A, {0, 0xA, 0xA, 0xA, 0xA, 0xA, 0}},
      {"8 bits store the low byte", 8, 3, 1, {0, 0, 3, 1}, 0x1FF, {0xFF, 0xFF, 0xFF}},
      {"15 bits masked to 0x7FFF", 15, 2, 1, {1, 0, 2, 1}, 0xFFFF, {0, 0x7FFF}},
      {"16 bits store the low word", 16, 2, 1, {0, 0, 1, 1}, 0x1FFFF, {0xFFFF, 0}},
      {"24 bits store the low three bytes",
       24,
       2,
       1,
       {0, 0, 2, 1},
       0xAB123456,
       {0x123456, 0x123456}},
      {"32 bits store it all", 32, 1, 1, {0, 0, 1, 1}, 0xAB123456, {0xAB123456}},
      {"partly outside", 8, 3, 2, {-5, -5, 2, 1}, 9, {9, 9, 0, 0, 0, 0}},
      {"wholly outside", 8, 2, 2, {5, 5, 9, 9}, 9, {0, 0, 0, 0}},
      {"left of the surface", 8, 2, 2, {-3, 0, 0, 2}, 9, {0, 0, 0, 0}},
      {"upside down", 8, 2, 2, {2, 2, 0, 0}, 9, {0, 0, 0, 0}},
      {"the whole int range", 4, 3, 2, {INT_MIN, INT_MIN, INT_MAX, INT_MAX}, 5, {5, 5, 5, 5, 5, 5}},
      {"empty surface", 8, 0, 0, {0, 0, 5, 5}, 9, {}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TDIBSurface s;
    s.SetSize(c.Width, c.Height, c.BitCount);
    s.FillRect(s.GetBounds(), c.Background);
    s.FillRect(c.Rect, c.Value);
    EXPECT_EQ(PixelsOf(s), c.Want);
  }
}

// Partial bytes bit by bit and whole bytes at once meet exactly at the byte edges.
TEST(DibSurface, FillRectBitRunsAcrossBytes) {
  struct TCase {
    int BitCount, Width;
    int Left, Right;
    std::vector<std::uint8_t> Row;
  };
  // The leftmost pixel sits in the highest bits of a byte. A 1-bit run 3..19 sets the low five
  // bits of byte 0 (0x1F), all of byte 1, and the top three bits of byte 2 (0xE0). At width 27 a
  // full fill ends in 0xE0, so the five padding bits stay 0.
  const TCase cases[] = {
      {1, 27, 3, 19, {0x1F, 0xFF, 0xE0, 0x00}}, {1, 27, 8, 16, {0x00, 0xFF, 0x00, 0x00}},
      {1, 27, 0, 27, {0xFF, 0xFF, 0xFF, 0xE0}}, {4, 9, 1, 7, {0x0C, 0xCC, 0xCC, 0xC0}},
      {4, 9, 2, 4, {0x00, 0xCC, 0x00, 0x00}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.BitCount << " bits " << c.Left << ".." << c.Right);
    TDIBSurface s;
    s.SetSize(c.Width, 1, c.BitCount);
    s.FillRect(TRect{c.Left, 0, c.Right, 1}, c.BitCount == 1 ? 1 : 0xC);
    // Reads raw bytes rather than pixels, so a stray write into the padding or a neighbouring
    // pixel is visible. Both widths need at least four bytes per row.
    const std::uint8_t* row = s.GetScanLine(0);
    EXPECT_EQ(std::vector<std::uint8_t>(row, row + 4), c.Row);
  }
}

TEST(DibSurface, GetOpaqueBounds) {
  struct TCase {
    const char* Name;
    int BitCount, Width, Height;
    std::uint32_t Background;
    std::vector<std::array<std::uint32_t, 3>> Dots;  // x, y, value
    // Signed and wider than a pixel, so that -1 can mean "no key" while 0xFFFFFFFF remains a valid
    // key for 32-bit pixels.
    std::int64_t Key;
    TRect Want;
  };
  // The result is the smallest half-open rectangle around the pixels that differ from the key:
  // dots at (0, 1) and (3, 4) give {0, 1, 4, 5}. With nothing but key pixels it is empty, and
  // without a key it is the whole surface. The key is compared unmasked, so 0x1000000 matches no
  // 24-bit pixel and the whole surface counts as opaque.
  const TCase cases[] = {
      {"only key pixels", 8, 3, 3, 7, {}, 7, {0, 0, 0, 0}},
      {"no key", 8, 3, 3, 7, {}, -1, {0, 0, 3, 3}},
      {"one dot", 8, 4, 4, 0, {{1, 2, 5}}, 0, {1, 2, 2, 3}},
      {"two dots", 8, 5, 5, 0, {{0, 1, 5}, {3, 4, 5}}, 0, {0, 1, 4, 5}},
      {"1 bit", 1, 12, 2, 1, {{9, 1, 0}}, 1, {9, 1, 10, 2}},
      {"4 bits", 4, 5, 3, 3, {{4, 0, 2}, {1, 0, 9}}, 3, {1, 0, 5, 1}},
      {"24 bits", 24, 3, 3, 0x123456, {{2, 2, 0x123457}}, 0x123456, {2, 2, 3, 3}},
      {"32 bits, key of all ones",
       32,
       3,
       3,
       0xFFFFFFFF,
       {{0, 1, 0xFFFFFF}},
       0xFFFFFFFF,
       {0, 1, 1, 2}},
      {"32 bits compare the fourth byte",
       32,
       2,
       2,
       0x00FFFFFF,
       {{1, 0, 0xFFFFFFFF}},
       0x00FFFFFF,
       {1, 0, 2, 1}},
      {"a key no pixel can hold", 24, 2, 2, 0, {}, 0x1000000, {0, 0, 2, 2}},
      {"empty surface", 8, 0, 0, 0, {}, 0, {0, 0, 0, 0}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TDIBSurface s;
    s.SetSize(c.Width, c.Height, c.BitCount);
    s.FillRect(s.GetBounds(), c.Background);
    // The dots go in after the background fill, which would otherwise wipe them out.
    for (const auto& d : c.Dots) s.SetPixel(d[0], d[1], d[2]);
    EXPECT_EQ(s.GetOpaqueBounds(c.Key), c.Want);
  }
}

TEST(DibSurface, Trim) {
  struct TCase {
    const char* Name;
    TPixels Pixels;  // 3 x 3, 8 bits
    std::int64_t Key;
    TRect Want;
    int Width, Height;
    TPixels After;
  };
  // Trim differs from GetOpaqueBounds when every pixel is the key: instead of an empty rectangle
  // it returns {0, 0, 1, 1} and keeps one pixel. The returned rectangle is in the coordinates the
  // picture had before trimming.
  const TCase cases[] = {
      {"only key pixels keep the top-left one",
       {4, 4, 4, 4, 4, 4, 4, 4, 4},
       4,
       {0, 0, 1, 1},
       1,
       1,
       {4}},
      {"a middle dot", {0, 0, 0, 0, 9, 0, 0, 0, 0}, 0, {1, 1, 2, 2}, 1, 1, {9}},
      {"a corner block", {0, 0, 0, 0, 1, 2, 0, 3, 4}, 0, {1, 1, 3, 3}, 2, 2, {1, 2, 3, 4}},
      {"nothing to trim",
       {1, 0, 0, 0, 0, 0, 0, 0, 1},
       0,
       {0, 0, 3, 3},
       3,
       3,
       {1, 0, 0, 0, 0, 0, 0, 0, 1}},
      {"no key", {0, 0, 0, 0, 0, 0, 0, 0, 0}, -1, {0, 0, 3, 3}, 3, 3, {0, 0, 0, 0, 0, 0, 0, 0, 0}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TDIBSurface s;
    Make(s, 3, 3, 8, c.Pixels);
    s.ColorTable[9] = {1, 2, 3};
    // The plane is built with key 0 whatever key the case trims with, so before the crop it holds
    // 0 under each 0 pixel and 255 elsewhere.
    s.AlphaFromKey(0);
    EXPECT_EQ(s.Trim(c.Key), c.Want);
    EXPECT_EQ(s.GetWidth(), c.Width);
    EXPECT_EQ(s.GetHeight(), c.Height);
    EXPECT_EQ(s.GetBitCount(), 8);
    EXPECT_EQ(PixelsOf(s), c.After);
    EXPECT_EQ(s.ColorTable[9], (orvi::TColorEntry{1, 2, 3}));
    ASSERT_NE(s.AlphaPlane(), nullptr);  // cropped with the picture
    TPixels alpha;
    // Cropping moves pixels and plane together, so the rule used to build the plane must still
    // hold for the pixels that remain.
    for (std::uint32_t v : c.After) alpha.push_back(v == 0 ? 0 : 255);
    EXPECT_EQ(PixelsOf(*s.AlphaPlane()), alpha);
  }
}

TEST(DibSurface, MirrorAndFlip) {
  struct TCase {
    int BitCount, Width, Height;
  };
  // Widths 5 and 12 at 1 bit and 5 at 4 bits end inside a byte, so mirroring cannot just reverse
  // bytes. Odd heights leave a middle row that a flip keeps in place, and the 1 x 1 and 0 x 0
  // cases have nothing to swap.
  const TCase cases[] = {{1, 5, 3},  {1, 12, 2}, {4, 5, 3},  {4, 4, 4}, {8, 5, 3},
                         {15, 3, 5}, {24, 5, 3}, {32, 2, 1}, {8, 1, 1}, {8, 0, 0}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.BitCount << " bits " << c.Width << "x" << c.Height);
    const TPixels values = Counting(c.Width * c.Height, c.BitCount);
    TDIBSurface s;
    Make(s, c.Width, c.Height, c.BitCount, values);
    s.CreateAlpha();
    // Gives the plane its own pattern before either operation, so a change to it would be seen at
    // the end.
    Make(*s.AlphaPlane(), c.Width, c.Height, 8, Counting(c.Width * c.Height, 8));
    const TPixels alpha = PixelsOf(*s.AlphaPlane());

    s.Mirror();
    TPixels mirrored;
    for (int y = 0; y < c.Height; ++y) {
      // Column x takes the value from column Width - 1 - x of the same row: in the 5 x 3 case, x =
      // 0 of row 1 reads index 9.
      for (int x = 0; x < c.Width; ++x) mirrored.push_back(values[y * c.Width + c.Width - 1 - x]);
    }
    EXPECT_EQ(PixelsOf(s), mirrored);

    // Restores the picture so the flip is checked on its own. The size is unchanged, so the plane
    // keeps its values, and the last check covers both Mirror and Flip.
    Make(s, c.Width, c.Height, c.BitCount, values);
    s.Flip();
    TPixels flipped;
    for (int y = 0; y < c.Height; ++y) {
      for (int x = 0; x < c.Width; ++x) flipped.push_back(values[(c.Height - 1 - y) * c.Width + x]);
    }
    EXPECT_EQ(PixelsOf(s), flipped);
    EXPECT_EQ(PixelsOf(*s.AlphaPlane()), alpha);  // neither touches the plane
  }
}

TEST(DibSurfaceAlpha, SetSizeAndClearFollowThePicture) {
  TDIBSurface s;
  s.SetSize(3, 2, 24);
  s.CreateAlpha();
  ASSERT_NE(s.AlphaPlane(), nullptr);
  EXPECT_EQ(s.AlphaPlane()->GetBitCount(), 8);
  EXPECT_EQ(s.AlphaPlane()->ColorTable, orvi::GreyRamp());
  // A new plane starts fully transparent, with 0 everywhere, until it is filled or loaded.
  EXPECT_EQ(PixelsOf(*s.AlphaPlane()), TPixels(6, 0));
  s.AlphaPlane()->SetPixel(1, 1, 77);
  s.CreateAlpha();  // a plane of the right size keeps its values
  EXPECT_EQ(s.AlphaPlane()->GetPixel(1, 1), 77u);
  s.SetSize(3, 2, 8);  // same size, other depth: the plane keeps its values
  EXPECT_EQ(s.AlphaPlane()->GetPixel(1, 1), 77u);
  // A real change of size resizes the plane as well and resets it to 0, so the 77 written above is
  // gone.
  s.SetSize(5, 4, 8);
  EXPECT_EQ(s.AlphaPlane()->GetWidth(), 5);
  EXPECT_EQ(s.AlphaPlane()->GetHeight(), 4);
  EXPECT_EQ(PixelsOf(*s.AlphaPlane()), TPixels(20, 0));
  // Sizing to nothing empties the plane but does not free it, so the next SetSize brings it back
  // at the new size. Only FreeAlpha and Clear in these tests remove it outright from a surface
  // that keeps its own contents otherwise.
  s.SetSize(0, 4, 8);
  EXPECT_TRUE(s.AlphaPlane()->IsEmpty());
  s.SetSize(2, 2, 8);
  EXPECT_EQ(s.AlphaPlane()->GetWidth(), 2);
  // A size that cannot be had changes neither the picture nor the plane.
  EXPECT_EQ(orvi::test::ErrorOf([&] { s.SetSize(60000, 60000, 1); }), orvi::kImageTooLarge);
  EXPECT_EQ(s.GetWidth(), 2);
  EXPECT_EQ(s.AlphaPlane()->GetWidth(), 2);
  // Unlike sizing to zero, Clear drops the plane itself.
  s.Clear();
  EXPECT_TRUE(s.IsEmpty());
  EXPECT_EQ(s.AlphaPlane(), nullptr);
}

TEST(DibSurfaceAlpha, FillOpaqueFreeAndKey) {
  TDIBSurface s;
  s.SetSize(2, 1, 8);
  s.FillAlphaOpaque();  // nothing without a plane
  EXPECT_EQ(s.AlphaPlane(), nullptr);
  s.CreateAlpha();
  s.FillAlphaOpaque();
  EXPECT_EQ(PixelsOf(*s.AlphaPlane()), (TPixels{255, 255}));
  s.FreeAlpha();
  EXPECT_EQ(s.AlphaPlane(), nullptr);

  struct TCase {
    int BitCount;
    TPixels Pixels;
    std::int64_t Key;
    TPixels Alpha;
  };
  // AlphaFromKey creates the plane itself and writes 0 where the pixel equals the key and 255
  // elsewhere. The whole pixel counts: 0x003456 differs from 0x123456 in its top byte alone and is
  // opaque, and so is 0x00FFFFFF against an all-ones 32-bit key. With -1 nothing matches and all
  // pixels are opaque.
  const TCase cases[] = {
      {1, {1, 0, 1}, 1, {0, 255, 0}},
      {4, {3, 0xF, 3}, 0xF, {255, 0, 255}},
      {8, {5, 6, 5}, 5, {0, 255, 0}},
      {15, {0x7FFF, 0x1234, 0x7FFF}, 0x7FFF, {0, 255, 0}},
      {24, {0x123456, 0x123457, 0x003456}, 0x123456, {0, 255, 255}},
      {32, {0xFFFFFFFF, 0x00FFFFFF, 0}, 0xFFFFFFFF, {0, 255, 255}},
      {8, {0, 0, 0}, -1, {255, 255, 255}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.BitCount);
    TDIBSurface k;
    Make(k, 3, 1, c.BitCount, c.Pixels);
    k.AlphaFromKey(c.Key);
    ASSERT_NE(k.AlphaPlane(), nullptr);
    EXPECT_EQ(PixelsOf(*k.AlphaPlane()), c.Alpha);
  }
}

TEST(DibSurfaceAlpha, LoadAlphaChecksThePlane) {
  TDIBSurface s;
  s.SetSize(3, 2, 24);
  TDIB good;
  Make(good, 3, 2, 8, {1, 2, 3, 4, 5, 6});
  struct TCase {
    const char* Name;
    int Width, Height, BitCount;
  };
  // A plane must match the surface in width and height and have 8 bits; each row breaks one of
  // these, or is empty.
  const TCase bad[] = {
      {"narrower", 2, 2, 8}, {"taller", 3, 3, 8}, {"24 bits", 3, 2, 24}, {"empty", 0, 0, 8}};
  for (const TCase& c : bad) {
    SCOPED_TRACE(c.Name);
    TDIB plane;
    plane.SetSize(c.Width, c.Height, c.BitCount);
    EXPECT_EQ(orvi::test::ErrorOf([&] { s.LoadAlpha(plane); }), orvi::kAlphaSizeError);
    // A refused plane leaves the surface as it was, without a half-made plane.
    EXPECT_EQ(s.AlphaPlane(), nullptr);
  }
  s.LoadAlpha(good);
  ASSERT_NE(s.AlphaPlane(), nullptr);
  EXPECT_EQ(PixelsOf(*s.AlphaPlane()), PixelsOf(good));
  // Source and destination are the same object here, so the values must survive whatever LoadAlpha
  // does to its own plane first.
  s.LoadAlpha(*s.AlphaPlane());  // its own plane: unchanged
  EXPECT_EQ(PixelsOf(*s.AlphaPlane()), PixelsOf(good));
}

TEST(DibSurfaceAlpha, LoadAlphaRect) {
  TDIB plane;
  Make(plane, 3, 2, 8, {1, 2, 3, 4, 5, 6});
  struct TCase {
    const char* Name;
    TRect Rect;
    TPixels Want;
  };
  // The rectangle is in the coordinates of the given plane, and parts outside it are written as 0.
  // With {-1, -1, 1, 1} only the destination's (1, 1) falls inside, on the value 1 at (0, 0).
  const TCase cases[] = {
      {"inside", {1, 0, 3, 2}, {2, 3, 5, 6}},
      {"partly left and above", {-1, -1, 1, 1}, {0, 0, 0, 1}},
      {"partly right and below", {2, 1, 4, 3}, {6, 0, 0, 0}},
      {"wholly outside", {5, 5, 7, 7}, {0, 0, 0, 0}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TDIBSurface s;
    s.SetSize(2, 2, 24);
    s.CreateAlpha();
    // Starts from 255 so that the expected zeros show that the outside parts were really written,
    // not skipped.
    s.FillAlphaOpaque();
    s.LoadAlphaRect(plane, c.Rect);
    EXPECT_EQ(PixelsOf(*s.AlphaPlane()), c.Want);
  }
  TDIBSurface s;
  s.SetSize(2, 2, 24);
  EXPECT_EQ(orvi::test::ErrorOf([&] {
              s.LoadAlphaRect(plane, TRect{0, 0, 2, 2});
            }),
            orvi::kAlphaSizeError);  // no plane
  s.CreateAlpha();
  EXPECT_EQ(orvi::test::ErrorOf([&] {
              s.LoadAlphaRect(plane, TRect{0, 0, 3, 2});
            }),
            orvi::kAlphaSizeError);  // the rectangle is not the plane's size
  EXPECT_EQ(orvi::test::ErrorOf([&] {
              // The width here is 2^32 - 1, which would wrap to -1 in 32 bits; it has to be
              // refused as a size mismatch like the others.
              s.LoadAlphaRect(plane, TRect{INT_MIN, 0, INT_MAX, 2});
            }),
            orvi::kAlphaSizeError);
}

TEST(DibSurfaceCopy, CopyWithAlphaAndAssignWithAlpha) {
  for (bool assign : {false, true}) {
    SCOPED_TRACE(assign ? "AssignWithAlpha" : "CopyWithAlpha");
    TDIBSurface source;
    Make(source, 3, 2, 15, {0x7FFF, 1, 2, 3, 4, 0x8005});
    source.CreateAlpha();
    Make(*source.AlphaPlane(), 3, 2, 8, {9, 8, 7, 6, 5, 4});
    TDIBSurface s;
    // Starts with another size and depth, so the copy has to take over both from the source.
    s.SetSize(7, 7, 4);
    assign ? s.AssignWithAlpha(source) : s.CopyWithAlpha(source);
    EXPECT_EQ(s.GetBitCount(), 15);
    // Compared with what the source reads back rather than with the literals, since 0x8005 has a
    // bit above the fifteen that the format uses.
    EXPECT_EQ(PixelsOf(s), PixelsOf(source));
    ASSERT_NE(s.AlphaPlane(), nullptr);
    EXPECT_EQ(PixelsOf(*s.AlphaPlane()), (TPixels{9, 8, 7, 6, 5, 4}));

    TDIBSurface plain;
    Make(plain, 2, 1, 4, {1, 2});
    plain.ColorTable[2] = {9, 9, 9};
    assign ? s.AssignWithAlpha(plain) : s.CopyWithAlpha(plain);
    EXPECT_EQ(s.GetBitCount(), 4);
    EXPECT_EQ(PixelsOf(s), (TPixels{1, 2}));
    EXPECT_EQ(s.ColorTable[2], (orvi::TColorEntry{9, 9, 9}));
    EXPECT_EQ(s.AlphaPlane(), nullptr);  // freed: the source has none
    // Copying a surface onto itself must not clear the pixels before they are read.
    assign ? s.AssignWithAlpha(s) : s.CopyWithAlpha(s);
    EXPECT_EQ(PixelsOf(s), (TPixels{1, 2}));
  }
}

TEST(DibSurfaceCopy, CopyRectFrom) {
  TDIBSurface source;
  Make(source, 3, 2, 24, {1, 2, 3, 4, 5, 6});
  source.ColorTable[5] = {5, 5, 5};
  source.CreateAlpha();
  Make(*source.AlphaPlane(), 3, 2, 8, {11, 12, 13, 14, 15, 16});
  struct TCase {
    const char* Name;
    TRect Rect;
    orvi::TAlphaCopy Alpha;
    int Width, Height;
    TPixels Pixels;
    // An empty list is not the same as none: the empty rectangle still gives a plane, with no
    // pixels in it.
    std::optional<TPixels> Alphas;  // none: no plane
  };
  // The result takes the rectangle's size even where it leaves the source. For {-1, 1, 2, 3} the
  // first row reads source columns -1, 0 and 1 of row 1, giving 0, 4, 5, and the second row lies
  // below the source and is all 0.
  const TCase cases[] = {
      {"inside", {1, 0, 3, 2}, orvi::acWithAlpha, 2, 2, {2, 3, 5, 6}, TPixels{12, 13, 15, 16}},
      {"inside without alpha", {1, 0, 3, 2}, orvi::acPixelsOnly, 2, 2, {2, 3, 5, 6}, std::nullopt},
      {"partly outside: 0 there",
       {-1, 1, 2, 3},
       orvi::acWithAlpha,
       3,
       2,
       {0, 4, 5, 0, 0, 0},
       TPixels{0, 14, 15, 0, 0, 0}},
      {"wholly outside", {4, 4, 5, 5}, orvi::acWithAlpha, 1, 1, {0}, TPixels{0}},
      {"empty", {2, 2, 2, 2}, orvi::acWithAlpha, 0, 0, {}, TPixels{}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TDIBSurface s;
    // A surface already of the result's size, with pixels that must not show through.
    s.SetSize(c.Width, c.Height, 24);
    s.FillRect(s.GetBounds(), 0xEEEEEE);
    s.CopyRectFrom(source, c.Rect, c.Alpha);
    EXPECT_EQ(s.GetWidth(), c.Width);
    EXPECT_EQ(s.GetHeight(), c.Height);
    EXPECT_EQ(PixelsOf(s), c.Pixels);
    EXPECT_EQ(s.ColorTable[5], (orvi::TColorEntry{5, 5, 5}));
    if (c.Alphas) {
      ASSERT_NE(s.AlphaPlane(), nullptr);
      EXPECT_EQ(PixelsOf(*s.AlphaPlane()), *c.Alphas);
    } else {
      EXPECT_EQ(s.AlphaPlane(), nullptr);
    }
  }
  // A rectangle wider than any picture is refused by the sizing, not wrapped.
  TDIBSurface s;
  EXPECT_EQ(orvi::test::ErrorOf([&] {
              s.CopyRectFrom(source, TRect{INT_MIN, 0, INT_MAX, 2}, orvi::acPixelsOnly);
            }),
            orvi::kImageTooLarge);
}

TEST(DibSurfaceCopy, CropInPlace) {
  struct TCase {
    int BitCount;
    TRect Rect;
  };
  // Left edges of 3 at 1 bit and 1 at 4 bits start inside a byte, so the rows must be shifted, not
  // just moved. The 16-bit case keeps the whole picture and the 32-bit case keeps only its last
  // pixel.
  const TCase cases[] = {{1, {3, 1, 12, 3}},
                         {4, {1, 0, 4, 3}},
                         {8, {2, 1, 3, 2}},
                         {16, {0, 0, 13, 3}},
                         {32, {12, 2, 13, 3}}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.BitCount);
    const TPixels values = Counting(13 * 3, c.BitCount);
    TDIBSurface s;
    Make(s, 13, 3, c.BitCount, values);
    s.CreateAlpha();
    Make(*s.AlphaPlane(), 13, 3, 8, Counting(13 * 3, 8));
    s.Crop(c.Rect);
    TPixels want, wantAlpha;
    for (int y = c.Rect.Top; y < c.Rect.Bottom; ++y) {
      for (int x = c.Rect.Left; x < c.Rect.Right; ++x) {
        want.push_back(values[y * 13 + x]);
        // Counting starts at 1, so the plane holds n + 1 at index n.
        wantAlpha.push_back((y * 13 + x + 1) & 0xFF);
      }
    }
    EXPECT_EQ(PixelsOf(s), want);
    EXPECT_EQ(PixelsOf(*s.AlphaPlane()), wantAlpha);
    // The surface is both source and result, so the rectangle must be read before the resize
    // discards the old pixels.
    s.CopyRectFrom(s, TRect{0, 0, 1, 1}, orvi::acWithAlpha);  // its own rectangle
    EXPECT_EQ(PixelsOf(s), TPixels{want[0]});
  }
}

TEST(DibSurfaceDraw, DrawOpaqueClips) {
  struct TCase {
    const char* Name;
    int BitCount;
    int X, Y;
    TRect Src;
    int Width;  // of the 1-row destination
    TPixels Want;
  };
  // The source is one row 1, 2, 3, 4, 5 (1-bit: 1, 0, 1, 0, 1).
  const TCase cases[] = {
      {"plain", 8, 1, 0, {0, 0, 5, 1}, 7, {0, 1, 2, 3, 4, 5, 0}},
      {"left of the destination", 8, -2, 0, {0, 0, 5, 1}, 7, {3, 4, 5, 0, 0, 0, 0}},
      {"past the right edge", 8, 4, 0, {1, 0, 5, 1}, 6, {0, 0, 0, 0, 2, 3}},
      {"source rectangle larger than the source",
       8,
       0,
       0,
       {-2, 0, 9, 3},
       9,
       {0, 0, 1, 2, 3, 4, 5, 0, 0}},
      {"source rectangle outside the source", 8, 0, 0, {5, 0, 9, 1}, 3, {0, 0, 0}},
      {"below the destination", 8, 0, 1, {0, 0, 5, 1}, 3, {0, 0, 0}},
      {"1 bit at odd positions", 1, 3, 0, {1, 0, 5, 1}, 9, {0, 0, 0, 0, 1, 0, 1, 0, 0}},
      {"4 bits at odd positions", 4, 1, 0, {1, 0, 4, 1}, 5, {0, 2, 3, 4, 0}},
      {"far left", 8, INT_MIN, 0, {0, 0, 5, 1}, 3, {0, 0, 0}},
      {"far right", 8, INT_MAX, 0, {INT_MIN, 0, INT_MAX, 1}, 3, {0, 0, 0}},
  };
  // X and Y place the top-left corner of Src, so clipping one side moves the other. At X = -2 the
  // first visible column is source column 2, value 3; with Src.Left = -2 source column 0 lands at
  // X + 2. The extreme cases put positions beyond the int range: INT_MAX with Src.Left = INT_MIN
  // would place column 0 at 4294967295.
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TDIB source;
    Make(source, 5, 1, c.BitCount, Counting(5, c.BitCount));
    TDIBSurface s;
    s.SetSize(c.Width, 1, c.BitCount);
    s.DrawOpaque(c.X, c.Y, source, c.Src);
    EXPECT_EQ(PixelsOf(s), c.Want);
  }
  // Drawing at -10 into a 100-pixel-wide destination starts with source column 10.
  TDIB wide;
  wide.SetSize(200, 1, 8);
  for (int x = 0; x < 200; ++x) wide.SetPixel(x, 0, x);
  TDIBSurface s;
  s.SetSize(100, 1, 8);
  // The ten columns cut off on the left add to Src.Left, so destination column 0 shows source
  // column 5 + 10 = 15 and column 99 shows 114.
  s.DrawOpaque(-10, 0, wide, TRect{5, 0, 200, 1});
  EXPECT_EQ(s.GetPixel(0, 0), 15u);
  EXPECT_EQ(s.GetPixel(99, 0), 114u);
}

TEST(DibSurfaceDraw, DrawOpaqueNeedsTheSameStorage) {
  TDIB source;
  Make(source, 2, 1, 24, {0x123456, 0x654321});
  TDIBSurface s;
  s.SetSize(2, 1, 32);
  // With 24 bits against 32 nothing is converted: the call draws nothing, raises no error, and
  // leaves the zeros from SetSize.
  s.CopyFrom(0, 0, source);
  EXPECT_EQ(PixelsOf(s), (TPixels{0, 0}));
  TDIB fifteen;
  Make(fifteen, 1, 1, 15, {0x7FFF});
  s.SetSize(1, 1, 16);
  s.CopyFrom(0, 0, fifteen);  // same storage: the raw word
  EXPECT_EQ(s.GetPixel(0, 0), 0x7FFFu);
  // Onto itself, overlapping.
  Make(s, 4, 1, 8, {1, 2, 3, 4});
  // Each pixel moves one to the right within the same row. A plain left-to-right copy would read
  // pixels it had just written and give 1, 1, 1, 1.
  s.CopyFrom(1, 0, s);
  EXPECT_EQ(PixelsOf(s), (TPixels{1, 1, 2, 3}));
}

TEST(DibSurfaceExport, ExportToBitmap) {
  for (int bitCount : {1, 4, 8, 15, 16, 24, 32}) {
    SCOPED_TRACE(bitCount);
    TDIBSurface s;
    Make(s, 11, 3, bitCount, Counting(33, bitCount));
    for (int i = 0; i < 256; ++i) {
      s.ColorTable[i] = {static_cast<std::uint8_t>(i), 1, static_cast<std::uint8_t>(255 - i)};
    }
    TDIB bitmap;
    // A marker colour in each entry shows which ones the export writes. The bitmap also starts at
    // 32 bits, so the export has to change its depth for the others.
    bitmap.ColorTable.fill({7, 7, 7});
    bitmap.SetSize(11, 3, 32);
    s.ExportToBitmap(bitmap);
    EXPECT_EQ(bitmap.GetBitCount(), bitCount);
    EXPECT_EQ(bitmap.GetWidth(), 11);
    EXPECT_EQ(bitmap.GetHeight(), 3);
    EXPECT_EQ(PixelsOf(bitmap), PixelsOf(s));
    // Only the entries a pixel can index are exported: 2, 16 or 256 for 1, 4 and 8 bits, and none
    // above that, where the marker must remain.
    const int entries = bitCount <= 8 ? 1 << bitCount : 0;
    for (int i = 0; i < 256; ++i) {
      const orvi::TColorEntry want = i < entries ? s.ColorTable[i] : orvi::TColorEntry{7, 7, 7};
      EXPECT_EQ(bitmap.ColorTable[i], want) << "entry " << i;
    }
  }
}

// A present target over memory: nearest-neighbour stretching of 24- and 32-bit and 5-5-5 pixels,
// source rows counted from the bottom as the interface says.
class TMemoryTarget : public orvi::TPresentTarget {
 public:
  TMemoryTarget(int width, int height) : Width(width), Height(height), Pixels(width * height) {}

  void StretchDIBits(std::int32_t xDest, std::int32_t yDest, std::int32_t destWidth,
                     std::int32_t destHeight, std::int32_t xSrc, std::int32_t ySrc,
                     std::int32_t srcWidth, std::int32_t srcHeight, const std::uint8_t* bits,
                     const orvi::TDIBInfo& info) override {
    ++Calls;
    SourceY = ySrc;
    for (int dy = 0; dy < destHeight; ++dy) {
      for (int dx = 0; dx < destWidth; ++dx) {
        const int tx = xDest + dx, ty = yDest + dy;
        // Multiplying before dividing keeps the fraction until the end: 3 columns stretched to 4
        // read source columns 0, 0, 1, 2.
        const int sx = xSrc + dx * srcWidth / destWidth;
        const int sy = ySrc + srcHeight - 1 - dy * srcHeight / destHeight;  // from the bottom
        if (tx < 0 || ty < 0 || tx >= Width || ty >= Height) continue;
        if (sx < 0 || sy < 0 || sx >= info.Width || sy >= info.Height) continue;
        // sy counts from the bottom and is used directly as the row index, so bits must point at
        // the bottom row, with the rows above it following every WidthBytes bytes.
        const std::uint8_t* p = bits + static_cast<std::ptrdiff_t>(sy) * info.WidthBytes;
        // Formats not handled below are written as 0, so a surface passed with the wrong masks
        // shows up as black.
        std::uint32_t rgb = 0;
        if (info.BitCount == 24 || info.BitCount == 32) {
          const std::uint8_t* q = p + sx * info.BitCount / 8;
          rgb = (q[2] << 16) | (q[1] << 8) | q[0];
        } else if (info.BitCount == 16 && info.GreenMask == 0x03E0) {
          const std::uint32_t w = p[2 * sx] | (p[2 * sx + 1] << 8);
          // Scales five bits to eight so that 31 becomes 255 and 16 becomes 131. The shift binds
          // more loosely than * and /, so it applies to the scaled value.
          rgb = (((w >> 10) & 31) * 255 / 31 << 16) | (((w >> 5) & 31) * 255 / 31 << 8) |
                ((w & 31) * 255 / 31);
        }
        Pixels[ty * Width + tx] = rgb;
      }
    }
  }

  int Width, Height;
  std::vector<std::uint32_t> Pixels;
  int Calls = 0;
  // Holds the source row of the latest call, as received; -1 means there has been no call.
  int SourceY = -1;
};

TEST(DibPresent, StretchToDCCountsSourceRowsFromTheBottom) {
  TDIBSurface tall;
  tall.SetSize(4, 100, 24);
  TMemoryTarget target(4, 100);
  // The target's row is height - YSrc - SrcHeight: 100 - 0 - 50 = 50 here, and 100 - 90 - 10 = 0
  // for the bottom ten rows.
  tall.StretchToDC(target, 0, 0, 4, 50, 0, 0, 4, 50);  // the top half
  EXPECT_EQ(target.SourceY, 50);
  tall.StretchToDC(target, 0, 0, 4, 10, 0, 90, 4, 10);  // the bottom ten rows
  EXPECT_EQ(target.SourceY, 0);

  struct TCase {
    const char* Name;
    int BitCount;
    int XSrc, YSrc, SrcWidth, SrcHeight;
    int DestWidth, DestHeight;
    std::vector<std::uint32_t> Want;  // the 4 x 4 target, top row first
  };
  // The surface is 3 x 3: row y holds 0x10 * (y + 1) in red and x + 1 in blue.
  const TCase cases[] = {
      {"whole, doubled",
       24,
       0,
       0,
       3,
       3,
       4,
       4,
       {0x100001, 0x100001, 0x100002, 0x100003, 0x100001, 0x100001, 0x100002, 0x100003, 0x200001,
        0x200001, 0x200002, 0x200003, 0x300001, 0x300001, 0x300002, 0x300003}},
      {"the bottom-right two by two",
       32,
       1,
       1,
       2,
       2,
       2,
       2,
       {0x200002, 0x200003, 0, 0, 0x300002, 0x300003, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"one pixel stretched", 24, 2, 0, 1, 1, 4, 4, std::vector<std::uint32_t>(16, 0x100003)},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TDIBSurface s;
    s.SetSize(3, 3, c.BitCount);
    for (int y = 0; y < 3; ++y) {
      for (int x = 0; x < 3; ++x) s.SetPixel(x, y, (0x10 * (y + 1)) << 16 | (x + 1));
    }
    TMemoryTarget t(4, 4);
    // The two-by-two case passes source row 3 - 1 - 2 = 0 and fills only the target's top-left
    // corner, so the rest stays 0. The single pixel at (2, 0) passes row 3 - 0 - 1 = 2 and covers
    // all 16 target pixels with 0x100003.
    s.StretchToDC(t, 0, 0, c.DestWidth, c.DestHeight, c.XSrc, c.YSrc, c.SrcWidth, c.SrcHeight);
    EXPECT_EQ(t.Pixels, c.Want);
  }
  // A 5-5-5 surface is handed over with its masks.
  TDIBSurface fifteen;
  Make(fifteen, 1, 1, 15, {0x7C1F});
  TMemoryTarget t(1, 1);
  fifteen.StretchToDC(t, 0, 0, 1, 1, 0, 0, 1, 1);
  // 0x7C1F has red and blue at 31 and green at 0. The target decodes 16-bit pixels only when the
  // green mask is 0x03E0, so without the masks this would be 0.
  EXPECT_EQ(t.Pixels[0], 0xFF00FFu);
  // An empty surface draws nothing.
  TDIBSurface empty;
  TMemoryTarget none(1, 1);
  empty.StretchToDC(none, 0, 0, 1, 1, 0, 0, 1, 1);
  // Calls rises on entry, before any clipping, so 0 means the target was never called at all.
  EXPECT_EQ(none.Calls, 0);
}

}  // namespace
