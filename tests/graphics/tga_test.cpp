/*
 * Checks the TGA reader and writer of TDIBSurface, first on files built byte by byte in memory and
 * then against outside decoders. The read tests lay out a header, map, pixels and tail, pass them
 * through a memory stream and look at the resulting pixels, transparent key and options. The write
 * tests inspect the bytes produced and then feed them back to the same reader, so both directions
 * must agree on layout. The oracle tests compare colours with ImageMagick, netpbm and reference
 * pictures from installed packages, and skip themselves where these are absent. Throughout, a key
 * of -1 means that there is no key, and 24-bit pixel values read as 0xRRGGBB.
 */
#include "graphics/tga.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bmp_oracle.h"
#include "core/errors.h"
#include "core/streams.h"
#include "graphics/dibsfc.h"
#include "support/temp_dir.h"
#include "tgaico_oracle.h"

namespace orvi {
namespace {

using test::ColorAt;

// A TGA file made byte by byte: the 18-byte header, the colour map, the pixel bytes, and an
// optional tail (footer, extension area, trailing bytes).
std::vector<std::uint8_t> TgaBytes(int type, int depth, int width, int height, int descriptor,
                                   const std::vector<std::uint8_t>& pixels, int mapLength = 0,
                                   int mapEntryBits = 0,
                                   const std::vector<std::uint8_t>& map = {}) {
  // Starting from zeros leaves the ID length, the first map index and the picture origin at 0, so
  // the map, if there is one, starts right at byte 18 and the pixels follow it.
  std::vector<std::uint8_t> f(18, 0);
  // The map flag follows from the map length alone, so a colour-mapped type can be given without a
  // map to test that mismatch.
  f[1] = mapLength > 0 ? 1 : 0;
  f[2] = static_cast<std::uint8_t>(type);
  // 16-bit fields are stored low byte first: a map of 300 entries (0x012C) gives 0x2C here and
  // 0x01 in the next byte.
  f[5] = static_cast<std::uint8_t>(mapLength);
  f[6] = static_cast<std::uint8_t>(mapLength >> 8);
  f[7] = static_cast<std::uint8_t>(mapEntryBits);
  f[12] = static_cast<std::uint8_t>(width);
  f[13] = static_cast<std::uint8_t>(width >> 8);
  f[14] = static_cast<std::uint8_t>(height);
  f[15] = static_cast<std::uint8_t>(height >> 8);
  f[16] = static_cast<std::uint8_t>(depth);
  f[17] = static_cast<std::uint8_t>(descriptor);
  f.insert(f.end(), map.begin(), map.end());
  f.insert(f.end(), pixels.begin(), pixels.end());
  return f;
}

// Appends the value low byte first, as TGA stores its offsets. Negative values keep their two's
// complement bytes, so -5 becomes FB FF FF FF.
void PutInt(std::vector<std::uint8_t>& f, std::int32_t v) {
  for (int i = 0; i < 4; ++i) f.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// Appends the 26-byte footer: two 4-byte offsets counted from the start of the file, the 17
// signature characters and a closing zero. The extension offset comes before the developer offset,
// and swapping them would still look like a valid footer.
void AppendFooter(std::vector<std::uint8_t>& f, std::int32_t extension, std::int32_t developer) {
  PutInt(f, extension);
  PutInt(f, developer);
  for (const char c : std::string("TRUEVISION-XFILE.")) f.push_back(static_cast<std::uint8_t>(c));
  f.push_back(0);
}

// Collects everything one read hands back. Key starts at -2, a value no test expects, so a key of
// -1 afterwards shows that the reader set it.
struct TRead {
  TDIBSurface Surface;
  std::int64_t Key = -2;
  TSaveOption Options;
};

// Runs the reader over the bytes as if they were a file. The stream is rewound after filling
// because reading has to begin at the header. Exceptions pass through to the caller, which can
// still look at the surface in out.
void ReadTga(const std::vector<std::uint8_t>& bytes, TRead& out, bool loadAlpha = false) {
  TMemoryStream s;
  s.Write(bytes.data(), static_cast<std::int64_t>(bytes.size()));
  s.SetPosition(0);
  out.Surface.ReadTgaFile(s, out.Key, loadAlpha, out.Options);
}

// Returns a copy of the written bytes, since the stream and its memory end with this function. A
// key of -1 writes no key.
std::vector<std::uint8_t> WriteTga(const TDIBSurface& surface, std::int64_t key, bool compress,
                                   const TDIB* alpha = nullptr) {
  TMemoryStream s;
  surface.WriteTgaFile(s, key, alpha, compress);
  return std::vector<std::uint8_t>(s.Memory(), s.Memory() + s.GetSize());
}

// Four 24-bit pixels in file order: A B on the first row, C D on the second.
const std::vector<std::uint8_t> kFourPixels = {1, 0, 0, 2, 0, 0, 3, 0, 0, 4, 0, 0};

TEST(TgaRead, OriginBitsPlaceTheFirstFileRow) {
  struct TCase {
    int Descriptor;
    std::uint32_t TopLeft, TopRight, BottomLeft;
  };
  // The file's first row is A B. Bottom-up files put it at the bottom; bit 4 mirrors.
  const TCase cases[] = {{0x00, 3, 4, 1}, {0x20, 1, 2, 3}, {0x10, 4, 3, 2}, {0x30, 2, 1, 4}};
  // Each pixel's first byte is its blue, so A to D read as the values 1 to 4. With 0x30 the first
  // row is on top but mirrored: the top reads 2 1 and the bottom 4 3, which puts 4 at the bottom
  // left.
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Descriptor);
    TRead r;
    ReadTga(TgaBytes(2, 24, 2, 2, c.Descriptor, kFourPixels), r);
    ASSERT_EQ(r.Surface.GetBitCount(), 24);
    EXPECT_EQ(r.Surface.GetPixel(0, 0), c.TopLeft);
    EXPECT_EQ(r.Surface.GetPixel(1, 0), c.TopRight);
    EXPECT_EQ(r.Surface.GetPixel(0, 1), c.BottomLeft);
    EXPECT_EQ(r.Key, -1);
  }
}

// The file holds 1-5-5-5 pixels, and green has to grow from 5 bits to 6. For 0x0020 green is 1: a
// raw file repeats the low bit and gives 3, so 3 << 5 = 0x0060, while a run-length file adds a 0
// and gives 2, so 0x0040. White differs for the same reason, green being 63 in one and 62 in the
// other. The leading 0x80 or 0x00 in the run-length data is a packet of one pixel.
TEST(TgaRead, SixteenBitPixelsBecome565) {
  struct TCase {
    const char* Name;
    int Type;
    std::vector<std::uint8_t> Data;
    std::uint32_t Expected;
    bool Compressed;
  };
  const TCase cases[] = {
      {"raw white", 2, {0xFF, 0x7F}, 0xFFFF, false},
      {"run-length white", 10, {0x80, 0xFF, 0x7F}, 0xFFDF, true},
      // The old lowest green bit becomes the new one only in raw files.
      {"raw low green bit", 2, {0x20, 0x00}, 0x0060, false},
      {"run-length low green bit", 10, {0x00, 0x20, 0x00}, 0x0040, true},
      {"raw red", 2, {0x00, 0x7C}, 0xF800, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TRead r;
    ReadTga(TgaBytes(c.Type, 16, 1, 1, 0x20, c.Data), r);
    ASSERT_EQ(r.Surface.GetBitCount(), 16);
    EXPECT_EQ(r.Surface.GetPixel(0, 0), c.Expected);
    EXPECT_EQ(r.Options.TgaCompressed, c.Compressed);
  }
}

TEST(TgaRead, ColourMapEntriesOfEverySize) {
  struct TCase {
    int Bits;
    std::vector<std::uint8_t> Entry;
    TColorEntry Expected;
  };
  // Entries are stored blue, green, red, the reverse of TColorEntry, and the fourth byte of a
  // 32-bit entry is dropped. The 16-bit bytes 30 7C form 0x7C30. Its green of 1 becomes 1 << 3 = 8
  // plus 7, so 0x0F, while its blue of 0x10 has a clear low bit and stays at 0x80.
  const TCase cases[] = {
      {24, {0x10, 0x20, 0x30}, {0x30, 0x20, 0x10}},
      {32, {0x10, 0x20, 0x30, 0x99}, {0x30, 0x20, 0x10}},
      // 1-5-5-5: red 0x1F, green 0x01, blue 0x10; a component whose lowest bit is set gets 111.
      {16, {0x30, 0x7C}, {0xFF, 0x0F, 0x80}},
      {15, {0x30, 0x7C}, {0xFF, 0x0F, 0x80}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Bits);
    TRead r;
    ReadTga(TgaBytes(1, 8, 1, 1, 0x20, {0}, 1, c.Bits, c.Entry), r);
    ASSERT_EQ(r.Surface.GetBitCount(), 8);
    EXPECT_EQ(r.Surface.ColorTable[0], c.Expected);
  }
}

TEST(TgaRead, ALongColourMapIsSkippedWhole) {
  // 300 entries from index 0: the table takes 256 of them, and the pixels start after all 300.
  std::vector<std::uint8_t> map;
  for (int i = 0; i < 300; ++i) {
    // The index is spread over blue (low byte) and red (high byte), so entry 255 is (0, 0, 255)
    // and entry 256 is (1, 0, 0). An entry past the table that wrapped round onto it would show.
    map.insert(map.end(), {static_cast<std::uint8_t>(i), 0, static_cast<std::uint8_t>(i >> 8)});
  }
  TRead r;
  ReadTga(TgaBytes(1, 8, 2, 1, 0x20, {7, 255}, 300, 24, map), r);
  ASSERT_EQ(r.Surface.GetBitCount(), 8);
  // A reader that stopped after 256 entries would take its pixels from entry 256, whose first two
  // bytes are both 0, instead of 7 and 255.
  EXPECT_EQ(r.Surface.GetPixel(0, 0), 7u);
  EXPECT_EQ(r.Surface.GetPixel(1, 0), 255u);
  EXPECT_EQ(r.Surface.ColorTable[255], (TColorEntry{0, 0, 255}));
}

// These combinations of type, depth and map are turned down without an exception, unlike the
// broken data of the next test. Callers therefore have to check for an empty surface as well as
// catch errors.
TEST(TgaRead, FormsThatDoNotBelongTogetherLeaveTheSurfaceEmpty) {
  struct TCase {
    const char* Name;
    std::vector<std::uint8_t> File;
  };
  // Eight bytes are more than one pixel needs at any depth used here, so a refusal comes from the
  // header and not from missing data.
  const std::vector<std::uint8_t> pixel(8, 0x11);
  const TCase cases[] = {
      {"type 0", TgaBytes(0, 24, 1, 1, 0, pixel)},
      {"type 32", TgaBytes(32, 24, 1, 1, 0, pixel)},
      {"type 4", TgaBytes(4, 24, 1, 1, 0, pixel)},
      {"colour-mapped at 24 bits", TgaBytes(1, 24, 1, 1, 0, pixel, 1, 24, {0, 0, 0})},
      {"colour-mapped without a map", TgaBytes(1, 8, 1, 1, 0, pixel)},
      {"true colour at 8 bits", TgaBytes(2, 8, 1, 1, 0, pixel)},
      {"grey at 16 bits", TgaBytes(3, 16, 1, 1, 0, pixel)},
      {"run-length grey at 24 bits", TgaBytes(11, 24, 1, 1, 0, pixel)},
      {"map entries of 8 bits", TgaBytes(1, 8, 1, 1, 0, pixel, 1, 8, {0})},
      {"width 0", TgaBytes(2, 24, 0, 1, 0, pixel)},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TRead r;
    // The surface holds a picture beforehand, so finding it empty afterwards proves that the read
    // cleared it.
    r.Surface.SetSize(3, 3, 24);
    ReadTga(c.File, r);
    EXPECT_TRUE(r.Surface.IsEmpty());
    EXPECT_EQ(r.Key, -1);
  }
}

TEST(TgaRead, DataThatCannotBeRightRaises) {
  struct TCase {
    const char* Name;
    std::vector<std::uint8_t> File;
  };
  // Each length is chosen to miss by a known amount: 17 of 18 header bytes, 11 of the 12 bytes
  // that four 24-bit pixels take, and 3 of the 600 bytes of a 200-entry map. The picture that is
  // too wide has all its data, so only the width can be the cause.
  const TCase cases[] = {
      {"short header", std::vector<std::uint8_t>(17, 0)},
      {"wider than 16384", TgaBytes(2, 24, 16385, 1, 0, std::vector<std::uint8_t>(3 * 16385))},
      {"a raw row missing", TgaBytes(2, 24, 2, 2, 0, std::vector<std::uint8_t>(11))},
      {"a map past the end", TgaBytes(1, 8, 1, 1, 0, {}, 200, 24, {1, 2, 3})},
      // Two data bytes make at most 128 pixels.
      {"run-length data too short", TgaBytes(9 + 1, 24, 65535, 65535, 0, {0xFF, 0, 0, 0})},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TRead r;
    EXPECT_THROW(ReadTga(c.File, r), EOrviError);
    EXPECT_TRUE(r.Surface.IsEmpty());
  }
}

TEST(TgaRead, RunLengthPacketsEndWhereTheDataEnds) {
  // Two pixels by a run, then a literal packet of three whose last pixel is cut off: the
  // remaining pixels stay 0.
  TRead r;
  // 0x81 is a run of (0x81 & 0x7F) + 1 = 2 pixels, and 0x02 announces three literal pixels, or 9
  // bytes, of which 8 are there. The loop below expects 0 for the two complete literals too, so a
  // literal packet that is cut off is dropped whole.
  ReadTga(TgaBytes(10, 24, 5, 1, 0x20, {0x81, 9, 9, 9, 0x02, 1, 1, 1, 2, 2, 2, 3, 3}), r);
  ASSERT_EQ(r.Surface.GetWidth(), 5);
  EXPECT_EQ(r.Surface.GetPixel(0, 0), 0x090909u);
  EXPECT_EQ(r.Surface.GetPixel(1, 0), 0x090909u);
  for (int x = 2; x < 5; ++x) EXPECT_EQ(r.Surface.GetPixel(x, 0), 0u) << x;
  // A run longer than the picture is cut.
  TRead c;
  // 0xFF asks for 128 pixels where the picture has 3. The excess must not be written past the row.
  ReadTga(TgaBytes(11, 8, 3, 1, 0x20, {0xFF, 5}), c);
  for (int x = 0; x < 3; ++x) EXPECT_EQ(c.Surface.GetPixel(x, 0), 5u);
}

TEST(TgaRead, TheFooterSetsTheDataEndAndTheKey) {
  // A run-length picture whose data ends at the developer offset: a packet past it is not read.
  std::vector<std::uint8_t> f = TgaBytes(11, 8, 2, 1, 0x20, {0x00, 4});
  // The size so far is 18 header bytes plus a 2-byte packet, so the developer offset is 20. The
  // stray packet fills bytes 20 and 21, and the extension area starts at 22.
  const auto developer = static_cast<std::int32_t>(f.size());
  f.insert(f.end(), {0x00, 6});  // would be the second pixel
  const auto extension = static_cast<std::int32_t>(f.size());
  std::vector<std::uint8_t> area(kTgaExtensionSize, 0);
  // The area begins with its own size, low byte first.
  area[0] = kTgaExtensionSize & 0xFF;
  area[1] = kTgaExtensionSize >> 8;
  area[kTgaKeyColorOffset] = 6, area[kTgaKeyColorOffset + 1] = 6, area[kTgaKeyColorOffset + 2] = 6;
  f.insert(f.end(), area.begin(), area.end());
  AppendFooter(f, extension, developer);
  f.insert(f.end(), 40, 0);  // zero bytes after the footer are passed over
  TRead r;
  ReadTga(f, r);
  EXPECT_EQ(r.Surface.GetPixel(0, 0), 4u);
  // The second pixel was never supplied before the data end, so it stays 0. A 6 here would mean
  // that the reader ran past the developer offset.
  EXPECT_EQ(r.Surface.GetPixel(1, 0), 0u);
  EXPECT_EQ(r.Key, 6);  // the grey ramp's index of (6, 6, 6)

  // Offsets outside the file or before the pixels count for nothing: the file's end is the
  // data end, and no key follows.
  for (const std::int32_t bad : {-5, 3, 1 << 30}) {
    SCOPED_TRACE(bad);
    std::vector<std::uint8_t> g = TgaBytes(11, 8, 2, 1, 0x20, {0x00, 4, 0x00, 6});
    AppendFooter(g, bad, bad);
    TRead q;
    ReadTga(g, q);
    EXPECT_EQ(q.Surface.GetPixel(1, 0), 6u);
    EXPECT_EQ(q.Key, -1);
  }
}

TEST(TgaRead, LoadAlphaTakesTheFourthBytes) {
  const std::vector<std::uint8_t> px = {10, 20, 30, 40, 50, 60, 70, 80};
  for (const bool loadAlpha : {false, true}) {
    SCOPED_TRACE(loadAlpha);
    TRead r;
    // Pixel bytes run blue, green, red, alpha, so 50, 60, 70, 80 is 0x50463C32. With loadAlpha the
    // 80 moves to a separate plane and the surface drops to 24 bits; without it the byte stays at
    // the top of a 32-bit pixel.
    ReadTga(TgaBytes(2, 32, 2, 1, 0x20, px), r, loadAlpha);
    EXPECT_EQ(r.Options.TgaAlpha, loadAlpha);
    if (loadAlpha) {
      ASSERT_EQ(r.Surface.GetBitCount(), 24);
      ASSERT_NE(r.Surface.AlphaPlane(), nullptr);
      EXPECT_EQ(r.Surface.AlphaPlane()->GetPixel(0, 0), 40u);
      EXPECT_EQ(r.Surface.AlphaPlane()->GetPixel(1, 0), 80u);
      EXPECT_EQ(r.Surface.GetPixel(1, 0), 0x463C32u);
    } else {
      EXPECT_EQ(r.Surface.GetBitCount(), 32);
      EXPECT_EQ(r.Surface.GetPixel(1, 0), 0x50463C32u);
      EXPECT_EQ(r.Surface.AlphaPlane(), nullptr);
    }
  }
}

TEST(TgaWrite, AKeyedSurfaceCarriesItsKeyInTheExtensionArea) {
  TDIBSurface s;
  s.SetSize(3, 2, 24);
  s.FillRect(s.GetBounds(), 0x123456);
  s.SetPixel(1, 1, 0x00FF00);
  // The key has to survive both encodings, since the extension area lies after pixel data whose
  // length depends on the compression.
  for (const bool compress : {false, true}) {
    SCOPED_TRACE(compress);
    const std::vector<std::uint8_t> f = WriteTga(s, 0x00FF00, compress);
    ASSERT_GE(f.size(), 26u + kTgaExtensionSize);
    const std::size_t footer = f.size() - 26;
    const std::uint32_t extension =
        f[footer] | (f[footer + 1] << 8) | (f[footer + 2] << 16) | (f[footer + 3] << 24);
    // The extension area ends exactly where the footer starts, with nothing between them.
    ASSERT_EQ(extension + kTgaExtensionSize, footer);
    EXPECT_EQ(f[extension], kTgaExtensionSize & 0xFF);
    EXPECT_EQ(f[extension + 1], kTgaExtensionSize >> 8);
    EXPECT_EQ(f[extension + kTgaKeyColorOffset], 0);
    EXPECT_EQ(f[extension + kTgaKeyColorOffset + 1], 255);
    EXPECT_EQ(f[extension + kTgaKeyColorOffset + 2], 0);
    // The last 18 bytes are the signature and its zero; the range stops one short so that the zero
    // can be checked separately.
    EXPECT_EQ(std::string(f.end() - 18, f.end() - 1), "TRUEVISION-XFILE.");
    EXPECT_EQ(f.back(), 0);
    TRead r;
    ReadTga(f, r);
    // The key comes back out of the file alone: the reader follows the footer to the extension
    // area and turns the stored colour into a pixel value of the surface.
    EXPECT_EQ(r.Key, 0x00FF00);
    EXPECT_EQ(r.Surface.GetPixel(1, 1), 0x00FF00u);
  }
  // No key, or an alpha plane: the extension offset is 0.
  TDIB alpha;
  alpha.SetSize(3, 2, 8);
  for (const bool withAlpha : {false, true}) {
    const std::vector<std::uint8_t> f =
        WriteTga(s, withAlpha ? 0x00FF00 : -1, false, withAlpha ? &alpha : nullptr);
    const std::size_t footer = f.size() - 26;
    // The OR of the four bytes is 0 only when each of them is, so their order does not matter.
    EXPECT_EQ(f[footer] | f[footer + 1] | f[footer + 2] | f[footer + 3], 0);
  }
}

TEST(TgaWrite, HeadersOfEveryDepth) {
  struct TCase {
    int Bits;
    bool Compress;
    int Type, MapType, MapLength, Depth;
  };
  // Surfaces of 1 and 4 bits are written as 8-bit indices with a full map of 256 entries, and 15
  // bits are declared as 16. Run-length coding adds 8 to the type, turning 1 into 9 and 2 into 10.
  const TCase cases[] = {
      {1, false, 1, 1, 256, 8}, {4, true, 9, 1, 256, 8},  {8, false, 1, 1, 256, 8},
      {15, false, 2, 0, 0, 16}, {16, true, 10, 0, 0, 16}, {24, false, 2, 0, 0, 24},
      {32, true, 10, 0, 0, 32},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Bits);
    TDIBSurface s;
    s.SetSize(5, 3, c.Bits);
    const std::vector<std::uint8_t> f = WriteTga(s, -1, c.Compress);
    EXPECT_EQ(f[0], 0);
    EXPECT_EQ(f[1], c.MapType);
    EXPECT_EQ(f[2], c.Type);
    EXPECT_EQ(f[5] | (f[6] << 8), c.MapLength);
    // The map entry size is 24 even for the depths that carry no map.
    EXPECT_EQ(f[7], 24);
    EXPECT_EQ(f[12] | (f[13] << 8), 5);
    EXPECT_EQ(f[14] | (f[15] << 8), 3);
    EXPECT_EQ(f[16], c.Depth);
    // Only the top-row-first bit is set. The low four bits, which count alpha bits, stay 0 at 32
    // bits as well.
    EXPECT_EQ(f[17], 0x20);
  }
  // An empty surface has no TGA form, so writing it raises instead of producing a bare header.
  TDIBSurface empty;
  EXPECT_THROW(WriteTga(empty, -1, false), EOrviError);
}

TEST(TgaWrite, RunsAreAtMost128Pixels) {
  TDIBSurface s;
  s.SetSize(300, 1, 8);
  s.FillRect(s.GetBounds(), 9);
  const std::vector<std::uint8_t> f = WriteTga(s, -1, true);
  // The pixels start at byte 786, after the header and the 768 bytes of the map. The 300 pixels
  // split into 128 + 128 + 44, and a run of n is headed by 127 + n, giving 255, 255 and 171.
  const std::size_t pixels = 18 + 256 * 3;
  const std::vector<std::uint8_t> expected = {255, 9, 255, 9, 127 + 44, 9};
  ASSERT_GE(f.size(), pixels + expected.size() + 26);
  EXPECT_EQ(std::vector<std::uint8_t>(f.begin() + pixels, f.begin() + pixels + 6), expected);
  EXPECT_EQ(f.size(), pixels + expected.size() + 26);  // the footer follows at once
}

TEST(TgaWrite, PxListRunsAndPackets) {
  // 300 equal values, then four single values, then a pair.
  std::vector<std::uint8_t> px(300 * 3, 0x11);
  for (const std::uint8_t v : {1, 2, 3, 4, 5, 5}) px.insert(px.end(), {v, v, v});
  px.push_back(0);  // the byte the 3-byte reader may fetch past the last pixel
  TPickPx24 pick(px.data());
  TPxList list;
  // Build cuts the pixels into runs of equal values no longer than 128. A lone value is a run of
  // 1, so the list itself does not yet know literal packets.
  list.Build(pick, 306);
  std::vector<std::int32_t> counts;
  for (const TPxList::TRun& r : list.Runs()) counts.push_back(r.Count);
  EXPECT_EQ(counts, (std::vector<std::int32_t>{128, 128, 44, 1, 1, 1, 1, 2}));
  EXPECT_EQ(list.Runs()[0].Value, 0x111111u);
  TMemoryStream out;
  // WritePackets joins neighbouring runs of 1 into one literal packet, headed by its count less
  // one: the four single values give 3 followed by 12 bytes. The pair stays a run, headed by 127 +
  // 2 = 129.
  list.WritePackets(out, px.data(), 3);
  const std::vector<std::uint8_t> bytes(out.Memory(), out.Memory() + out.GetSize());
  const std::vector<std::uint8_t> expected = {
      255, 0x11, 0x11, 0x11, 255, 0x11, 0x11, 0x11, 171, 0x11, 0x11, 0x11, 3, 1, 1,
      1,   2,    2,    2,    3,   3,    3,    4,    4,   4,    129,  5,    5, 5};
  EXPECT_EQ(bytes, expected);
}

TEST(TgaWrite, EveryDepthReadsBack) {
  for (const int bits : {1, 4, 8, 15, 16, 24, 32}) {
    for (const bool compress : {false, true}) {
      SCOPED_TRACE(testing::Message() << bits << " bits, compress " << compress);
      TDIBSurface s;
      s.SetSize(37, 11, bits);
      const std::vector<std::uint32_t> values = test::TestPixels(37 * 11, 1ull << 24, 7, true);
      // Values are cut to what the depth can hold, for example 15 at 4 bits. The shift is used
      // only below 24 bits.
      const std::uint32_t mask = bits == 32 ? 0xFFFFFFFF : bits >= 24 ? 0xFFFFFF : (1u << bits) - 1;
      for (int i = 0; i < 37 * 11; ++i) s.SetPixel(i % 37, i / 37, values[i] & mask);
      for (int i = 0; i < 256; ++i) {
        s.ColorTable[i] =
            TColorEntry{static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(3 * i),
                        static_cast<std::uint8_t>(255 - i)};
      }
      TRead r;
      ReadTga(WriteTga(s, -1, compress), r);
      ASSERT_EQ(r.Surface.GetWidth(), 37);
      ASSERT_EQ(r.Options.TgaCompressed, compress);
      for (int y = 0; y < 11; ++y) {
        for (int x = 0; x < 37; ++x) {
          // The comparison is by colour and not by pixel value, because the surface read back may
          // have another depth: 1 and 4 bits return as 8. The fourth byte of 32-bit pixels is not
          // compared here.
          const TColorEntry a = ColorAt(s, x, y), b = ColorAt(r.Surface, x, y);
          // 5-5-5 and 5-6-5 pixels go through 1-5-5-5 in the file and 5-6-5 back.
          const int g = bits == 15 || bits == 16 ? 0xF8 : 0xFF;
          ASSERT_TRUE(a.R == b.R && (a.G & g) == (b.G & g) && a.B == b.B) << x << "," << y;
        }
      }
    }
  }
}

// Files made by ImageMagick, one of each image type and origin, read against ImageMagick's and
// netpbm's own decoding.
TEST(TgaOracle, ImageMagickFilesOfEveryType) {
  if (!test::HaveTool("convert") || !test::HaveTool("tgatoppm")) {
    GTEST_SKIP() << "ImageMagick or netpbm is not installed";
  }
  test::TTempDir dir;
  const std::string source = dir.File("source.png");
  // The source is ImageMagick's built-in rose forced to 23 by 17, with an alpha that changes from
  // pixel to pixel (11 at column 1, row 0), so that shifted or flipped rows do not match by
  // chance.
  ASSERT_EQ(std::system(("convert rose: -resize '23x17!' -alpha set -channel A -fx "
                         "'(i*11+j*7)%256/255' +channel '" +
                         source + "'")
                            .c_str()),
            0);
  struct TCase {
    const char* Options;
    int Type;
    bool Alpha;
  };
  const TCase cases[] = {
      {"-alpha off -type TrueColor -compress none", 2, false},
      {"-alpha off -type TrueColor -compress RLE", 10, false},
      {"-alpha off -type Palette -compress none", 1, false},
      {"-alpha off -type Palette -compress RLE", 9, false},
      {"-alpha off -type Grayscale -compress none", 3, false},
      {"-alpha off -type Grayscale -compress RLE", 11, false},
      {"-type TrueColorAlpha -compress none", 2, true},
      {"-type TrueColorAlpha -compress RLE", 10, true},
  };
  for (const TCase& c : cases) {
    // Both row orders must give the same upright picture, which is compared from the top row down.
    for (const char* orient : {"TopLeft", "BottomLeft"}) {
      SCOPED_TRACE(testing::Message() << c.Options << " " << orient);
      const std::string file = dir.File("made.tga");
      ASSERT_EQ(std::system(("convert '" + source + "' " + c.Options + " -orient " + orient +
                             " 'tga:" + file + "'")
                                .c_str()),
                0);
      std::ifstream in(file, std::ios::binary);
      // The extra parentheses keep this from being parsed as a function declaration.
      const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                            std::istreambuf_iterator<char>());
      ASSERT_GT(bytes.size(), 18u);
      // ImageMagick picks the type from its options. Without this check a case could pass while
      // testing another type than the one it lists.
      ASSERT_EQ(bytes[2], c.Type);
      TRead r;
      // Alpha is asked for in each case, but TgaAlpha may only be set for files that really carry
      // it.
      ReadTga(bytes, r, true);
      ASSERT_EQ(r.Surface.GetWidth(), 23);
      ASSERT_EQ(r.Surface.GetHeight(), 17);
      EXPECT_EQ(r.Options.TgaAlpha, c.Alpha);
      const auto im = test::ConvertRgba(file, 23 * 17);
      const auto pnm = test::PnmFromCommand("tgatoppm '" + file + "' 2>/dev/null");
      ASSERT_TRUE(im.has_value());
      ASSERT_TRUE(pnm.has_value());
      for (int y = 0; y < 17; ++y) {
        for (int x = 0; x < 23; ++x) {
          const TColorEntry ours = ColorAt(r.Surface, x, y);
          const std::uint8_t* p = im->data() + 4 * (y * 23 + x);
          ASSERT_EQ(ours, (TColorEntry{p[0], p[1], p[2]})) << "convert " << x << "," << y;
          ASSERT_EQ(ours, pnm->Pixels[static_cast<std::size_t>(y * 23 + x)])
              << "tgatoppm " << x << "," << y;
          // Alpha is held to ImageMagick's output alone, since the PNM colours have none.
          if (c.Alpha) {
            ASSERT_EQ(r.Surface.AlphaPlane()->GetPixel(x, y), p[3]);
          }
        }
      }
    }
  }
}

