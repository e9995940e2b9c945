// The picture base: storage, rows, pixels, the colour and pixel-value conversions, and the one
// depth-conversion rule.

#include "graphics/dib.h"

#include <gtest/gtest.h>

#include <climits>

#include "core/errors.h"
#include "support/error_of.h"

namespace {

using orvi::TColorEntry;
using orvi::TDIB;
using orvi::TLowBits;

// A default-built picture is already usable as a format: 8 bits, with table entry i holding grey
// i, yet it owns no pixel storage, so GetBits gives null and the image size is 0.
TEST(DibBase, NewPictureIsEmptyGreyEightBits) {
  TDIB dib;
  EXPECT_TRUE(dib.IsEmpty());
  EXPECT_EQ(dib.GetWidth(), 0);
  EXPECT_EQ(dib.GetHeight(), 0);
  EXPECT_EQ(dib.GetBitCount(), 8);
  EXPECT_EQ(dib.GetBits(), nullptr);
  EXPECT_EQ(dib.GetImageSize(), 0);
  for (int i = 0; i < 256; ++i) {
    const auto v = static_cast<std::uint8_t>(i);
    // The extra parentheses keep the commas inside the braces from being taken as separators of
    // macro arguments.
    EXPECT_EQ(dib.ColorTable[i], (TColorEntry{v, v, v}));
  }
  // With a height of 0 even row 0 is out of range, so asking for it raises rather than handing
  // back a null row.
  EXPECT_EQ(orvi::test::ErrorOf([&] { dib.GetScanLine(0); }), orvi::kScanLineError);
}

// Three 8-bit pixels take 3 bytes, padded to 4 because rows end on a 4-byte boundary. The bottom
// row comes first in memory, so row y of 4 starts at (3 - y) x 4: row 3 at offset 0 and row 0 at
// 12. Stepping down one row on the screen therefore moves back 4 bytes, which is the negative
// stride.
TEST(DibBase, RowsAreStoredBottomUp) {
  TDIB dib;
  dib.SetSize(3, 4, 8);
  EXPECT_EQ(dib.GetWidthBytes(), 4);
  EXPECT_EQ(dib.GetStride(), -4);
  EXPECT_EQ(dib.GetImageSize(), 16);
  EXPECT_EQ(dib.GetScanLine(3), dib.GetBits());
  EXPECT_EQ(dib.GetScanLine(0), dib.GetBits() + 12);
  EXPECT_EQ(dib.GetScanLine(1) - dib.GetScanLine(0), dib.GetStride());
  const TDIB& constant = dib;
  // Besides the rows just outside 0..3, the extreme integers show that the range test holds where
  // arithmetic on y could overflow.
  for (int y : {-1, 4, INT_MIN, INT_MAX}) {
    SCOPED_TRACE(y);
    EXPECT_EQ(orvi::test::ErrorOf([&] { dib.GetScanLine(y); }), orvi::kScanLineError);
    EXPECT_EQ(orvi::test::ErrorOf([&] { constant.GetScanLine(y); }), orvi::kScanLineError);
  }
}

TEST(DibBase, SetSizeFormats) {
  struct TCase {
    int Width, Height, BitCount;
    int WantWidth, WantHeight, WantBitCount, WantStorage, WantWidthBytes;
    std::uint32_t Red, Green, Blue;
  };
  // Width bytes are the row's storage bits rounded up to a multiple of 32, divided by 8: 33 pixels
  // of 1 bit need 64 bits, so 8 bytes, and 3 pixels of 24 bits need 72, so 12 bytes. Depth 15 is
  // stored in 16 bits and differs from 16 in its masks. A side of zero or less makes both sides 0
  // but still sets the depth.
  const TCase cases[] = {
      {0, 5, 24, 0, 0, 24, 24, 0, 0xFF0000, 0xFF00, 0xFF},
      {5, -1, 8, 0, 0, 8, 8, 0, 0xFF0000, 0xFF00, 0xFF},
      {1, 1, 1, 1, 1, 1, 1, 4, 0xFF0000, 0xFF00, 0xFF},
      {33, 1, 1, 33, 1, 1, 1, 8, 0xFF0000, 0xFF00, 0xFF},
      {9, 2, 4, 9, 2, 4, 4, 8, 0xFF0000, 0xFF00, 0xFF},
      {3, 2, 15, 3, 2, 15, 16, 8, 0x7C00, 0x03E0, 0x001F},
      {3, 2, 16, 3, 2, 16, 16, 8, 0xF800, 0x07E0, 0x001F},
      {3, 2, 24, 3, 2, 24, 24, 12, 0xFF0000, 0xFF00, 0xFF},
      {1, 1, 32, 1, 1, 32, 32, 4, 0xFF0000, 0xFF00, 0xFF},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.Width << "x" << c.Height << "x" << c.BitCount);
    TDIB dib;
    dib.SetSize(c.Width, c.Height, c.BitCount);
    EXPECT_EQ(dib.GetWidth(), c.WantWidth);
    EXPECT_EQ(dib.GetHeight(), c.WantHeight);
    EXPECT_EQ(dib.GetBitCount(), c.WantBitCount);
    EXPECT_EQ(dib.GetStorageBitCount(), c.WantStorage);
    EXPECT_EQ(dib.GetWidthBytes(), c.WantWidthBytes);
    EXPECT_EQ(dib.GetImageSize(), static_cast<std::int64_t>(c.WantWidthBytes) * c.WantHeight);
    EXPECT_EQ(dib.GetRedMask(), c.Red);
    EXPECT_EQ(dib.GetGreenMask(), c.Green);
    EXPECT_EQ(dib.GetBlueMask(), c.Blue);
  }
}

