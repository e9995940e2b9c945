// The system-memory surface: its empty start, formats and shifts, lock addresses, colour values,
// whole-image fills, depth changes, palettes, clearing, the present to a target and the canvas
// and device context over its image.

#include "graphics/dibx_memory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/errors.h"
#include "graphics/canvas.h"
#include "graphics/present.h"

namespace {

using orvi::TDIBX;
using orvi::TRect;

// A new surface reports a width and height of 0 yet keeps a 1 x 1 image behind it, which is why
// Lock(0, 0) gives an address. IsEmpty and the reported size therefore do not tell whether a lock
// will succeed. The depth reported is 15, while the storage depth is 16, as both kinds of pixel
// take two bytes.
TEST(SurfaceMemory, NewSurfaceIsEmptyAt15BitsAndStillLocks) {
  TDIBX s;
  EXPECT_TRUE(s.IsEmpty());
  EXPECT_EQ(s.GetWidth(), 0);
  EXPECT_EQ(s.GetHeight(), 0);
  EXPECT_EQ(s.GetBitCount(), 15);
  EXPECT_EQ(s.GetStorageBitCount(), 16);
  EXPECT_EQ(s.TransColor, -1);
  EXPECT_NE(s.Lock(0, 0), nullptr);
  EXPECT_EQ(s.Image.GetWidth(), 1);
  EXPECT_EQ(s.Image.GetHeight(), 1);
}

// The 15-bit and 16-bit formats share their storage depth and pitch and differ only in the masks
// and shifts: 16 bits give green a sixth bit, which moves red from shift 10 to 11. At 8 bits the
// masks are those of the 24-bit colours, although a pixel takes one byte.
TEST(SurfaceMemory, FormatOfEachDepth) {
  struct TCase {
    int bitCount;
    int reported, storage;
    std::uint32_t red, green, blue;
    int redShift, greenShift;
    // Each row is padded to a multiple of four bytes, and the sign is negative because rows are
    // stored bottom-up. The odd width makes the padding visible: 641 * 2 = 1282 becomes 1284, 641
    // * 3 = 1923 becomes 1924, and 641 becomes 644. At 32 bits, 641 * 4 = 2564 needs none.
    int bytesPerPixel, pitch;  // for a width of 641
  };
  const TCase cases[] = {
      {15, 15, 16, 0x7C00, 0x03E0, 0x001F, 10, 5, 2, -1284},
      {16, 16, 16, 0xF800, 0x07E0, 0x001F, 11, 5, 2, -1284},
      {24, 24, 24, 0xFF0000, 0x00FF00, 0x0000FF, 16, 8, 3, -1924},
      {32, 32, 32, 0xFF0000, 0x00FF00, 0x0000FF, 16, 8, 4, -2564},
      {8, 8, 8, 0xFF0000, 0x00FF00, 0x0000FF, 16, 8, 1, -644},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.bitCount);
    TDIBX s;
    s.SetSize(641, 480, c.bitCount);
    EXPECT_FALSE(s.IsEmpty());
    EXPECT_EQ(s.GetWidth(), 641);
    EXPECT_EQ(s.GetHeight(), 480);
    EXPECT_EQ(s.GetBitCount(), c.reported);
    EXPECT_EQ(s.GetStorageBitCount(), c.storage);
    EXPECT_EQ(s.GetRedMask(), c.red);
    EXPECT_EQ(s.GetGreenMask(), c.green);
    EXPECT_EQ(s.GetBlueMask(), c.blue);
    EXPECT_EQ(s.GetRedShift(), c.redShift);
    EXPECT_EQ(s.GetGreenShift(), c.greenShift);
    EXPECT_EQ(s.GetBlueShift(), 0);
    EXPECT_EQ(s.BytesPerPixel(), c.bytesPerPixel);
    EXPECT_EQ(s.GetPitch(), c.pitch);
  }
}

