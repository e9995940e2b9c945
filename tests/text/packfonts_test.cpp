// The pixel-font files: the layout pinned by a file laid out byte by byte here, a generated face
// written by the test-side writer and read back, the registration rules, and damaged files.

#include "text/packfonts.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/streams.h"
#include "core/zlibstreams.h"
#include "graphics/dibx_memory.h"
#include "platform/files.h"
#include "support/error_of.h"
#include "support/qft_writer.h"
#include "support/temp_dir.h"

namespace {

using orvi::TDIBX;
using orvi::TPixelFontManager;
using orvi::TPixelFontMetrics;
using orvi::TPixelFontSection;
using orvi::platform::TGlyphMetrics;
using orvi::test::TQftDamage;
using orvi::test::TQftFace;
using orvi::test::TQftGlyph;
using Bytes = std::vector<std::uint8_t>;

void Put16(Bytes& b, std::size_t at, std::uint16_t v) {
  b.at(at) = static_cast<std::uint8_t>(v);
  b.at(at + 1) = static_cast<std::uint8_t>(v >> 8);
}
void Put32(Bytes& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b.at(at + i) = static_cast<std::uint8_t>(v >> (8 * i));
}

// zlib's own compress2, as a file's writer uses it.
Bytes Compressed(const Bytes& plain) {
  uLongf size = compressBound(static_cast<uLong>(plain.size()));
  Bytes out(size);
  EXPECT_EQ(compress2(out.data(), &size, plain.data(), static_cast<uLong>(plain.size()), 9), Z_OK);
  out.resize(size);
  return out;
}

// The message AddFile raises for a damaged file.
std::string DamagedText(const std::string& path) {
  return orvi::platform::HostPathText(path) + "\r\n" + orvi::kPixelFontDamaged;
}

// The process's open descriptors.
int OpenDescriptors() {
  int n = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    ++n;
  }
  return n;
}

// The glyph's pixels, top row first, as the surface answers them.
Bytes PixelsOf(const TDIBX& glyph) {
  Bytes out;
  for (int y = 0; y < glyph.GetHeight(); ++y) {
    for (int x = 0; x < glyph.GetWidth(); ++x) {
      out.push_back(static_cast<std::uint8_t>(glyph.GetPixel(x, y)));
    }
  }
  return out;
}

TQftGlyph OneGlyph(std::uint16_t code, std::uint16_t width, std::uint16_t height,
                   std::uint8_t fill) {
  TQftGlyph g;
  g.Code = code;
  g.Width = width;
  g.Height = height;
  g.CellIncX = static_cast<std::int16_t>(width + 1);
  g.Pixels.assign(std::size_t{width} * height, fill);
  return g;
}

class PixelFontTest : public ::testing::Test {
 public:
  // Writes the bytes to a file of the scratch folder and returns its path.
  std::string Write(const std::string& name, const Bytes& bytes) {
    const std::string path = m_dir.File(name);
    orvi::test::WriteFileBytes(path, bytes);
    return path;
  }

 protected:
  orvi::test::TTempDir m_dir;
};