TEST(DibBase, SetSizeKeepsPixelsOnlyWhenNothingChanges) {
  TDIB dib;
  dib.SetSize(2, 2, 16);
  dib.SetPixel(1, 1, 0x1234);
  dib.SetSize(2, 2, 16);
  EXPECT_EQ(dib.GetPixel(1, 1), 0x1234u);
  // Depths 15 and 16 have the same storage and row size, so comparing sizes alone would wrongly
  // keep pixels whose bits now mean other colours.
  dib.SetSize(2, 2, 15);  // the masks change
  EXPECT_EQ(dib.GetPixel(1, 1), 0u);
  // Written again because the pixel is 0 by now; otherwise the zero expected after SetWidth would
  // prove nothing.
  dib.SetPixel(1, 1, 0x1234);
  dib.SetWidth(3);
  EXPECT_EQ(dib.GetWidth(), 3);
  EXPECT_EQ(dib.GetHeight(), 2);
  EXPECT_EQ(dib.GetBitCount(), 15);
  EXPECT_EQ(dib.GetPixel(1, 1), 0u);
  dib.SetHeight(0);
  EXPECT_TRUE(dib.IsEmpty());
  // SetHeight(0) has dropped the width as well, and the height is still 0 here, so a new width
  // alone cannot bring the picture back.
  dib.SetWidth(5);  // an empty picture stays empty
  EXPECT_TRUE(dib.IsEmpty());
  dib.Clear();
  EXPECT_EQ(dib.GetBitCount(), 15);
}

TEST(DibBase, BadBitCountsAndHugeSizesRaiseAndChangeNothing) {
  struct TCase {
    int Width, Height, BitCount;
    const char* Error;
  };
  // The limit must be worked out in wide arithmetic. INT_MAX x INT_MAX at 32 bits is close to 2^64
  // bytes, beyond even a signed 64-bit product, while one row of INT_MAX 1-bit pixels is
  // acceptable although rounding its width up by 31 already overflows an int.
  const TCase cases[] = {
      {1, 1, 2, orvi::kBitCountError},
      {1, 1, 0, orvi::kBitCountError},
      {1, 1, 64, orvi::kBitCountError},
      {65536, 32768, 8, orvi::kImageTooLarge},  // exactly 2 GiB
      {INT_MAX, INT_MAX, 32, orvi::kImageTooLarge},
      {INT_MAX, 1, 1, ""},  // 256 MiB of one row fits
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.Width << "x" << c.Height << "x" << c.BitCount);
    TDIB dib;
    dib.SetSize(2, 3, 24);
    EXPECT_EQ(orvi::test::ErrorOf([&] { dib.SetSize(c.Width, c.Height, c.BitCount); }), c.Error);
    // An empty error text marks a size that is accepted; for the refused ones the earlier 24-bit
    // picture of width 2 must still be there.
    if (*c.Error != 0) {
      EXPECT_EQ(dib.GetWidth(), 2);
      EXPECT_EQ(dib.GetBitCount(), 24);
    }
  }
  TDIB dib;
  // The depth is checked even when there are no pixels to convert.
  EXPECT_EQ(orvi::test::ErrorOf([&] { dib.SetBitCount(3); }), orvi::kBitCountError);
}