// One side without extent takes the other to 0 as well: -5 x 10 reads back as 0 x 0. Unlike a
// newly built surface, this one has no pixel to lock, so Lock(0, 0) is null.
TEST(SurfaceMemory, SetSizeWithoutAreaIsEmpty) {
  TDIBX s;
  s.SetSize(-5, 10, 32);
  EXPECT_TRUE(s.IsEmpty());
  EXPECT_EQ(s.GetWidth(), 0);
  EXPECT_EQ(s.GetHeight(), 0);
  EXPECT_EQ(s.Lock(0, 0), nullptr);
}

TEST(SurfaceMemory, LockAddressesAndNegativePitch) {
  struct TCase {
    int bitCount;
    // Bytes from column 0 to column 9 of the same row. Below 8 bits several pixels share a byte,
    // so the address is that of the byte holding the pixel: 9 / 8 = 1 at 1 bit and 9 / 2 = 4 at 4
    // bits.
    std::ptrdiff_t offsetOf9;
  };
  const TCase cases[] = {{1, 1}, {4, 4}, {8, 9}, {15, 18}, {16, 18}, {24, 27}, {32, 36}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.bitCount);
    TDIBX s;
    s.SetSize(12, 3, c.bitCount);
    std::uint8_t* origin = s.Lock(0, 0);
    ASSERT_NE(origin, nullptr);
    EXPECT_EQ(origin, s.Image.GetScanLine(0));
    EXPECT_EQ(s.Lock(9, 0) - origin, c.offsetOf9);
    EXPECT_EQ(s.Lock(0, 1) - origin, s.GetPitch());
    // Row and column offsets add up, and the row part is negative. At 24 bits a row of 12 pixels
    // takes 36 bytes, so (9, 2) lies at 2 * -36 + 27 = -45 from the origin.
    EXPECT_EQ(s.Lock(9, 2) - origin, 2 * s.GetPitch() + c.offsetOf9);
    EXPECT_LT(s.GetPitch(), 0);
    // No address outside the image.
    EXPECT_EQ(s.Lock(12, 0), nullptr);
    EXPECT_EQ(s.Lock(0, 3), nullptr);
    EXPECT_EQ(s.Lock(-1, 0), nullptr);
    EXPECT_EQ(s.Lock(0, -1), nullptr);
  }
}

TEST(SurfaceMemory, LockedBytesAreThePixels) {
  TDIBX s;
  s.SetSize(3, 2, 24);
  s.SetPixel(2, 1, 0x112233);
  const std::uint8_t* p = s.Lock(2, 1);
  ASSERT_NE(p, nullptr);
  // A pixel value is stored with its lowest byte first, so 0x112233 is read back as 0x33, 0x22,
  // 0x11.
  EXPECT_EQ(p[0], 0x33);  // blue
  EXPECT_EQ(p[1], 0x22);
  EXPECT_EQ(p[2], 0x11);  // red
  // Reading outside the surface gives 0 and touches no memory; column 3 is the first one past a
  // width of 3.
  EXPECT_EQ(s.GetPixel(3, 0), 0u);
  EXPECT_EQ(s.GetPixel(-1, 0), 0u);
}

// A colour value has red in its lowest byte, a pixel value has it in the highest channel, so the
// ends swap. For 0xFF8040 at 16 bits, red 0x40 keeps 8 and gives 0x4000, green 0x80 keeps 32 and
// gives 0x0400, blue keeps 31, together 0x441F. At 8 bits and below the value passes unchanged as
// an index, and -1, the value of an unset key, becomes all ones.
TEST(SurfaceMemory, ColorToPixelByDepth) {
  struct TCase {
    int bitCount;
    std::int32_t color;
    std::uint32_t expected;
  };
  const TCase cases[] = {
      {16, 255, 0xF800},
      {15, 255, 0x7C00},
      {24, 255, 0xFF0000},
      {32, 255, 255u << 16},
      {16, 0xFF8040, 0x441F},  // red 0x40, green 0x80, blue 0xFF
      {15, 0xFF8040, 0x221F},
      {24, 0xFF8040, 0x4080FF},
      {32, 0x00FF00, 0x00FF00},
      {16, 0x070307, 0},  // bits below the kept ones vanish
      {8, 0xFF8040, 0xFF8040},
      {8, 7, 7},
      {1, 1, 1},
      {4, 12, 12},
      {16, -1, 0xFFFFFFFF},
      {32, -1, 0xFFFFFFFF},
      {8, -1, 0xFFFFFFFF},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.bitCount) + " bits, colour " + std::to_string(c.color));
    TDIBX s;
    s.SetSize(2, 2, c.bitCount);
    EXPECT_EQ(s.ColorToPixel(c.color), c.expected);
  }
}