// Our own files, of every depth, raw and run-length, read by ImageMagick and netpbm.
TEST(TgaOracle, OurFilesReadByImageMagickAndNetpbm) {
  if (!test::HaveTool("convert") || !test::HaveTool("tgatoppm")) {
    GTEST_SKIP() << "ImageMagick or netpbm is not installed";
  }
  test::TTempDir dir;
  for (const int bits : {4, 8, 16, 24, 32}) {
    for (const bool compress : {false, true}) {
      SCOPED_TRACE(testing::Message() << bits << " bits, compress " << compress);
      TDIBSurface s;
      s.SetSize(29, 13, bits);
      const std::vector<std::uint32_t> values = test::TestPixels(29 * 13, 1ull << 24, 3, true);
      // Unlike in the round trip, the top byte of 32-bit pixels is kept 0; only the colours are
      // compared with the decoders.
      const std::uint32_t mask = bits >= 24 ? 0xFFFFFF : (1u << bits) - 1;
      for (int i = 0; i < 29 * 13; ++i) s.SetPixel(i % 29, i / 29, values[i] & mask);
      for (int i = 0; i < 256; ++i) {
        s.ColorTable[i] = TColorEntry{static_cast<std::uint8_t>(7 * i),
                                      static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(~i)};
      }
      const std::string file = dir.File("ours.tga");
      s.SaveToFileEx(file, -1, nullptr, compress, false, TPoint{});
      const auto im = test::ConvertRgba(file, 29 * 13);
      const auto pnm = test::PnmFromCommand("tgatoppm '" + file + "' 2>/dev/null");
      ASSERT_TRUE(im.has_value());
      ASSERT_TRUE(pnm.has_value());
      for (int i = 0; i < 29 * 13; ++i) {
        TColorEntry ours = ColorAt(s, i % 29, i / 29);
        TColorEntry fromIm{(*im)[4 * i], (*im)[4 * i + 1], (*im)[4 * i + 2]};
        TColorEntry fromPnm = pnm->Pixels[static_cast<std::size_t>(i)];
        // A component of 31 may come back as 248 or as 255 depending on the widening; masked with
        // 0xF8 both are 248.
        if (bits == 16) {
          // The file holds 5 bits a component, which each decoder widens its own way.
          for (TColorEntry* e : {&ours, &fromIm, &fromPnm}) {
            *e = TColorEntry{static_cast<std::uint8_t>(e->R & 0xF8),
                             static_cast<std::uint8_t>(e->G & 0xF8),
                             static_cast<std::uint8_t>(e->B & 0xF8)};
          }
        }
        ASSERT_EQ(ours, fromIm) << "convert " << i;
        ASSERT_EQ(ours, fromPnm) << "tgatoppm " << i;
      }
    }
  }
}