TEST(DibBase, PixelLayoutPerBitCount) {
  struct TCase {
    int BitCount;
    int X;
    std::uint32_t Value;
    std::vector<std::uint8_t> Row;  // the top row's bytes after the write
    std::uint32_t ReadBack;
  };
  // Packed pixels fill a byte from its high end: at 1 bit, x = 9 is byte 1, mask 0x80 >> 1 = 0x40,
  // and at 4 bits an even x takes the high nibble. Wider values are stored low byte first, so
  // 0x2345 becomes 45 23. Bits that the depth cannot hold are cut on writing: 0xAB at 4 bits is
  // stored as 0xB.
  const TCase cases[] = {
      {1, 0, 1, {0x80, 0, 0, 0}, 1},
      {1, 9, 3, {0, 0x40, 0, 0}, 1},
      {4, 0, 0xAB, {0xB0, 0, 0, 0}, 0xB},
      {4, 3, 0x7, {0, 0x07, 0, 0}, 7},
      {8, 2, 0x1FF, {0, 0, 0xFF, 0}, 0xFF},
      {16, 1, 0x12345, {0, 0, 0x45, 0x23}, 0x2345},
      {24, 0, 0xAB123456, {0x56, 0x34, 0x12, 0}, 0x123456},
      {32, 0, 0xAB123456, {0x56, 0x34, 0x12, 0xAB}, 0xAB123456},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.BitCount << " bits, x " << c.X);
    TDIB dib;
    // Ten columns give the packed cases a second byte to write to, as x = 9 at 1 bit needs.
    dib.SetSize(c.BitCount >= 16 ? 2 : 10, 2, c.BitCount);
    dib.SetPixel(c.X, 0, c.Value);
    const std::uint8_t* row = dib.GetScanLine(0);
    EXPECT_EQ(std::vector<std::uint8_t>(row, row + c.Row.size()), c.Row);
    EXPECT_EQ(dib.GetPixel(c.X, 0), c.ReadBack);
    // The row below must stay untouched, which catches a write that lands in the wrong row.
    EXPECT_EQ(dib.GetPixel(c.X, 1), 0u);
  }
  TDIB dib;
  dib.SetSize(2, 2, 32);
  // Unlike GetScanLine, pixel access outside the picture does not raise: writes are dropped and
  // reads give 0.
  for (auto [x, y] : {std::pair{-1, 0}, {2, 0}, {0, -1}, {0, 2}, {INT_MIN, INT_MAX}}) {
    dib.SetPixel(x, y, 0xFFFFFFFF);
    EXPECT_EQ(dib.GetPixel(x, y), 0u);
  }
  // Reading back outside cannot show a stray write. Unchecked, (-1, 0) would land on pixel (1, 1),
  // since row 0 follows row 1 in memory.
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 2; ++x) EXPECT_EQ(dib.GetPixel(x, y), 0u);
  }
}

// The conversions between components and pixel values, each format's row worked out by hand.
TEST(DibFormat, ComponentsAndPixelValues) {
  struct TCase {
    int BitCount;
    int R, G, B;                  // for RGBToPixel
    std::uint32_t Pixel;          // its result
    int R8, G8, B8;               // for RGB8ToPixel
    std::uint32_t Pixel8;         // its result
    std::uint32_t Sample;         // for PixelToRGB and PixelToRGB8
    TColorEntry Own, Zero, Fill;  // PixelToRGB, PixelToRGB8 without and with FillLowBits
  };
  // RGBToPixel takes components in the format's own range and cuts the excess: at 15 bits red 33
  // becomes 1, giving 0x0422 with green 1 and blue 2. RGB8ToPixel drops the low bits of 8-bit
  // components, so blue 7 becomes 0 and 8 becomes 1. Going back, Fill sets the missing low bits of
  // a nonzero channel only: 5-bit 1 gives 0x0F, while 0 stays 0. Bits outside the masks, as in
  // 0x8001, are ignored.
  const TCase cases[] = {
      {15,
       31,
       31,
       31,
       0x7FFF,
       255,
       8,
       7,
       0x7C20,
       0x7FFF,
       {31, 31, 31},
       {0xF8, 0xF8, 0xF8},
       {0xFF, 0xFF, 0xFF}},
      {15, 33, 1, 2, 0x0422, 0, 0, 0, 0, 0x0421, {1, 1, 1}, {0x08, 0x08, 0x08}, {0x0F, 0x0F, 0x0F}},
      {15, 0, 0, 0, 0, 7, 7, 7, 0, 0x8001, {0, 0, 1}, {0, 0, 0x08}, {0, 0, 0x0F}},
      {16, 31, 63, 31, 0xFFFF, 255, 4, 8, 0xF821, 0x07E0, {0, 63, 0}, {0, 0xFC, 0}, {0, 0xFF, 0}},
      {16, 1, 1, 1, 0x0821, 0, 255, 0, 0x07E0, 0x0020, {0, 1, 0}, {0, 0x04, 0}, {0, 0x07, 0}},
      {24,
       0x112,
       0x34,
       0x56,
       0x123456,
       0x12,
       0x34,
       0x56,
       0x123456,
       0xAB123456,
       {0x12, 0x34, 0x56},
       {0x12, 0x34, 0x56},
       {0x12, 0x34, 0x56}},
      {32,
       1,
       2,
       3,
       0x010203,
       0xFF,
       0,
       0x80,
       0xFF0080,
       0xAB123456,
       {0x12, 0x34, 0x56},
       {0x12, 0x34, 0x56},
       {0x12, 0x34, 0x56}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.BitCount << " bits, sample " << std::hex << c.Sample);
    TDIB dib;
    dib.SetSize(1, 1, c.BitCount);
    EXPECT_EQ(dib.RGBToPixel(c.R, c.G, c.B), c.Pixel);
    EXPECT_EQ(dib.RGB8ToPixel(c.R8, c.G8, c.B8), c.Pixel8);
    EXPECT_EQ(dib.PixelToRGB(c.Sample), c.Own);
    EXPECT_EQ(dib.PixelToRGB8(c.Sample, TLowBits::Zero), c.Zero);
    EXPECT_EQ(dib.PixelToRGB8(c.Sample, TLowBits::Fill), c.Fill);
  }
}