// Channels are rescaled to the new width, not just moved. Full 5-bit red 0x7C00 becomes 0xF800 at
// 16 bits, full 6-bit green 0x07E0 drops to 0x03E0 at 15, and 31 in each channel widens to 255 at
// 24.
TEST(SurfaceMemory, SetBitCountConvertsOnlyOnChange) {
  struct TCase {
    int from, to;
    std::uint32_t before, after;
  };
  const TCase cases[] = {
      {15, 16, 0x7C00, 0xF800},   {16, 15, 0x07E0, 0x03E0},   {15, 24, 0x7FFF, 0xFFFFFF},
      {24, 16, 0x0000FF, 0x001F}, {32, 15, 0xFF0000, 0x7C00},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.from) + " to " + std::to_string(c.to));
    TDIBX s;
    s.SetSize(2, 1, c.from);
    s.SetPixel(1, 0, c.before);
    s.SetBitCount(c.to);
    EXPECT_EQ(s.GetBitCount(), c.to);
    EXPECT_EQ(s.GetPixel(1, 0), c.after);
    EXPECT_EQ(s.GetWidth(), 2);
  }
  // At the same depth nothing is converted: a duplicate palette colour keeps its own index,
  // where a conversion would have taken the lowest index of that colour.
  TDIBX s;
  s.SetSize(2, 1, 8);
  s.Image.ColorTable[5] = s.Image.ColorTable[0];
  s.SetPixel(0, 0, 5);
  s.SetBitCount(8);
  EXPECT_EQ(s.GetPixel(0, 0), 5u);
}

TEST(SurfaceMemory, SetBitCountRefusesAnUnknownDepth) {
  TDIBX s;
  s.SetSize(2, 2, 16);
  // The depth is refused before anything changes, so the surface can still be used at 16 bits
  // after the exception.
  EXPECT_THROW(s.SetBitCount(12), orvi::EOrviError);
  EXPECT_EQ(s.GetBitCount(), 16);
}

// Surplus bits of the pixel value are cut at 8 and 15 bits: 0x1A7 fills with 0xA7, and 0x12345
// with 0x2345, low byte first. At 1 bit the value is tested as a whole, so 6 sets every bit
// although its lowest bit is 0.
TEST(SurfaceMemory, FillWritesTheWholeImageMemory) {
  struct TCase {
    int bitCount;
    std::uint32_t pixel;
    std::vector<std::uint8_t> pattern;  // repeated over every byte of the image
  };
  const TCase cases[] = {
      {1, 1, {0xFF}},
      {1, 0, {0x00}},
      {1, 6, {0xFF}},
      {4, 3, {0x33}},
      {8, 0x1A7, {0xA7}},
      {15, 0x12345, {0x45, 0x23}},
      {16, 0xF81F, {0x1F, 0xF8}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.bitCount) + " bits, pixel " + std::to_string(c.pixel));
    TDIBX s;
    s.SetSize(3, 2, c.bitCount);
    // The clip region does not narrow these fills.
    s.AddClip({0, 0, 1, 1});
    s.Fill(c.pixel);
    const std::uint8_t* bits = s.Image.GetBits();
    const auto size = static_cast<std::size_t>(s.Image.GetImageSize());
    // The size includes the padding of the rows, which the fill must cover too. Three 16-bit
    // pixels take 6 bytes, padded to 8, so the two-byte pattern keeps its phase from one row to
    // the next and i % size is enough to find the expected byte.
    ASSERT_EQ(size % c.pattern.size(), 0u);
    for (std::size_t i = 0; i < size; ++i) {
      ASSERT_EQ(bits[i], c.pattern[i % c.pattern.size()]) << "byte " << i;
    }
  }
}

