// The bitmap reader and writer against decoders and files nobody here wrote: netpbm's bmptopnm,
// the bitmaps of Debian's wx3.2-examples package, and a test-side writer that shares no code with
// the reader.

#include "graphics/bmp.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <filesystem>
#include <functional>
#include <set>
#include <sstream>

#include "bmp_oracle.h"
#include "core/errors.h"
#include "core/streams.h"
#include "graphics/dib.h"
#include "support/error_of.h"
#include "support/temp_dir.h"

namespace {

using orvi::TColorEntry;
using orvi::TDIB;
using orvi::test::TBmpForm;
using orvi::test::TBmpPicture;

void LoadBytes(TDIB& dib, const std::vector<std::uint8_t>& bytes) {
  orvi::TMemoryStream s;
  if (!bytes.empty()) s.WriteBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
  s.SetPosition(0);
  dib.LoadFromStream(s);
}

std::string LoadError(const std::vector<std::uint8_t>& bytes) {
  TDIB dib;
  return orvi::test::ErrorOf([&] { LoadBytes(dib, bytes); });
}

// A component of 8 bits reduced to `bits` bits, rounded: undoes any sane scaling to 0..255, so that
// decoders that scale differently (truncating, rounding, filling low bits) can be compared.
int Reduce(int v8, int bits) {
  const int max = (1 << bits) - 1;
  return (v8 * max + 127) / 255;
}

// Our pixel's components at the precision of the file's channels.
std::array<int, 3> OurComponents(const TDIB& dib, int x, int y, const int (&bits)[3]) {
  const TColorEntry c = dib.PixelToRGB(dib.GetPixel(x, y));
  if (dib.GetBitCount() == 15 || dib.GetBitCount() == 16) return {c.R, c.G, c.B};
  return {Reduce(c.R, bits[0]), Reduce(c.G, bits[1]), Reduce(c.B, bits[2])};
}

// "" when every pixel agrees with the oracle's decoding, else the first difference.
std::string CompareWithOracle(const TDIB& dib, const orvi::test::TPnmImage& oracle,
                              const int (&bits)[3]) {
  if (oracle.Width != dib.GetWidth() || oracle.Height != dib.GetHeight()) return "size differs";
  for (int y = 0; y < dib.GetHeight(); ++y) {
    for (int x = 0; x < dib.GetWidth(); ++x) {
      const TColorEntry o = oracle.Pixels[static_cast<std::size_t>(y) * oracle.Width + x];
      const std::array<int, 3> want = {Reduce(o.R, bits[0]), Reduce(o.G, bits[1]),
                                       Reduce(o.B, bits[2])};
      const std::array<int, 3> got = OurComponents(dib, x, y, bits);
      if (want != got) {
        std::ostringstream m;
        m << "pixel (" << x << ", " << y << "): ours " << got[0] << "," << got[1] << "," << got[2]
          << ", oracle " << want[0] << "," << want[1] << "," << want[2];
        return m.str();
      }
    }
  }
  return "";
}

std::string CompareRaw(const TDIB& dib, const TBmpPicture& p) {
  for (int y = 0; y < p.Height; ++y) {
    for (int x = 0; x < p.Width; ++x) {
      const std::uint32_t want = p.Pixels[static_cast<std::size_t>(y) * p.Width + x];
      if (dib.GetPixel(x, y) != want) {
        std::ostringstream m;
        m << "pixel (" << x << ", " << y << "): " << std::hex << dib.GetPixel(x, y)
          << " != " << want;
        return m.str();
      }
    }
  }
  return "";
}

void Put32(std::vector<std::uint8_t>& f, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) f.at(at + i) = static_cast<std::uint8_t>(v >> (8 * i));
}

std::uint32_t Get32(const std::vector<std::uint8_t>& f, std::size_t at) {
  return f.at(at) | (f.at(at + 1) << 8) | (f.at(at + 2) << 16) |
         (static_cast<std::uint32_t>(f.at(at + 3)) << 24);
}