// A file laid out here field by field, with every field the reader skips holding 0xA5: pins the
// offsets of the header, the four metric fields, the key, the index record and the bitmap rows.
TEST_F(PixelFontTest, HandLaidFilePinsTheLayout) {
  const std::string face = "ＭＳ ゴシック";  // system text: 12 bytes of CP932
  Bytes file(322, 0xA5);
  std::memcpy(file.data(), "OrviPixelFont", 14);  // with its zero byte
  std::fill(file.begin() + 26, file.begin() + 90, 0);
  std::memcpy(file.data() + 26, face.data(), face.size());
  Put32(file, 90, 24);
  file[94] = 0xF0;  // no style bit: bits above 1 choose nothing
  std::fill(file.begin() + 106, file.begin() + 318, 0);
  for (int i = 0; i < 212; ++i) file[106 + i] = static_cast<std::uint8_t>(i * 7 + 1);
  Put32(file, 114, 21);          // ascent
  Put32(file, 286, 0xFFFFFFFE);  // strike-out size -2
  Put32(file, 290, 9);           // strike-out position
  Put32(file, 294, 0x01020304);  // underscore size
  file[318] = 1;                 // listed

  // Two records: "ア" (0x8341) with a 5 x 3 box at origin (-2, -3), and "A" 1 x 1 after it.
  Bytes index(36, 0);
  Put16(index, 0, 0x8341);
  Put16(index, 2, 5);
  Put16(index, 4, 3);
  Put16(index, 6, 0xFFFE);  // -2
  Put16(index, 8, 0xFFFD);  // -3
  Put16(index, 10, 7);
  Put16(index, 12, 0xFFFF);  // -1
  Put32(index, 14, 0);
  Put16(index, 18, 0x41);
  Put16(index, 20, 1);
  Put16(index, 22, 1);
  Put32(index, 32, 24);  // 3 rows of 8 bytes before it
  const Bytes packed = Compressed(index);
  Put32(file, 18, static_cast<std::uint32_t>(packed.size()));
  Put32(file, 102, 2);
  file.insert(file.end(), packed.begin(), packed.end());
  // The bottom row first: file row k is picture row 2 - k; pixel (x, y) holds 16 y + x + 1, and
  // the pad bytes hold 0xEE.
  for (int k = 0; k < 3; ++k) {
    const int y = 2 - k;
    for (int x = 0; x < 5; ++x) file.push_back(static_cast<std::uint8_t>(16 * y + x + 1));
    file.insert(file.end(), {0xEE, 0xEE, 0xEE});
  }
  file.insert(file.end(), {0x80, 0, 0, 0});

  TPixelFontManager fonts;
  TPixelFontSection* section = fonts.AddFile(Write("hand.qft", file));
  ASSERT_NE(section, nullptr);
  EXPECT_EQ(section->Name(), "ＭＳ ゴシック_24_0_0");
  EXPECT_EQ(section->FaceName(), face);
  EXPECT_EQ(section->CellHeight(), 24);
  EXPECT_EQ(section->Listed(), 1);
  EXPECT_EQ(section->DataStart, 322 + static_cast<std::int64_t>(packed.size()));
  EXPECT_EQ(fonts.SectionCount(), 1);
  EXPECT_EQ(fonts.GetSection(0), section);
  EXPECT_EQ(fonts.GetSection(1), nullptr);
  EXPECT_EQ(fonts.GetSection(-1), nullptr);

  TDIBX glyph;
  TGlyphMetrics m;
  TPixelFontMetrics faceMetrics;
  ASSERT_TRUE(fonts.GetGlyph(face, 24, 0, 0x8341, glyph, m, &faceMetrics));
  EXPECT_EQ(m, (TGlyphMetrics{5, 3, -2, -3, 7, -1}));
  EXPECT_EQ(faceMetrics.Ascent, 21);
  EXPECT_EQ(faceMetrics.StrikeoutSize, -2);
  EXPECT_EQ(faceMetrics.StrikeoutPosition, 9);
  EXPECT_EQ(faceMetrics.UnderscoreSize, 0x01020304);
  EXPECT_EQ(Bytes(faceMetrics.Stored.begin(), faceMetrics.Stored.end()),
            Bytes(file.begin() + 106, file.begin() + 318));
  EXPECT_EQ(glyph.GetWidth(), 5);
  EXPECT_EQ(glyph.GetHeight(), 3);
  EXPECT_EQ(glyph.GetBitCount(), 8);
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 5; ++x) EXPECT_EQ(glyph.GetPixel(x, y), 16u * y + x + 1) << x << "," << y;
  }

  ASSERT_TRUE(fonts.GetGlyph(face, 24, 0, 0x41, glyph, m));
  EXPECT_EQ(m, (TGlyphMetrics{1, 1, 0, 0, 0, 0}));
  EXPECT_EQ(glyph.GetPixel(0, 0), 0x80u);

  // The metrics alone, and a key compared as the collection's names are (ASCII case aside).
  TGlyphMetrics alone;
  ASSERT_TRUE(fonts.GetGlyphMetrics(face, 24, 0, 0x8341, alone));
  EXPECT_EQ(alone, (TGlyphMetrics{5, 3, -2, -3, 7, -1}));
  EXPECT_FALSE(fonts.GetGlyphMetrics(face, 23, 0, 0x8341, alone));
  EXPECT_FALSE(fonts.GetGlyphMetrics(face, 24, 0, 0x8342, alone));
  EXPECT_FALSE(fonts.GetGlyphMetrics("MS Gothic", 24, 0, 0x8341, alone));
}