// Records the fills that reach FillRect.
struct TFillRecordingDIBX : TDIBX {
  // Entry i here belongs to entry i of the pixel list, as the two grow together.
  std::vector<TRect> rects;
  std::vector<std::uint32_t> pixels;
  // Nothing is drawn here, so the test sees the calls that Fill makes and not their effect on the
  // image.
  void FillRect(const TRect& rect, std::uint32_t pixel) override {
    rects.push_back(rect);
    pixels.push_back(pixel);
  }
};

TEST(SurfaceMemory, FillOfTrueColourGoesThroughFillRect) {
  // At 24 and 32 bits Fill hands the whole bounds to the virtual FillRect in one call, so an
  // override sees it. At 15 bits it writes the image memory itself and an override of FillRect is
  // passed by.
  for (const int bitCount : {24, 32, 15}) {
    SCOPED_TRACE(bitCount);
    TFillRecordingDIBX s;
    s.SetSize(5, 4, bitCount);
    s.Fill(0x123456);
    if (bitCount == 15) {
      EXPECT_TRUE(s.rects.empty());
      continue;
    }
    ASSERT_EQ(s.rects.size(), 1u);
    EXPECT_EQ(s.rects[0], (TRect{0, 0, 5, 4}));
    EXPECT_EQ(s.pixels[0], 0x123456u);
  }
}

// Clear drops the size to 0 but leaves an 8 x 8 image at the old depth. Lock goes by that image
// and not by the reported size, so (7, 7), its last pixel, still has an address.
TEST(SurfaceMemory, ClearKeepsAnEightByEightImage) {
  TDIBX s;
  s.SetSize(40, 30, 24);
  s.AddClip({1, 1, 2, 2});
  s.Clear();
  EXPECT_TRUE(s.IsEmpty());
  EXPECT_EQ(s.GetWidth(), 0);
  EXPECT_EQ(s.GetHeight(), 0);
  EXPECT_EQ(s.Image.GetWidth(), 8);
  EXPECT_EQ(s.Image.GetHeight(), 8);
  EXPECT_EQ(s.GetBitCount(), 24);
  EXPECT_NE(s.Lock(7, 7), nullptr);
}

TEST(SurfaceMemory, PaletteEntriesInAndOut) {
  TDIBX s;
  s.SetSize(4, 4, 8);
  orvi::TPalette palette{};
  for (int i = 0; i < 256; ++i) {
    // A quad is given as blue, green, red and a spare byte, while a colour table entry is red,
    // green, blue. Entry 10 goes in as {10, 245, 5, 0} and is found in the table as {5, 245, 10}.
    palette[i] = orvi::TRGBQuad{static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i),
                                static_cast<std::uint8_t>(i / 2), 0};
  }
  s.SetPalette(palette);
  EXPECT_EQ(s.Image.ColorTable[10], (orvi::TColorEntry{5, 245, 10}));
  orvi::TPalette out{};
  s.GetPalette(out);
  EXPECT_EQ(out, palette);

  // A range past the table is cut at entry 255 and never reads past what was given.
  const orvi::TRGBQuad red[4] = {{0, 0, 255, 0}, {0, 0, 254, 0}, {0, 0, 253, 0}, {0, 0, 252, 0}};
  // Ten entries from 254 would end at 263, so only the first two quads are stored. Entry 253 keeps
  // the earlier value 253 / 2 = 126, 255 - 253 = 2 and 253.
  s.SetPaletteEntries(red, 254, 10);
  EXPECT_EQ(s.Image.ColorTable[253], (orvi::TColorEntry{126, 2, 253}));
  EXPECT_EQ(s.Image.ColorTable[254], (orvi::TColorEntry{255, 0, 0}));
  EXPECT_EQ(s.Image.ColorTable[255], (orvi::TColorEntry{254, 0, 0}));
  s.SetPaletteEntries(red, 0, 10);  // only four given
  EXPECT_EQ(s.Image.ColorTable[3], (orvi::TColorEntry{252, 0, 0}));
  EXPECT_EQ(s.Image.ColorTable[4], (orvi::TColorEntry{2, 251, 4}));
  // A negative start refuses the whole call instead of cutting it. Had it been cut, red[1] would
  // have landed in entry 0 and its red would now be 254.
  s.SetPaletteEntries(red, -1, 2);  // refused
  EXPECT_EQ(s.Image.ColorTable[0], (orvi::TColorEntry{255, 0, 0}));

  orvi::TRGBQuad two[2] = {};
  // Five entries are asked for, but both the end of the table and the room in the array allow two.
  s.GetPaletteEntries(two, 254, 5);
  EXPECT_EQ(two[0], (orvi::TRGBQuad{0, 0, 255, 0}));
  EXPECT_EQ(two[1], (orvi::TRGBQuad{0, 0, 254, 0}));
}