// The same file with its 40-byte header and the masks after it turned into a 108-byte header
// holding the masks: the form of bit fields that bmptopnm reads.
std::vector<std::uint8_t> MasksIntoV4Header(const std::vector<std::uint8_t>& file) {
  std::vector<std::uint8_t> out(file.begin(), file.begin() + 54);
  out.insert(out.end(), file.begin() + 54, file.begin() + 66);  // red, green, blue
  out.resize(14 + 108, 0);                                      // alpha, colour space: 0
  Put32(out, 14, 108);
  const std::uint32_t offset = Get32(file, 10);
  out.insert(out.end(), file.begin() + offset, file.end());
  Put32(out, 10, 14 + 108);
  Put32(out, 2, static_cast<std::uint32_t>(out.size()));
  return out;
}

std::vector<TColorEntry> TestPalette(int count, std::uint32_t seed) {
  std::vector<TColorEntry> palette;
  for (std::uint32_t v : orvi::test::TestPixels(count, 1u << 24, seed, false)) {
    palette.push_back(TColorEntry{static_cast<std::uint8_t>(v >> 16),
                                  static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)});
  }
  return palette;
}

struct TCorpusCase {
  const char* Name;
  TBmpForm Form;
  int Width;
  int Height;
  int PaletteSize;     // entries in the file (up to 8 bits)
  int BitCount;        // what our picture reports
  bool Raw;            // our raw pixel values are the file's
  int ChannelBits[3];  // precision of the file's red, green and blue
  int OracleHeader;    // 0: bmptopnm reads the file itself; else the header size of a copy it reads
  bool Runs;           // pixels with stretches of repeats, for the run-length forms
};

constexpr std::uint32_t k565[4] = {0xF800, 0x07E0, 0x001F, 0};