// The TGA reference images of gdk-pixbuf's tests, each beside its reference PNG.
TEST(TgaOracle, PixbufReferenceImages) {
  const std::filesystem::path folder = std::filesystem::path(test::kPixbufImages) / "reftests/tga";
  if (!std::filesystem::exists(folder) || !test::HaveTool("convert")) {
    GTEST_SKIP() << "gdk-pixbuf-tests or ImageMagick is not installed";
  }
  int compared = 0;
  for (const auto& item : std::filesystem::directory_iterator(folder)) {
    const std::string name = item.path().filename().string();
    if (item.path().extension() != ".tga") continue;
    SCOPED_TRACE(name);
    TDIBSurface s;
    std::int64_t key = -1;
    bool is32 = false;
    TSaveOption options;
    s.LoadFromFileEx(item.path().string(), key, true, false, is32, options);
    // These files load without an exception but leave the surface empty, and they are not counted
    // as compared.
    if (name.find("gray-16bpp") != std::string::npos ||
        name.find("gray-rle-16bpp") != std::string::npos) {
      // Grey with alpha at 16 bits is a depth the grey type does not take here.
      EXPECT_TRUE(s.IsEmpty());
      continue;
    }
    ASSERT_FALSE(s.IsEmpty());
    const std::int64_t n = static_cast<std::int64_t>(s.GetWidth()) * s.GetHeight();
    // ConvertRgba gives nothing unless it yields exactly n pixels, so a picture of the wrong size
    // fails here before any index into the reference is used.
    const auto ref = test::ConvertRgba(item.path().string() + ".ref.png", n);
    ASSERT_TRUE(ref.has_value());
    const bool sixteen = name.find("-16bpp") != std::string::npos;
    for (std::int64_t i = 0; i < n; ++i) {
      const auto x = static_cast<std::int32_t>(i % s.GetWidth());
      const auto y = static_cast<std::int32_t>(i / s.GetWidth());
      const std::uint8_t* p = ref->data() + 4 * i;
      if (s.AlphaPlane() != nullptr) {
        ASSERT_EQ(s.AlphaPlane()->GetPixel(x, y), p[3]) << i;
      }
      // Under an alpha of 0 the colour is invisible, and the two files need not store the same
      // one. The alpha itself has already been compared.
      if (p[3] == 0) continue;
      TColorEntry ours = ColorAt(s, x, y);
      TColorEntry theirs{p[0], p[1], p[2]};
      // Only the five bits that the file holds are compared, as the reference may fill the lower
      // ones differently.
      if (sixteen) {
        ours = TColorEntry{static_cast<std::uint8_t>(ours.R >> 3),
                           static_cast<std::uint8_t>(ours.G >> 3),
                           static_cast<std::uint8_t>(ours.B >> 3)};
        theirs = TColorEntry{static_cast<std::uint8_t>(theirs.R >> 3),
                             static_cast<std::uint8_t>(theirs.G >> 3),
                             static_cast<std::uint8_t>(theirs.B >> 3)};
      }
      ASSERT_EQ(ours, theirs) << i;
    }
    ++compared;
  }
  // The minimum keeps the test from passing when the folder exists but holds few or no usable
  // files.
  EXPECT_GE(compared, 20);
}