// Up to 8 bits a colour becomes the nearest of the first 2^bits table entries, the lowest on ties.
TEST(DibFormat, NearestIndex) {
  // Nearness is the sum of squared component differences. (15, 5, 5) is 75 from both entry 1 and
  // entry 3, so 1 wins. At 1 bit, red 255 is 65025 from entry 0 and 60225 from entry 1, so it
  // becomes 1 although entry 5 matches exactly.
  struct TCase {
    int BitCount;
    int R, G, B;
    std::uint32_t Want;
  };
  // Table: 0 (0,0,0), 1 (10,10,10), 2 (10,10,10), 3 (20,0,0), 4 (200,200,200), 5 (255,0,0), the
  // rest white.
  const TCase cases[] = {
      {8, 10, 10, 10, 1},  // entries 1 and 2 are equal: the lower
      {8, 15, 5, 5, 1},    // as far from 1 as from 3: the lower
      {8, 19, 0, 0, 3},   {8, 200, 200, 200, 4}, {8, 250, 250, 250, 6},  // the first white entry
      {4, 255, 0, 0, 5},  {1, 255, 0, 0, 1},  // entry 5 is not among the two of a 1-bit picture
      {1, 0, 0, 1, 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.BitCount << " bits " << c.R << "," << c.G << "," << c.B);
    TDIB dib;
    dib.SetSize(1, 1, c.BitCount);
    dib.ColorTable.fill(TColorEntry{255, 255, 255});
    dib.ColorTable[0] = {0, 0, 0};
    dib.ColorTable[1] = {10, 10, 10};
    dib.ColorTable[2] = {10, 10, 10};
    dib.ColorTable[3] = {20, 0, 0};
    dib.ColorTable[4] = {200, 200, 200};
    dib.ColorTable[5] = {255, 0, 0};
    EXPECT_EQ(dib.RGB8ToPixel(c.R, c.G, c.B), c.Want);
    // In an indexed picture the components are plain 8-bit values, so both conversions must find
    // the same entry.
    EXPECT_EQ(dib.RGBToPixel(c.R, c.G, c.B), c.Want);
  }
  // A fresh picture with the default grey ramp, where 0x110, 0x210 and 0x310 all cut to 0x10,
  // which is entry 16.
  TDIB dib;
  dib.SetSize(1, 1, 8);
  EXPECT_EQ(dib.RGBToPixel(0x110, 0x210, 0x310), 16u);  // components cut to 8 bits
  EXPECT_EQ(dib.PixelToRGB(255), (TColorEntry{255, 255, 255}));
  EXPECT_EQ(dib.PixelToRGB(256), (TColorEntry{0, 0, 0}));  // beyond the table: black
}