// bmptopnm reads the 40-byte header with bit-field masks after it, and the 52- and 56-byte
// headers, as if they had none: for those it decodes the same picture with a 108-byte header
// instead. It also refuses run-length data with deltas or early ends of line, and ignores the
// masks of 32-bit pixels; those forms are checked by hand below.
const TCorpusCase kCorpus[] = {
    {"info-1", {40, 1, 0}, 13, 5, 2, 1, true, {8, 8, 8}, 0, false},
    {"info-4", {40, 4, 0}, 7, 4, 16, 4, true, {8, 8, 8}, 0, false},
    {"info-4-nine-colours", {40, 4, 0}, 9, 3, 9, 4, true, {8, 8, 8}, 0, false},
    {"info-8", {40, 8, 0}, 5, 3, 256, 8, true, {8, 8, 8}, 0, false},
    {"info-8-twenty-colours", {40, 8, 0}, 6, 4, 20, 8, true, {8, 8, 8}, 0, false},
    {"info-16", {40, 16, 0}, 5, 3, 0, 15, true, {5, 5, 5}, 0, false},
    {"info-24", {40, 24, 0}, 5, 3, 0, 24, true, {8, 8, 8}, 0, false},
    {"info-32", {40, 32, 0}, 3, 2, 0, 32, true, {8, 8, 8}, 0, false},
    {"core-1", {12, 1, 0}, 9, 2, 2, 1, true, {8, 8, 8}, 0, false},
    {"core-4", {12, 4, 0}, 5, 2, 16, 4, true, {8, 8, 8}, 0, false},
    {"core-8", {12, 8, 0}, 3, 2, 256, 8, true, {8, 8, 8}, 0, false},
    {"core-24", {12, 24, 0}, 3, 2, 0, 24, true, {8, 8, 8}, 0, false},
    {"top-down-1", {40, 1, 0, true}, 17, 3, 2, 1, true, {8, 8, 8}, 0, false},
    {"top-down-8", {40, 8, 0, true}, 5, 4, 256, 8, true, {8, 8, 8}, 0, false},
    {"top-down-24", {40, 24, 0, true}, 3, 4, 0, 24, true, {8, 8, 8}, 0, false},
    {"rle8", {40, 8, 1}, 37, 6, 256, 8, true, {8, 8, 8}, 0, true},
    {"rle8-few-colours", {40, 8, 1}, 300, 3, 5, 8, true, {8, 8, 8}, 0, true},
    {"rle4", {40, 4, 2}, 37, 6, 16, 4, true, {8, 8, 8}, 0, true},
    {"rle4-odd-width", {40, 4, 2}, 301, 3, 16, 4, true, {8, 8, 8}, 0, true},
    {"rle8-v5", {124, 8, 1}, 20, 5, 256, 8, true, {8, 8, 8}, 0, true},
    {"v4-1", {108, 1, 0}, 11, 3, 2, 1, true, {8, 8, 8}, 0, false},
    {"v5-8", {124, 8, 0}, 7, 3, 256, 8, true, {8, 8, 8}, 0, false},
    {"v4-24", {108, 24, 0}, 7, 3, 0, 24, true, {8, 8, 8}, 0, false},
    {"v4-16-no-masks", {108, 16, 0}, 7, 3, 0, 15, true, {5, 5, 5}, 0, false},
    {"v4-32-no-masks", {108, 32, 0}, 7, 3, 0, 32, true, {8, 8, 8}, 0, false},
    {"v4-565",
     {108, 16, 3, false, {0xF800, 0x07E0, 0x001F, 0}},
     7,
     3,
     0,
     16,
     true,
     {5, 6, 5},
     0,
     false},
    {"v4-565-top-down",
     {108, 16, 3, true, {0xF800, 0x07E0, 0x001F, 0}},
     7,
     3,
     0,
     16,
     true,
     {5, 6, 5},
     0,
     false},
    {"v5-555-masks",
     {124, 16, 3, false, {0x7C00, 0x03E0, 0x001F, 0}},
     5,
     3,
     0,
     15,
     true,
     {5, 5, 5},
     0,
     false},
    {"v4-444",
     {108, 16, 3, false, {0x0F00, 0x00F0, 0x000F, 0}},
     5,
     3,
     0,
     24,
     false,
     {4, 4, 4},
     0,
     false},
    {"v4-565-swapped",
     {108, 16, 3, false, {0x001F, 0x07E0, 0xF800, 0}},
     5,
     3,
     0,
     24,
     false,
     {5, 6, 5},
     0,
     false},
    {"v5-32-masks-alpha",
     {124, 32, 3, false, {0xFF0000, 0xFF00, 0xFF, 0xFF000000}},
     5,
     3,
     0,
     32,
     true,
     {8, 8, 8},
     0,
     false},
    {"info-565-masks",
     {40, 16, 3, false, {0xF800, 0x07E0, 0x001F, 0}},
     7,
     3,
     0,
     16,
     true,
     {5, 6, 5},
     108,
     false},
    {"info-32-masks",
     {40, 32, 3, false, {0xFF0000, 0xFF00, 0xFF, 0}},
     7,
     3,
     0,
     32,
     true,
     {8, 8, 8},
     108,
     false},
    {"v2-565",
     {52, 16, 3, false, {0xF800, 0x07E0, 0x001F, 0}},
     7,
     3,
     0,
     16,
     true,
     {5, 6, 5},
     108,
     false},
    {"v3-565",
     {56, 16, 3, false, {0xF800, 0x07E0, 0x001F, 0}},
     7,
     3,
     0,
     16,
     true,
     {5, 6, 5},
     108,
     false},
};

TBmpPicture CorpusPicture(const TCorpusCase& c, std::uint32_t seed) {
  TBmpPicture p;
  p.Width = c.Width;
  p.Height = c.Height;
  const int bits = c.Form.Bits;
  std::uint64_t limit = bits <= 8 ? static_cast<std::uint64_t>(c.PaletteSize) : 1ull << bits;
  p.Pixels = orvi::test::TestPixels(c.Width * c.Height, limit, seed, c.Runs);
  if (bits <= 8) p.Palette = TestPalette(c.PaletteSize, seed + 1);
  return p;
}