// The hostile and damaged TGA files of gdk-pixbuf's tests read or raise, and nothing else.
TEST(TgaOracle, PixbufHostileImages) {
  const std::filesystem::path folder = test::kPixbufImages;
  if (!std::filesystem::exists(folder)) GTEST_SKIP() << "gdk-pixbuf-tests is not installed";
  int seen = 0;
  for (const char* sub : {"fail", "randomly-modified"}) {
    for (const auto& item : std::filesystem::directory_iterator(folder / sub)) {
      if (item.path().extension() != ".tga") continue;
      SCOPED_TRACE(item.path().string());
      TDIBSurface s;
      try {
        // Reading without an error is accepted whatever the pixels are. Only EOrviError is caught,
        // so an exception of any other type fails the test.
        s.LoadFromFile(item.path().string());
      } catch (const EOrviError&) {
        // A read that raises must not leave half a picture behind.
        EXPECT_TRUE(s.IsEmpty());
      }
      // Files are counted whether they were read or refused, so the minimum below shows that the
      // folders really held some.
      ++seen;
    }
  }
  EXPECT_GE(seen, 5);
}

// The 8-bit colour-mapped horse of wxWidgets' samples has the pixels of the BMP beside it.
TEST(TgaOracle, HorseMatchesItsBitmap) {
  const std::string tga = std::string(test::kWxImages) + "/horse.tga";
  if (!std::filesystem::exists(tga)) GTEST_SKIP() << "wx3.2-examples is not installed";
  TDIBSurface t, b;
  std::int64_t key = -1;
  bool is32 = false;
  TSaveOption options;
  t.LoadFromFileEx(tga, key, false, false, is32, options);
  b.LoadFromFile(std::string(test::kWxImages) + "/horse.bmp");
  ASSERT_EQ(t.GetBitCount(), 8);
  ASSERT_EQ(t.GetWidth(), b.GetWidth());
  ASSERT_EQ(t.GetHeight(), b.GetHeight());
  for (std::int32_t y = 0; y < t.GetHeight(); ++y) {
    for (std::int32_t x = 0; x < t.GetWidth(); ++x) {
      // Colours are compared instead of indices, so the two files may order their colour tables
      // differently.
      ASSERT_EQ(ColorAt(t, x, y), ColorAt(b, x, y)) << x << "," << y;
    }
  }
}

}  // namespace
}  // namespace orvi