// A generated face of 300 glyphs through the writer and back: every code's metrics and bitmap,
// and every other code answers false.
TEST_F(PixelFontTest, GeneratedFaceReadsBack) {
  const TQftFace face = orvi::test::GeneratedQftFace("Pixel Mincho", 20, 300, 0x889F, 73);
  TPixelFontManager fonts;
  ASSERT_NE(fonts.AddFile(Write("gen.qft", orvi::test::BuildQft(face))), nullptr);
  std::map<std::uint16_t, const TQftGlyph*> byCode;
  for (const TQftGlyph& g : face.Glyphs) byCode[g.Code] = &g;
  ASSERT_EQ(byCode.size(), 300u);

  TDIBX glyph;
  for (int code = 0; code < 65536; ++code) {
    TGlyphMetrics m;
    const bool found =
        fonts.GetGlyph("pixel mincho", 20, 0, static_cast<std::uint16_t>(code), glyph, m);
    const auto it = byCode.find(static_cast<std::uint16_t>(code));
    if (it == byCode.end()) {
      ASSERT_FALSE(found) << code;
      continue;
    }
    SCOPED_TRACE(code);
    const TQftGlyph& g = *it->second;
    ASSERT_TRUE(found);
    EXPECT_EQ(m, (TGlyphMetrics{g.Width, g.Height, g.OriginX, g.OriginY, g.CellIncX, g.CellIncY}));
    EXPECT_EQ(PixelsOf(glyph), g.Pixels);
  }
  TPixelFontMetrics metrics;
  TGlyphMetrics m;
  ASSERT_TRUE(fonts.GetGlyphMetrics("Pixel Mincho", 20, 0, 0x889F, m, &metrics));
  EXPECT_EQ(metrics.Ascent, face.Ascent);
  EXPECT_EQ(metrics.StrikeoutSize, face.StrikeoutSize);
  EXPECT_EQ(metrics.StrikeoutPosition, face.StrikeoutPosition);
  EXPECT_EQ(metrics.UnderscoreSize, face.UnderscoreSize);
}