TEST(BmpReader, GeneratedCorpusAgainstBmptopnm) {
  if (!orvi::test::HaveBmptopnm()) GTEST_SKIP() << "netpbm's bmptopnm is not installed";
  orvi::test::TTempDir dir;
  std::uint32_t seed = 1;
  for (const TCorpusCase& c : kCorpus) {
    SCOPED_TRACE(c.Name);
    const TBmpPicture picture = CorpusPicture(c, seed += 7);
    const std::vector<std::uint8_t> file = orvi::test::EncodeBmp(picture, c.Form);
    TDIB dib;
    ASSERT_EQ(orvi::test::ErrorOf([&] { LoadBytes(dib, file); }), "");
    EXPECT_EQ(dib.GetWidth(), c.Width);
    EXPECT_EQ(dib.GetHeight(), c.Height);
    EXPECT_EQ(dib.GetBitCount(), c.BitCount);
    if (c.Raw) {
      EXPECT_EQ(CompareRaw(dib, picture), "");
    }
    if (c.Form.Bits <= 8) {
      for (int i = 0; i < 256; ++i) {
        const auto grey = static_cast<std::uint8_t>(i);
        const TColorEntry want = i < static_cast<int>(picture.Palette.size())
                                     ? picture.Palette[i]
                                     : TColorEntry{grey, grey, grey};
        EXPECT_EQ(dib.ColorTable[i], want) << "entry " << i;
      }
    }

    TBmpForm oracleForm = c.Form;
    if (c.OracleHeader != 0) oracleForm.HeaderSize = c.OracleHeader;
    const std::string name = dir.File(std::string(c.Name) + ".bmp");
    orvi::test::WriteFileBytes(name, orvi::test::EncodeBmp(picture, oracleForm));
    const auto oracle = orvi::test::Bmptopnm(name);
    ASSERT_TRUE(oracle.has_value());
    EXPECT_EQ(CompareWithOracle(dib, *oracle, c.ChannelBits), "");
  }
}

TEST(BmpReader, DebianSampleFilesAgainstBmptopnm) {
  if (!orvi::test::HaveBmptopnm()) GTEST_SKIP() << "netpbm's bmptopnm is not installed";
  const std::filesystem::path root = "/usr/share/doc/wx3.2-examples/examples/samples";
  if (!std::filesystem::is_directory(root)) GTEST_SKIP() << "wx3.2-examples is not installed";
  std::set<std::string> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    if (entry.is_regular_file() && entry.path().extension() == ".bmp") {
      files.insert(entry.path().string());
    }
  }
  // The package holds 1-, 4-, 8- and 24-bit files, one of them run-length encoded (8 bits).
  std::set<int> depths;
  for (const std::string& name : files) {
    SCOPED_TRACE(name);
    TDIB dib;
    ASSERT_EQ(orvi::test::ErrorOf([&] { dib.LoadFromFile(name); }), "");
    depths.insert(dib.GetBitCount());
    const auto oracle = orvi::test::Bmptopnm(name);
    ASSERT_TRUE(oracle.has_value());
    EXPECT_EQ(CompareWithOracle(dib, *oracle, {8, 8, 8}), "");
  }
  EXPECT_GE(files.size(), 10u);
  EXPECT_EQ(depths, (std::set<int>{1, 4, 8, 24}));
}