// Records what a present target is asked for.
struct TRecordingTarget : orvi::TPresentTarget {
  int calls = 0;
  int ySrc = 0, srcHeight = 0, xSrc = 0, destHeight = 0;
  // Kept as a pointer, not as a copy, so that the test can tell that the surface hands over its
  // own image memory.
  const std::uint8_t* bits = nullptr;
  void StretchDIBits(std::int32_t, std::int32_t, std::int32_t, std::int32_t dh, std::int32_t xs,
                     std::int32_t ys, std::int32_t, std::int32_t sh, const std::uint8_t* b,
                     const orvi::TDIBInfo&) override {
    ++calls;
    ySrc = ys, srcHeight = sh, xSrc = xs, destHeight = dh, bits = b;
  }
};

// The rows of a bottom-up image are counted from its last row, so the source row becomes height -
// srcY - srcH. With a height of 100, rows 10 to 29 start at 100 - 10 - 20 = 70, and the top half
// starts at 50.
TEST(SurfaceMemory, StretchToDCCountsSourceRowsFromTheBottom) {
  struct TCase {
    int srcY, srcH, expected;
  };
  const TCase cases[] = {{0, 50, 50}, {50, 50, 0}, {10, 20, 70}, {0, 100, 0}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.srcY);
    TDIBX s;
    s.SetSize(10, 100, 16);
    TRecordingTarget target;
    s.StretchToDC(target, 0, 0, 20, 100, 3, c.srcY, 5, c.srcH);
    ASSERT_EQ(target.calls, 1);
    EXPECT_EQ(target.ySrc, c.expected);
    EXPECT_EQ(target.srcHeight, c.srcH);
    EXPECT_EQ(target.xSrc, 3);
    EXPECT_EQ(target.bits, s.Image.GetBits());
  }
  TDIBX empty;  // its 1 x 1 image is not shown
  TRecordingTarget target;
  empty.StretchToDC(target, 0, 0, 1, 1, 0, 0, 1, 1);
  EXPECT_EQ(target.calls, 0);
}

TEST(SurfaceMemory, TopHalfPresentedThroughAnotherSurfacesDC) {
  TDIBX source, dest;
  source.SetSize(2, 4, 24);
  for (int y = 0; y < 4; ++y) {
    // Each pixel gets its own value, row in the high digit and column in the low one. Were the
    // wrong half presented, 0x20 and 0x30 would show up in the result.
    for (int x = 0; x < 2; ++x) source.SetPixel(x, y, static_cast<std::uint32_t>(0x10 * y + x));
  }
  dest.SetSize(4, 4, 24);
  // The surface's device context is itself a present target, and what is stretched to it lands in
  // the image that dest.GetPixel reads.
  orvi::TPresentTarget* dc = dest.GetDC();
  ASSERT_NE(dc, nullptr);
  // The top half (rows 0 and 1) stretched twice each way.
  source.StretchToDC(*dc, 0, 0, 4, 4, 0, 0, 2, 2);
  const std::uint32_t expected[4][4] = {{0x00, 0x00, 0x01, 0x01},
                                        {0x00, 0x00, 0x01, 0x01},
                                        {0x10, 0x10, 0x11, 0x11},
                                        {0x10, 0x10, 0x11, 0x11}};
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 4; ++x) {
      SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
      EXPECT_EQ(dest.GetPixel(x, y), expected[y][x]);
    }
  }
}