// The registration rules and the bitmap forms, one row each.
TEST_F(PixelFontTest, RegistrationAndBitmapCases) {
  struct TCase {
    const char* Name;
    std::function<void(PixelFontTest&)> Run;
  };
  const TCase cases[] = {
      {"a second file with the key of an earlier one is refused; the earlier stays",
       [](PixelFontTest& t) {
         TQftFace a;
         a.Face = "Pix";
         a.Size = 12;
         a.Glyphs = {OneGlyph(0x41, 3, 2, 1)};
         TQftFace b = a;
         b.Face = "PIX";  // the same key, letter case aside
         b.Glyphs = {OneGlyph(0x41, 4, 4, 2)};
         TPixelFontManager fonts;
         TPixelFontSection* first = fonts.AddFile(t.Write("a.qft", orvi::test::BuildQft(a)));
         ASSERT_NE(first, nullptr);
         const int before = OpenDescriptors();
         EXPECT_EQ(fonts.AddFile(t.Write("b.qft", orvi::test::BuildQft(b))), nullptr);
         EXPECT_EQ(OpenDescriptors(), before);  // the refused file is closed again
         EXPECT_EQ(fonts.SectionCount(), 1);
         TDIBX glyph;
         TGlyphMetrics m;
         ASSERT_TRUE(fonts.GetGlyph("Pix", 12, 0, 0x41, glyph, m));
         EXPECT_EQ(m.BlackBoxX, 3u);
         EXPECT_EQ(glyph.GetPixel(0, 0), 1u);
       }},
      {"the same path twice is refused without opening it again",
       [](PixelFontTest& t) {
         TQftFace a;
         a.Face = "Pix";
         const std::string path = t.Write("same.qft", orvi::test::BuildQft(a));
         TPixelFontManager fonts;
         ASSERT_NE(fonts.AddFile(path), nullptr);
         std::filesystem::remove(path);  // opening it again would raise
         EXPECT_EQ(fonts.AddFile(path), nullptr);
         std::string upper = path;
         for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
         EXPECT_EQ(fonts.AddFile(upper), nullptr);  // file names compare letter case aside
         EXPECT_EQ(fonts.SectionCount(), 1);
       }},
      {"C = 0 and N = 0 give a section that answers no code",
       [](PixelFontTest& t) {
         TQftFace empty;
         empty.Face = "Empty";
         const Bytes file = orvi::test::BuildQft(empty);
         ASSERT_EQ(file.size(), 322u);
         TPixelFontManager fonts;
         ASSERT_NE(fonts.AddFile(t.Write("empty.qft", file)), nullptr);
         TDIBX glyph;
         TGlyphMetrics m;
         for (int code = 0; code < 65536; ++code) {
           ASSERT_FALSE(fonts.GetGlyph("Empty", 16, 0, static_cast<std::uint16_t>(code), glyph, m));
         }
       }},
      {"regular, bold, italic and bold italic are four sections; bits 2 and 3 choose nothing",
       [](PixelFontTest& t) {
         TPixelFontManager fonts;
         for (std::uint8_t style = 0; style < 4; ++style) {
           TQftFace f;
           f.Face = "Pix";
           f.Size = 16;
           f.Flags = style;
           // Bits above 1 in the header choose nothing either.
           if (style == 3) f.Flags |= 0x0C;
           f.Glyphs = {OneGlyph(0x41, static_cast<std::uint16_t>(style + 1), 1, 9)};
           ASSERT_NE(fonts.AddFile(t.Write("style" + std::to_string(style) + ".qft",
                                           orvi::test::BuildQft(f))),
                     nullptr);
         }
         EXPECT_EQ(fonts.SectionCount(), 4);
         EXPECT_EQ(fonts.GetSection(0)->Name(), "Pix_16_0_0");
         EXPECT_EQ(fonts.GetSection(1)->Name(), "Pix_16_1_0");  // bold
         EXPECT_EQ(fonts.GetSection(2)->Name(), "Pix_16_0_1");  // italic
         EXPECT_EQ(fonts.GetSection(3)->Name(), "Pix_16_1_1");
         for (std::uint32_t flags = 0; flags < 16; ++flags) {
           SCOPED_TRACE(flags);
           TDIBX glyph;
           TGlyphMetrics m;
           ASSERT_TRUE(fonts.GetGlyph("Pix", 16, flags, 0x41, glyph, m));
           EXPECT_EQ(m.BlackBoxX, (flags & 3) + 1);
         }
       }},
      {"a box 5 wide occupies 8 bytes a row",
       [](PixelFontTest& t) {
         TQftFace f;
         f.Face = "Pix";
         TQftGlyph wide = OneGlyph(0x41, 5, 3, 0);
         for (std::size_t i = 0; i < wide.Pixels.size(); ++i) wide.Pixels[i] = std::uint8_t(i + 1);
         f.Glyphs = {wide, OneGlyph(0x42, 2, 2, 0x77)};
         const Bytes file = orvi::test::BuildQft(f);
         TPixelFontManager fonts;
         TPixelFontSection* section = fonts.AddFile(t.Write("w5.qft", file));
         ASSERT_NE(section, nullptr);
         ASSERT_EQ(section->Glyphs.size(), 2u);
         EXPECT_EQ(section->Glyphs[1].Offset, 24);
         EXPECT_EQ(static_cast<std::int64_t>(file.size()), section->DataStart + 24 + 2 * 4);
         TDIBX glyph;
         TGlyphMetrics m;
         ASSERT_TRUE(fonts.GetGlyph("Pix", 16, 0, 0x41, glyph, m));
         EXPECT_EQ(PixelsOf(glyph), wide.Pixels);
         ASSERT_TRUE(fonts.GetGlyph("Pix", 16, 0, 0x42, glyph, m));
         EXPECT_EQ(PixelsOf(glyph), Bytes(4, 0x77));
       }},
      {"the top row is the last row of the file",
       [](PixelFontTest& t) {
         TQftFace f;
         f.Face = "Pix";
         TQftGlyph g = OneGlyph(0x41, 6, 4, 0);
         std::fill_n(g.Pixels.begin(), 6, 255);
         f.Glyphs = {g};
         const Bytes file = orvi::test::BuildQft(f);
         // The writer put the top row last: the file's own last 8 bytes.
         EXPECT_EQ(Bytes(file.end() - 8, file.end()), (Bytes{255, 255, 255, 255, 255, 255, 0, 0}));
         TPixelFontManager fonts;
         ASSERT_NE(fonts.AddFile(t.Write("top.qft", file)), nullptr);
         TDIBX glyph;
         TGlyphMetrics m;
         ASSERT_TRUE(fonts.GetGlyph("Pix", 16, 0, 0x41, glyph, m));
         for (int x = 0; x < 6; ++x) {
           EXPECT_EQ(glyph.GetPixel(x, 0), 255u);
           for (int y = 1; y < 4; ++y) EXPECT_EQ(glyph.GetPixel(x, y), 0u);
         }
       }},
      {"a code listed twice answers its last record",
       [](PixelFontTest& t) {
         TQftFace f;
         f.Face = "Pix";
         f.Glyphs = {OneGlyph(0x41, 1, 1, 10), OneGlyph(0x42, 2, 1, 20), OneGlyph(0x41, 3, 1, 30)};
         TPixelFontManager fonts;
         ASSERT_NE(fonts.AddFile(t.Write("twice.qft", orvi::test::BuildQft(f))), nullptr);
         TDIBX glyph;
         TGlyphMetrics m;
         ASSERT_TRUE(fonts.GetGlyph("Pix", 16, 0, 0x41, glyph, m));
         EXPECT_EQ(m.BlackBoxX, 3u);
         EXPECT_EQ(PixelsOf(glyph), Bytes(3, 30));
       }},
      {"a face name of 64 bytes without a zero ends at 64 bytes",
       [](PixelFontTest& t) {
         TQftFace f;
         f.Face = std::string(64, 'F');
         Bytes file = orvi::test::BuildQft(f);
         file[90] = 3;  // the size follows the name directly: 3 (then 0, 0, 0)
         TPixelFontManager fonts;
         TPixelFontSection* section = fonts.AddFile(t.Write("long.qft", file));
         ASSERT_NE(section, nullptr);
         EXPECT_EQ(section->FaceName(), f.Face);
         EXPECT_EQ(section->Name(), f.Face + "_3_0_0");
       }},
      {"an index of fewer records than N holds the records there",
       [](PixelFontTest& t) {
         TQftFace f;
         f.Face = "Pix";
         f.Glyphs = {OneGlyph(0x41, 1, 1, 10), OneGlyph(0x42, 2, 1, 20)};
         Bytes file = orvi::test::BuildQft(f);
         Put32(file, 102, 5);
         TPixelFontManager fonts;
         TPixelFontSection* section = fonts.AddFile(t.Write("fewer.qft", file));
         ASSERT_NE(section, nullptr);
         EXPECT_EQ(section->Glyphs.size(), 2u);
         TDIBX glyph;
         TGlyphMetrics m;
         ASSERT_TRUE(fonts.GetGlyph("Pix", 16, 0, 0x42, glyph, m));
         EXPECT_EQ(PixelsOf(glyph), Bytes(2, 20));
       }},
      {"a glyph of an empty box is a glyph with an empty surface",
       [](PixelFontTest& t) {
         TQftFace f;
         f.Face = "Pix";
         TQftGlyph space = OneGlyph(0x20, 0, 0, 0);
         space.CellIncX = 8;
         f.Glyphs = {space, OneGlyph(0x41, 2, 2, 5)};
         TPixelFontManager fonts;
         ASSERT_NE(fonts.AddFile(t.Write("space.qft", orvi::test::BuildQft(f))), nullptr);
         TDIBX glyph;
         TGlyphMetrics m;
         ASSERT_TRUE(fonts.GetGlyph("Pix", 16, 0, 0x41, glyph, m));
         ASSERT_TRUE(fonts.GetGlyph("Pix", 16, 0, 0x20, glyph, m));
         EXPECT_EQ(m, (TGlyphMetrics{0, 0, 0, 0, 8, 0}));
         EXPECT_EQ(glyph.GetWidth(), 0);
       }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    c.Run(*this);
  }
}

// Damaged files: each raises the damage text when it is registered, or has glyphs that answer
// false or read as blank; nothing crashes, and a refused file leaves no section and no open
// descriptor behind.
TEST_F(PixelFontTest, DamagedFiles) {
  enum TOutcome { Damaged, NoGlyph, Blank };
  // Three glyphs 0x41..0x43, each 3 x 2 and filled with its own value.
  TQftFace face;
  face.Face = "Pix";
  face.Glyphs = {OneGlyph(0x41, 3, 2, 11), OneGlyph(0x42, 3, 2, 22), OneGlyph(0x43, 3, 2, 33)};
  const auto with = [&](TQftDamage d) { return orvi::test::BuildQft(face, d); };
  const auto countBelowRecords = [&] {
    Bytes file = with(TQftDamage::None);
    Put32(file, 102, 2);  // the index holds three records: more than N
    return file;
  };
  const auto cutAt = [&](std::size_t size) {
    Bytes file = with(TQftDamage::None);
    file.resize(size);
    return file;
  };
  const auto damagedStream = [&] {
    Bytes file = with(TQftDamage::None);
    file[322 + 5] ^= 0xFF;  // inside the deflate data
    return file;
  };

  struct TCase {
    const char* Name;
    Bytes File;
    TOutcome Outcome;
    std::uint16_t Code;  // the glyph that answers so, for the outcomes of a read file
  };
  const TCase cases[] = {
      {"a bad signature", with(TQftDamage::BadSignature), Damaged, 0},
      {"a file shorter than its signature", Bytes{'O', 'r', 'v', 'i'}, Damaged, 0},
      {"a file cut inside the header", cutAt(200), Damaged, 0},
      {"C = -1", with(TQftDamage::IndexSizeMinusOne), Damaged, 0},
      {"C past the end", with(TQftDamage::IndexPastEnd), Damaged, 0},
      {"a truncated zlib stream", with(TQftDamage::TruncatedIndex), Damaged, 0},
      {"a damaged zlib stream", damagedStream(), Damaged, 0},
      {"N = -1", with(TQftDamage::CountMinusOne), Damaged, 0},
      {"N = 70000", with(TQftDamage::Count70000), Damaged, 0},
      {"an index of more records than N", countBelowRecords(), Damaged, 0},
      {"a file cut after the header", with(TQftDamage::CutAfterHeader), Damaged, 0},
      {"an offset past the end", with(TQftDamage::OffsetPastEnd), Blank, 0x41},
      {"a next offset below its own", with(TQftDamage::NextOffsetBelow), Blank, 0x42},
      {"a 60000 x 60000 box", with(TQftDamage::HugeBox), NoGlyph, 0x41},
  };
  int n = 0;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string path = Write("damaged" + std::to_string(n++) + ".qft", c.File);
    TPixelFontManager fonts;
    // A section in place before shows that a refused file leaves the count as it was.
    ASSERT_NE(fonts.AddFile(Write(
                  "good" + std::to_string(n) + ".qft",
                  orvi::test::BuildQft(orvi::test::GeneratedQftFace("Good", 16, 3, 0x41, 1)))),
              nullptr);
    const int descriptors = OpenDescriptors();
    if (c.Outcome == Damaged) {
      EXPECT_EQ(orvi::test::ErrorOf([&] { fonts.AddFile(path); }), DamagedText(path));
      EXPECT_EQ(fonts.SectionCount(), 1);
      EXPECT_EQ(OpenDescriptors(), descriptors);
      continue;
    }
    TPixelFontSection* section = fonts.AddFile(path);
    ASSERT_NE(section, nullptr);
    TDIBX glyph;
    glyph.SetSize(3, 2, 8);
    glyph.Fill(0x99);  // what the surface held before must not show through
    TGlyphMetrics m;
    const bool found = fonts.GetGlyph("Pix", 16, 0, c.Code, glyph, m);
    if (c.Outcome == NoGlyph) {
      EXPECT_FALSE(found);
    } else {
      ASSERT_TRUE(found);
      EXPECT_EQ(m.BlackBoxX, 3u);
      EXPECT_EQ(PixelsOf(glyph), Bytes(6, 0));
    }
    // The other glyphs of the file answer as written, except the one read from the moved
    // offset.
    for (std::uint16_t code = 0x41; code <= 0x43; ++code) {
      if (code == c.Code) continue;
      ASSERT_TRUE(fonts.GetGlyph("Pix", 16, 0, code, glyph, m)) << code;
      if (!(c.File == with(TQftDamage::NextOffsetBelow) && code == 0x43)) {
        EXPECT_EQ(PixelsOf(glyph), Bytes(6, static_cast<std::uint8_t>((code - 0x40) * 11)));
      }
    }
  }
}