// Our writer's files, read by bmptopnm and by our reader.
TEST(BmpWriter, EveryDepthReadBackByBmptopnmAndByUs) {
  if (!orvi::test::HaveBmptopnm()) GTEST_SKIP() << "netpbm's bmptopnm is not installed";
  orvi::test::TTempDir dir;
  struct TCase {
    int BitCount;
    int ChannelBits[3];
  };
  const TCase cases[] = {{1, {8, 8, 8}},  {4, {8, 8, 8}},  {8, {8, 8, 8}}, {15, {5, 5, 5}},
                         {16, {5, 6, 5}}, {24, {8, 8, 8}}, {32, {8, 8, 8}}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.BitCount);
    TDIB dib;
    dib.SetSize(19, 7, c.BitCount);
    if (c.BitCount <= 8) {
      const auto palette = TestPalette(1 << c.BitCount, c.BitCount);
      std::copy(palette.begin(), palette.end(), dib.ColorTable.begin());
    }
    const int bits = dib.GetStorageBitCount();
    const auto values =
        orvi::test::TestPixels(19 * 7, bits == 32 ? 1ull << 32 : 1ull << bits, 99, false);
    for (int y = 0; y < 7; ++y) {
      for (int x = 0; x < 19; ++x) dib.SetPixel(x, y, values[y * 19 + x]);
    }
    const std::string name = dir.File("w" + std::to_string(c.BitCount) + ".bmp");
    dib.SaveToFile(name);
    const std::vector<std::uint8_t> file = orvi::test::ReadFileBytes(name);
    EXPECT_EQ(Get32(file, 14), 40u);
    EXPECT_EQ(Get32(file, 30), c.BitCount == 16 ? 3u : 0u);
    std::string oracleName = name;
    if (c.BitCount == 16) {
      // 5-6-5 pixels are written as bit fields with the masks after the 40-byte header, which
      // bmptopnm reads as 5-5-5; it decodes the same data under a 108-byte header.
      EXPECT_EQ(Get32(file, 54), 0xF800u);
      EXPECT_EQ(Get32(file, 58), 0x07E0u);
      EXPECT_EQ(Get32(file, 62), 0x001Fu);
      oracleName = dir.File("w16-v4.bmp");
      orvi::test::WriteFileBytes(oracleName, MasksIntoV4Header(file));
    }

    const auto oracle = orvi::test::Bmptopnm(oracleName);
    ASSERT_TRUE(oracle.has_value());
    EXPECT_EQ(CompareWithOracle(dib, *oracle, c.ChannelBits), "");

    TDIB back;
    back.LoadFromFile(name);
    EXPECT_EQ(back.GetBitCount(), c.BitCount);
    ASSERT_EQ(back.GetImageSize(), dib.GetImageSize());
    EXPECT_EQ(0, std::memcmp(back.GetBits(), dib.GetBits(), dib.GetImageSize()));
    if (c.BitCount <= 8) {
      EXPECT_TRUE(std::equal(dib.ColorTable.begin(), dib.ColorTable.begin() + (1 << c.BitCount),
                             back.ColorTable.begin()));
    }
  }
}

TEST(BmpWriter, EmptyPictureWritesNothing) {
  TDIB dib;
  orvi::TMemoryStream s;
  EXPECT_EQ(orvi::test::ErrorOf([&] { dib.SaveToStream(s); }), orvi::kBmpEmpty);
  EXPECT_EQ(s.GetSize(), 0);
}