TEST(SurfaceMemory, DCConvertsAnotherDepth) {
  TDIBX source, dest;
  source.SetSize(1, 1, 16);
  source.SetPixel(0, 0, 0xF800);  // red
  dest.SetSize(2, 1, 32);
  // The destination starts at x = 1, so pixel 0 must stay as it was. Red 31 of 31 in the 16-bit
  // source widens to 255 in the 32-bit one.
  source.StretchToDC(*dest.GetDC(), 1, 0, 1, 1, 0, 0, 1, 1);
  EXPECT_EQ(dest.GetPixel(0, 0), 0u);
  EXPECT_EQ(dest.GetPixel(1, 0), 0xFF0000u);
}

// Rows of a 5 x 5 24-bit surface, '#' where the pixel is the drawn colour, '.' where it is 0.
std::vector<std::string> Shape(const TDIBX& s, std::uint32_t drawn) {
  std::vector<std::string> rows;
  for (int y = 0; y < s.GetHeight(); ++y) {
    std::string row;
    // The comparison is exact, so a pixel drawn in a wrong colour also shows as '.'.
    for (int x = 0; x < s.GetWidth(); ++x) row += s.GetPixel(x, y) == drawn ? '#' : '.';
    rows.push_back(row);
  }
  return rows;
}

TEST(SurfaceCanvas, ShapesOverTheImage) {
  struct TCase {
    const char* name;
    // A plain function pointer is enough because the lambdas below capture nothing.
    void (*draw)(orvi::TCanvas&);
    std::vector<std::string> rows;
  };
  const TCase cases[] = {
      {"fill cut to the surface",
       [](orvi::TCanvas& c) {
         // Right and bottom are exclusive. The surface cuts columns 3 to 8 down to 3 and 4, and
         // rows -2 to 1 down to 0 and 1.
         c.FillRect({3, -2, 9, 2}, 0x0000FF);
       },
       {"...##", "...##", ".....", ".....", "....."}},
      {"ellipse",
       [](orvi::TCanvas& c) {
         c.Ellipse({0, 0, 5, 5}, 0x0000FF);
       },
       {".###.", "#####", "#####", "#####", ".###."}},
      {"pie of the upper right quarter",
       [](orvi::TCanvas& c) {
         // The pie runs counter-clockwise from the first point to the second around the centre (2,
         // 2), here from the right to the top.
         c.Pie({0, 0, 4, 4}, {4, 2}, {2, 0}, 0x0000FF);
       },
       {"..#..", "..##.", ".....", ".....", "....."}},
      {"pie of three quarters",
       [](orvi::TCanvas& c) {
         // The same two points in the other order give the remaining part. The two pies share no
         // pixel and together make up the full 4 x 4 ellipse.
         c.Pie({0, 0, 4, 4}, {2, 0}, {4, 2}, 0x0000FF);
       },
       {".#...", "##...", "####.", ".##..", "....."}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TDIBX s;
    s.SetSize(5, 5, 24);
    orvi::TCanvas* canvas = s.GetCanvas();
    ASSERT_NE(canvas, nullptr);
    c.draw(*canvas);
    EXPECT_EQ(Shape(s, 0xFF0000), c.rows);  // colour value red is pixel value 0xFF0000
  }
}

TEST(SurfaceCanvas, PixelReadGivesColourValues) {
  TDIBX s;
  s.SetSize(2, 1, 16);
  s.SetPixel(1, 0, 0x001F);  // blue, 5 bits
  orvi::TCanvas* canvas = s.GetCanvas();
  // Blue 31 of 31 widens to 255 and sits in the third byte of a colour value, whereas a 24-bit
  // pixel value has red there.
  EXPECT_EQ(canvas->GetPixel(1, 0), 0xFF0000);
  EXPECT_EQ(canvas->GetPixel(0, 0), 0);
  // Outside the surface the canvas answers -1, which no colour uses, while the surface's own
  // GetPixel answers 0.
  EXPECT_EQ(canvas->GetPixel(2, 0), -1);
  s.ToMemoryImage();  // the pixels stay; a new canvas reads them
  EXPECT_EQ(s.GetCanvas()->GetPixel(1, 0), 0xFF0000);
}

}  // namespace