// A file that cannot be opened raises the stream's own text and leaves the manager as it was.
TEST_F(PixelFontTest, MissingFileLeavesNothing) {
  TPixelFontManager fonts;
  const std::string path = m_dir.File("absent.qft");
  const int descriptors = OpenDescriptors();
  EXPECT_NE(orvi::test::ErrorOf([&] { fonts.AddFile(path); }).find("Cannot open file"),
            std::string::npos);
  EXPECT_EQ(fonts.SectionCount(), 0);
  EXPECT_EQ(OpenDescriptors(), descriptors);
  // Refused files are never remembered: the same name registers once it is there.
  TQftFace late;
  late.Face = "Late";
  orvi::test::WriteFileBytes(path, orvi::test::BuildQft(late));
  EXPECT_NE(fonts.AddFile(path), nullptr);
}

// The bounded inflate of the index: exactly the bound reads, one byte past it is refused.
TEST(PixelFontIndexInflate, BoundIsTheRecordBytes) {
  const Bytes plain(18 * 7, 0x5A);
  const Bytes packed = Compressed(plain);
  const auto inflate = [&](std::int64_t bound) {
    orvi::TMemoryStream s;
    s.WriteBuffer(packed.data(), static_cast<std::int64_t>(packed.size()));
    return orvi::test::ErrorOf([&] {
      orvi::DecompressStreamBounded(s, bound);
      if (Bytes(s.Memory(), s.Memory() + s.GetSize()) != plain) throw orvi::EOrviError("bytes");
    });
  };
  EXPECT_EQ(inflate(18 * 7), "");
  EXPECT_EQ(inflate(18 * 7 + 100), "");
  EXPECT_EQ(inflate(18 * 7 - 1), "decompressed data exceeds the limit");
  EXPECT_EQ(inflate(0), "decompressed data exceeds the limit");
  EXPECT_EQ(inflate(-5), "decompressed data exceeds the limit");
}

}  // namespace