// Forms that bmptopnm refuses (deltas, early ends of line and of the picture) or decodes
// without their masks (32-bit bit fields): expected pixels by hand.
TEST(BmpReader, HandDecodedForms) {
  struct TCase {
    const char* Name;
    TBmpForm Form;
    int Width, Height;
    std::vector<std::uint8_t> Pixels;  // the file's pixel data
    int BitCount;
    std::vector<std::uint32_t> Want;  // raw values, top row first
  };
  const std::vector<TCase> cases = {
      {"rle8 early end of line, delta, early end of picture",
       {40, 8, 1},
       4,
       3,
       {2, 5, 0, 0, 0, 2, 2, 1, 1, 7, 0, 1},
       8,
       {0, 0, 7, 0, 0, 0, 0, 0, 5, 5, 0, 0}},
      {"rle8 without end of picture", {40, 8, 1}, 3, 2, {3, 1}, 8, {0, 0, 0, 1, 1, 1}},
      {"rle8 delta to the right edge", {40, 8, 1}, 2, 1, {0, 2, 2, 0, 0, 1}, 8, {0, 0}},
      {"rle4 alternating run and odd literal",
       {40, 4, 2},
       8,
       1,
       {3, 0x12, 0, 3, 0x34, 0x50, 2, 0x66, 0, 0, 0, 1},
       4,
       {1, 2, 1, 3, 4, 5, 6, 6}},
      {"32 bits red, green, blue, alpha from the top byte",
       {108, 32, 3, false, {0xFF000000, 0x00FF0000, 0x0000FF00, 0x000000FF}},
       2,
       1,
       {0x44, 0x33, 0x22, 0x11, 0x80, 0, 0, 0xFF},
       32,
       {0x44112233, 0x80FF0000}},
      {"32 bits of 10-bit channels, no alpha mask",
       {40, 32, 3, false, {0x3FF00000, 0x000FFC00, 0x000003FF, 0}},
       2,
       1,
       {0x00, 0x00, 0xF0, 0x3F, 0xFF, 0x03, 0x08, 0xC0},
       32,
       {0x00FF0000, 0x000080FF}},
      {"16 bits of 6-5-5 channels, red low",
       {108, 16, 3, false, {0x003F, 0x07C0, 0xF800, 0}},
       2,
       1,
       {0x20, 0x00, 0x40, 0xF8},
       24,
       {0x820000, 0x0008FF}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TBmpPicture header;
    header.Width = c.Width;
    header.Height = c.Height;
    header.Pixels.assign(static_cast<std::size_t>(c.Width) * c.Height, 0);
    if (c.Form.Bits <= 8) header.Palette = TestPalette(1 << c.Form.Bits, 5);
    // The test writer's file with the pixel data replaced by the case's.
    std::vector<std::uint8_t> file = orvi::test::EncodeBmp(header, c.Form);
    const std::uint32_t offset = file[10] | (file[11] << 8);
    file.resize(offset);
    file.insert(file.end(), c.Pixels.begin(), c.Pixels.end());
    file[34] = file[35] = file[36] = file[37] = 0;  // image size: to the end of the file
    TDIB dib;
    ASSERT_EQ(orvi::test::ErrorOf([&] { LoadBytes(dib, file); }), "");
    EXPECT_EQ(dib.GetBitCount(), c.BitCount);
    std::vector<std::uint32_t> got;
    for (int y = 0; y < c.Height; ++y) {
      for (int x = 0; x < c.Width; ++x) got.push_back(dib.GetPixel(x, y));
    }
    EXPECT_EQ(got, c.Want);
  }
}

// A valid 8-bit file: 4 x 2 pixels, 4 colours, 40-byte header; offsets: width 18, height 22,
// bits 28, compression 30, colours used 46, palette 54, pixels 70.
std::vector<std::uint8_t> SmallFile(int compression = 0) {
  TBmpPicture p;
  p.Width = 4;
  p.Height = 2;
  p.Pixels = {0, 1, 2, 3, 3, 2, 1, 0};
  p.Palette = TestPalette(4, 3);
  TBmpForm form;
  form.Bits = 8;
  form.Compression = compression;
  return orvi::test::EncodeBmp(p, form);
}

TEST(BmpReader, DamagedFilesRaise) {
  using TEdit = std::function<void(std::vector<std::uint8_t>&)>;
  struct TCase {
    const char* Name;
    int Compression;
    TEdit Edit;
    const char* Error;
  };
  const char* damaged = orvi::kDamagedData;
  const char* unsupported = orvi::kBmpUnsupported;
  const char* notBitmap = orvi::kBmpNotBitmap;
  // The run-length form of SmallFile: rows "3 2 1 0" (bottom) and "0 1 2 3", coded from offset
  // 70 as 0 4 3 2 1 0 0 0 | 0 4 0 1 2 3 0 0 | 0 1.
  const TCase cases[] = {
      {"empty stream", 0, [](auto& f) { f.clear(); }, notBitmap},
      {"no signature", 0, [](auto& f) { f[1] = 'A'; }, notBitmap},
      {"file header only", 0, [](auto& f) { f.resize(14); }, damaged},
      {"header cut short", 0, [](auto& f) { f.resize(30); }, damaged},
      {"64-byte header", 0, [](auto& f) { Put32(f, 14, 64); }, unsupported},
      {"header size 0", 0, [](auto& f) { Put32(f, 14, 0); }, unsupported},
      {"width 0", 0, [](auto& f) { Put32(f, 18, 0); }, damaged},
      {"negative width", 0, [](auto& f) { Put32(f, 18, static_cast<std::uint32_t>(-4)); }, damaged},
      {"width 16385", 0, [](auto& f) { Put32(f, 18, 16385); }, damaged},
      {"height 0", 0, [](auto& f) { Put32(f, 22, 0); }, damaged},
      {"height -16385", 0, [](auto& f) { Put32(f, 22, static_cast<std::uint32_t>(-16385)); },
       damaged},
      {"height INT_MIN", 0, [](auto& f) { Put32(f, 22, 0x80000000u); }, damaged},
      {"2-bit pixels", 0, [](auto& f) { f[28] = 2; }, unsupported},
      {"7-bit pixels", 0, [](auto& f) { f[28] = 7; }, damaged},
      {"JPEG compression", 0, [](auto& f) { f[30] = 4; }, unsupported},
      {"RLE4 at 8 bits", 0, [](auto& f) { f[30] = 2; }, damaged},
      {"bit fields at 8 bits", 0, [](auto& f) { f[30] = 3; }, damaged},
      {"257 colours at 8 bits", 0, [](auto& f) { Put32(f, 46, 257); }, damaged},
      {"pixel offset at the end", 0, [](auto& f) { Put32(f, 10, f.size()); }, damaged},
      {"pixel offset far away", 0, [](auto& f) { Put32(f, 10, 0xFFFFFFF0u); }, damaged},
      {"pixel offset inside the header", 0, [](auto& f) { Put32(f, 10, 20); }, damaged},
      {"rows cut short", 0, [](auto& f) { f.resize(f.size() - 5); }, damaged},
      {"16384 rows", 0, [](auto& f) { Put32(f, 22, 16384); }, damaged},
      {"run past the row", 1, [](auto& f) { f[70] = 5; }, damaged},
      {"literal past the row", 1, [](auto& f) { f[79] = 5; }, damaged},
      {"literal past the data", 1,
       [](auto& f) {
         f.resize(78);
         for (std::uint8_t b : {0, 200, 1, 2}) f.push_back(b);
       },
       damaged},
      {"delta past the right edge", 1,
       [](auto& f) {
         f.resize(70);
         for (std::uint8_t b : {0, 2, 5, 0}) f.push_back(b);
       },
       damaged},
      {"delta past the top", 1,
       [](auto& f) {
         f.resize(70);
         for (std::uint8_t b : {0, 2, 0, 3}) f.push_back(b);
       },
       damaged},
      {"pixels above the last row", 1,
       [](auto& f) {
         f.resize(86);
         for (std::uint8_t b : {0, 0, 1, 1}) f.push_back(b);
         Put32(f, 34, 0);  // the image size would end the data before them
       },
       damaged},
      {"top-down run-length data", 1, [](auto& f) { Put32(f, 22, static_cast<std::uint32_t>(-2)); },
       damaged},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    std::vector<std::uint8_t> file = SmallFile(c.Compression);
    ASSERT_EQ(LoadError(file), "");
    c.Edit(file);
    EXPECT_EQ(LoadError(file), c.Error);
  }
}

TEST(BmpReader, DamagedMasksRaise) {
  struct TCase {
    const char* Name;
    int HeaderSize;
    int Bits;
    std::uint32_t Masks[4];
    const char* Error;
  };
  const TCase cases[] = {
      {"split red mask", 108, 16, {0xF0F0, 0x0F00, 0x000F, 0}, orvi::kDamagedData},
      {"overlapping masks", 108, 16, {0xF800, 0x0FE0, 0x001F, 0}, orvi::kDamagedData},
      {"mask beyond 16 bits", 108, 16, {0x1F0000, 0x07E0, 0x001F, 0}, orvi::kDamagedData},
      {"alpha over red", 108, 32, {0xFF0000, 0xFF00, 0xFF, 0xFFFF0000}, orvi::kDamagedData},
      {"no channels at all", 108, 16, {0, 0, 0, 0}, ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TBmpPicture p;
    p.Width = 2;
    p.Height = 1;
    p.Pixels = {0x1234, 0xFFFF};
    TBmpForm form{c.HeaderSize, c.Bits, 3, false, {c.Masks[0], c.Masks[1], c.Masks[2], c.Masks[3]}};
    EXPECT_EQ(LoadError(orvi::test::EncodeBmp(p, form)), c.Error);
  }
  // Masks after a 40-byte header that the file does not hold.
  TBmpPicture p;
  p.Width = 1;
  p.Height = 1;
  p.Pixels = {0};
  std::vector<std::uint8_t> file =
      orvi::test::EncodeBmp(p, TBmpForm{40, 16, 3, false, {0xF800, 0x07E0, 0x001F, 0}});
  file.resize(60);
  EXPECT_EQ(LoadError(file), orvi::kDamagedData);
}

// Cut anywhere, a file either reads or raises the system's error; under the sanitizers this also
// shows that nothing is read outside the data.
TEST(BmpReader, EveryTruncationReadsOrRaises) {
  TBmpPicture rle;
  rle.Width = 33;
  rle.Height = 4;
  rle.Pixels = orvi::test::TestPixels(33 * 4, 16, 8, true);
  rle.Palette = TestPalette(16, 8);
  TBmpPicture fields;
  fields.Width = 5;
  fields.Height = 3;
  fields.Pixels = orvi::test::TestPixels(15, 1ull << 32, 9, false);
  const std::vector<std::vector<std::uint8_t>> files = {
      SmallFile(0),
      SmallFile(1),
      orvi::test::EncodeBmp(rle, TBmpForm{40, 4, 2}),
      orvi::test::EncodeBmp(fields, TBmpForm{124, 32, 3, true, {0xFF, 0xFF00, 0xFF0000, 0}}),
  };
  for (const auto& file : files) {
    for (std::size_t n = 0; n <= file.size(); ++n) {
      SCOPED_TRACE(n);
      const std::vector<std::uint8_t> part(file.begin(), file.begin() + n);
      TDIB dib;
      try {
        LoadBytes(dib, part);
      } catch (const orvi::EOrviError&) {
      }
    }
  }
}

TEST(BmpReader, LastRowWithoutPaddingReads) {
  TBmpPicture p;
  p.Width = 3;
  p.Height = 2;
  p.Pixels = {1, 2, 3, 4, 5, 6};
  p.Palette = TestPalette(8, 1);
  std::vector<std::uint8_t> file = orvi::test::EncodeBmp(p, TBmpForm{40, 8, 0});
  file.pop_back();  // the top row's padding byte
  TDIB dib;
  ASSERT_EQ(orvi::test::ErrorOf([&] { LoadBytes(dib, file); }), "");
  EXPECT_EQ(dib.GetPixel(2, 0), 3u);
  file.pop_back();  // now a pixel is missing
  EXPECT_EQ(LoadError(file), orvi::kDamagedData);
}

TEST(BmpReader, FailedLoadLeavesThePicture) {
  TDIB dib;
  dib.SetSize(3, 3, 24);
  dib.SetPixel(1, 1, 0x123456);
  std::vector<std::uint8_t> file = SmallFile(1);
  file[70] = 9;  // a run past the row, after the header has been read
  EXPECT_EQ(orvi::test::ErrorOf([&] { LoadBytes(dib, file); }), orvi::kDamagedData);
  EXPECT_EQ(dib.GetWidth(), 3);
  EXPECT_EQ(dib.GetBitCount(), 24);
  EXPECT_EQ(dib.GetPixel(1, 1), 0x123456u);
}

// A bitmap inside a larger stream is read from the stream's position, its offsets counted from
// there.
TEST(BmpReader, ReadsFromTheStreamPosition) {
  const std::vector<std::uint8_t> file = SmallFile(0);
  orvi::TMemoryStream s;
  s.WriteBuffer("prefix", 6);
  s.WriteBuffer(file.data(), static_cast<std::int64_t>(file.size()));
  s.SetPosition(6);
  TDIB dib;
  dib.LoadFromStream(s);
  EXPECT_EQ(dib.GetPixel(3, 0), 3u);
  EXPECT_EQ(dib.GetPixel(0, 1), 3u);
}

// The pixel offset is authoritative: a colour table that would run into the pixels is cut there.
TEST(BmpReader, ColourTableCutAtThePixels) {
  TBmpPicture p;
  p.Width = 2;
  p.Height = 1;
  p.Pixels = {1, 0};
  p.Palette = {TColorEntry{10, 20, 30}, TColorEntry{40, 50, 60}};
  TBmpForm form{40, 8, 0};
  form.DeclareColors = false;  // 256 entries declared, 2 written
  TDIB dib;
  LoadBytes(dib, orvi::test::EncodeBmp(p, form));
  EXPECT_EQ(dib.ColorTable[1], (TColorEntry{40, 50, 60}));
  EXPECT_EQ(dib.ColorTable[2], (TColorEntry{2, 2, 2}));
  EXPECT_EQ(dib.GetPixel(0, 0), 1u);
}

}  // namespace