// The depth-conversion rule, tested here once for every kind of step.
TEST(DibConvert, SetBitCountRule) {
  struct TCase {
    const char* Name;
    int From, To;
    std::uint32_t Pixel, Want;
  };
  // Table entries 0..3 of the 1-, 4- and 8-bit pictures: (0,0,0), (1,2,3), (200,0,0), (1,2,3);
  // the rest is the grey ramp.
  const TCase cases[] = {
      {"15 to 24 fills the low bits", 15, 24, 0x7FFF, 0xFFFFFF},
      {"15 to 24, one step of each", 15, 24, 0x0421, 0x0F0F0F},
      {"15 to 24, black stays black", 15, 24, 0x0000, 0x000000},
      {"16 to 24", 16, 24, 0xF800, 0xFF0000},
      {"16 to 24, green 1", 16, 24, 0x0020, 0x000700},
      {"16 to 15, full green", 16, 15, 0x07E0, 0x03E0},
      {"16 to 15, green 1 is lost", 16, 15, 0x0020, 0x0000},
      {"15 to 16, green 1 becomes 3", 15, 16, 0x0020, 0x0060},
      {"24 to 16", 24, 16, 0x123456, 0x11AA},
      {"24 to 32, fourth byte 0", 24, 32, 0x123456, 0x00123456},
      {"32 to 24 drops the fourth byte", 32, 24, 0xFF123456, 0x123456},
      {"32 to 15", 32, 15, 0xFFFFFFFF, 0x7FFF},
      {"1 to 24 through the table", 1, 24, 1, 0x010203},
      {"8 to 24 through the table", 8, 24, 2, 0xC80000},
      {"4 to 8, duplicate entries: the lowest", 4, 8, 3, 1},
      {"4 to 8, grey ramp entry", 4, 8, 9, 9},
      {"24 to 8, nearest grey", 24, 8, 0x101214, 18},
      {"24 to 8, nearest colour", 24, 8, 0xC00101, 2},
      {"24 to 1: entry 1 is nearer than 0", 24, 1, 0x808080, 1},
      {"15 to 8 through the filled colour", 15, 8, 0x0421, 15},
      {"8 to 4: the nearest of 16 entries, not grey 200", 8, 4, 200, 2},
      {"8 to 1", 8, 1, 2, 1},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TDIB dib;
    dib.SetSize(3, 2, c.From);
    dib.ColorTable[1] = {1, 2, 3};
    dib.ColorTable[2] = {200, 0, 0};
    dib.ColorTable[3] = {1, 2, 3};
    // Taken after the edits above, to show that conversion reads the table but never rewrites it,
    // even when the target has more than 8 bits.
    const orvi::TColorTable table = dib.ColorTable;
    // The last column of the bottom row: its byte offset depends on the depth, so a conversion
    // that mixes up old and new row sizes would misplace it.
    dib.SetPixel(2, 1, c.Pixel);
    dib.SetBitCount(c.To);
    EXPECT_EQ(dib.GetBitCount(), c.To);
    EXPECT_EQ(dib.GetWidth(), 3);
    EXPECT_EQ(dib.GetHeight(), 2);
    EXPECT_EQ(dib.GetPixel(2, 1), c.Want);
    // This pixel was never written, and value 0 is black in each source format, so it must arrive
    // as the target's black.
    EXPECT_EQ(dib.GetPixel(0, 0), dib.RGB8ToPixel(0, 0, 0));
    EXPECT_EQ(dib.ColorTable, table);
  }
  TDIB dib;
  // With no pixels to convert, only the depth changes.
  dib.SetBitCount(15);
  EXPECT_TRUE(dib.IsEmpty());
  EXPECT_EQ(dib.GetBitCount(), 15);
}

TEST(DibBase, AssignCopiesEverything) {
  TDIB source;
  source.SetSize(5, 3, 4);
  source.ColorTable[7] = {1, 2, 3};
  source.SetPixel(4, 2, 7);
  TDIB copy;
  // The copy starts with another size and depth, so the checks below fail if Assign leaves any of
  // the old format in place.
  copy.SetSize(1, 1, 32);
  copy.Assign(source);
  EXPECT_EQ(copy.GetWidth(), 5);
  EXPECT_EQ(copy.GetHeight(), 3);
  EXPECT_EQ(copy.GetBitCount(), 4);
  EXPECT_EQ(copy.GetPixel(4, 2), 7u);
  EXPECT_EQ(copy.ColorTable[7], (TColorEntry{1, 2, 3}));
  // Assigning a picture to itself must not release or clear the pixels before they are read.
  copy.Assign(copy);
  EXPECT_EQ(copy.GetPixel(4, 2), 7u);
}

}  // namespace
