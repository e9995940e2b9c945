// The font layer's rasteriser and caption painter against FreeType's own rendering, done and
// requantised here, and the fake rasteriser of the renderer's tests against the same contract.

#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <climits>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "font_test_env.h"
#include "platform/font_rasterizer.h"
#include "support/fake_font_rasterizer.h"

namespace orvi {
namespace {

using platform::GDI_ERROR;
using platform::GGO_BITMAP;
using platform::GGO_GRAY2_BITMAP;
using platform::GGO_GRAY4_BITMAP;
using platform::GGO_GRAY8_BITMAP;
using platform::TGlyphMetrics;

// The expected pixels for this face come from the IPA Gothic file, so the tests also pin down
// which file serves the name.
const char* const kGothic = "ＭＳ ゴシック";

// One glyph as the rasteriser hands it over.
struct TGlyph {
  std::int32_t Result = GDI_ERROR;
  TGlyphMetrics Metrics;
  std::vector<std::uint8_t> Bytes;
};

// Fetches a glyph in two calls, as a caller has to: the first, with no buffer, returns the byte
// count and metrics, and the second fills a buffer of exactly that size. Both calls must agree on
// size and metrics.
TGlyph Outline(platform::TFontRasterizer& r, std::uint16_t code, std::uint32_t format) {
  TGlyph g;
  g.Result = r.GlyphOutline(code, format, g.Metrics, nullptr, 0);
  // A glyph without ink has size 0 and needs no second call; Bytes then stays empty.
  if (g.Result > 0) {
    // Filled with a non-zero value so that bytes the rasteriser leaves unwritten, row padding
    // above all, differ from the expected zeros.
    g.Bytes.assign(static_cast<std::size_t>(g.Result), 0xEE);
    TGlyphMetrics again;
    EXPECT_EQ(r.GlyphOutline(code, format, again, g.Bytes.data(),
                             static_cast<std::uint32_t>(g.Bytes.size())),
              g.Result);
    EXPECT_EQ(again, g.Metrics);
  }
  return g;
}

// FreeType's own rendering of a character of a file, in the rasteriser's layout.
class TOracle {
 public:
  // A failed step leaves its handle null, which is what Ok and the destructor test. The face is
  // not attempted without a library.
  explicit TOracle(const char* file) {
    if (FT_Init_FreeType(&m_library) != 0) m_library = nullptr;
    if (m_library != nullptr && FT_New_Face(m_library, file, 0, &m_face) != 0) m_face = nullptr;
  }
  ~TOracle() {
    // The face goes first, since it belongs to the library and closing the library would release
    // it too.
    if (m_face != nullptr) FT_Done_Face(m_face);
    if (m_library != nullptr) FT_Done_FreeType(m_library);
  }
  bool Ok() const { return m_face != nullptr; }

  // `glyphIndex` set: that glyph instead of the character's.
  TGlyph Render(char32_t unicode, int size, std::uint32_t format, int glyphIndex = -1) {
    TGlyph g;
    const bool mono = format == GGO_BITMAP;
    // A width of 0 tells FreeType to use the height for both directions.
    EXPECT_EQ(FT_Set_Pixel_Sizes(m_face, 0, size), 0);
    // Index 0 is a real glyph, the one drawn for missing characters, so -1 and not 0 means "look
    // the character up".
    const FT_UInt index = glyphIndex >= 0 ? glyphIndex : FT_Get_Char_Index(m_face, unicode);
    // Bitmaps embedded in the font are ignored, so the outline is what gets rendered. The hinting
    // target has to match the render mode below, or the outline would be fitted for the other kind
    // of output.
    EXPECT_EQ(
        FT_Load_Glyph(m_face, index,
                      FT_LOAD_NO_BITMAP | (mono ? FT_LOAD_TARGET_MONO : FT_LOAD_TARGET_NORMAL)),
        0);
    EXPECT_EQ(FT_Render_Glyph(m_face->glyph, mono ? FT_RENDER_MODE_MONO : FT_RENDER_MODE_NORMAL),
              0);
    const FT_Bitmap& bm = m_face->glyph->bitmap;
    // Advances are in 64ths of a pixel, and adding 32 before the shift rounds to the nearest: 1536
    // gives 24, and 800, which is 12.5 pixels, gives 13.
    g.Metrics.CellIncX = static_cast<std::int16_t>((m_face->glyph->advance.x + 32) >> 6);
    // No ink: the advance is kept, the box stays at its defaults and the size is 0.
    if (bm.width == 0 || bm.rows == 0) {
      g.Result = 0;
      return g;
    }
    g.Metrics.BlackBoxX = bm.width;
    g.Metrics.BlackBoxY = bm.rows;
    g.Metrics.GlyphOriginX = m_face->glyph->bitmap_left;
    g.Metrics.GlyphOriginY = m_face->glyph->bitmap_top;
    // The highest raw value of the format, not the number of different values: a format with 4
    // here holds 0 to 4.
    const unsigned levels = format == GGO_GRAY2_BITMAP ? 4 : format == GGO_GRAY4_BITMAP ? 16 : 64;
    // Rows are padded to a multiple of four bytes. At 25 pixels wide a grey row takes 28 bytes and
    // a one-bit row 4; a one-bit row of 33 pixels takes 8.
    const std::size_t row = mono ? (bm.width + 31) / 32 * 4 : (bm.width + 3) / 4 * 4;
    g.Bytes.assign(row * bm.rows, 0);
    for (unsigned y = 0; y < bm.rows; ++y) {
      // FreeType's pitch is signed, so the row number is cast to a signed type; an unsigned
      // product would go wrong for a negative pitch.
      const unsigned char* src = bm.buffer + static_cast<long>(y) * bm.pitch;
      for (unsigned x = 0; x < bm.width; ++x) {
        if (mono) {
          // Both sides keep the leftmost pixel in the highest bit, so the same mask reads and
          // writes.
          if (src[x / 8] & (0x80 >> (x % 8))) g.Bytes[y * row + x / 8] |= 0x80 >> (x % 8);
        } else {
          // Rescales 0..255 to 0..levels with rounding: 255 gives exactly levels, and 128 with 16
          // levels gives (2048 + 127) / 255 = 8.
          g.Bytes[y * row + x] = static_cast<std::uint8_t>((src[x] * levels + 127) / 255);
        }
      }
    }
    g.Result = static_cast<std::int32_t>(g.Bytes.size());
    return g;
  }

 private:
  FT_Library m_library = nullptr;
  FT_Face m_face = nullptr;
};

// One character under both names: the CP932 code goes to the rasteriser, the Unicode value to the
// oracle.
struct TChar {
  std::uint16_t Code;
  char32_t Unicode;
};
const TChar kChars[] = {{0x8969, U'\u6C38'}, {0x82A0, U'\u3042'}, {0x41, U'A'}, {0x67, U'g'}};
const std::uint32_t kFormats[] = {GGO_BITMAP, GGO_GRAY2_BITMAP, GGO_GRAY4_BITMAP, GGO_GRAY8_BITMAP};

TEST(FontRaster, EveryFormatIsFreeTypesOwnRender) {
  ORVI_REQUIRE_FONTS();
  const auto layer = test::MakeFontLayer();
  platform::TFontRasterizer& r = layer->Rasterizer();
  TOracle oracle(test::kIpaGothicFile);
  ASSERT_TRUE(oracle.Ok());
  // An odd size is included so that rounding and row padding are not tested on even cells alone.
  for (const int size : {12, 24, 25}) {
    ASSERT_TRUE(r.SelectFont(kGothic, size, 0));
    for (const TChar& c : kChars) {
      for (const std::uint32_t format : kFormats) {
        SCOPED_TRACE(testing::Message() << "size " << size << " code 0x" << std::hex << c.Code
                                        << " format " << format);
        const TGlyph want = oracle.Render(c.Unicode, size, format);
        const TGlyph got = Outline(r, c.Code, format);
        // Guards the comparison: two empty results would match without proving anything.
        ASSERT_GT(want.Result, 0);
        EXPECT_EQ(got.Result, want.Result);
        EXPECT_EQ(got.Metrics, want.Metrics);
        EXPECT_EQ(got.Bytes, want.Bytes);
      }
    }
  }
}

TEST(FontRaster, ACodeWithoutACharacterDrawsTheMissingGlyph) {
  ORVI_REQUIRE_FONTS();
  const auto layer = test::MakeFontLayer();
  platform::TFontRasterizer& r = layer->Rasterizer();
  TOracle oracle(test::kIpaGothicFile);
  ASSERT_TRUE(r.SelectFont(kGothic, 24, 0));
  // An unassigned row, an undefined trail byte and a lone lead byte.
  for (const std::uint16_t code : {0x8540, 0x82FF, 0x81}) {
    SCOPED_TRACE(code);
    // The index 0 given last overrides the character, so the Unicode argument plays no part here.
    const TGlyph want = oracle.Render(0, 24, GGO_GRAY8_BITMAP, 0);
    const TGlyph got = Outline(r, code, GGO_GRAY8_BITMAP);
    EXPECT_EQ(got.Result, want.Result);
    EXPECT_EQ(got.Metrics, want.Metrics);
    EXPECT_EQ(got.Bytes, want.Bytes);
  }
}

TEST(FontRaster, Metrics) {
  ORVI_REQUIRE_FONTS();
  const auto layer = test::MakeFontLayer();
  platform::TFontRasterizer& r = layer->Rasterizer();
  struct TCase {
    int Size;
    std::uint16_t Code;
    int Advance;
  };
  // Full-width codes advance by the size itself and half-width ones by half of it: at 24, 0x82A0
  // moves 24 and 0x41 moves 12.
  const TCase cases[] = {{24, 0x82A0, 24}, {24, 0x41, 12},  {12, 0x82A0, 12}, {12, 0x41, 6},
                         {24, 0x815B, 24}, {24, 0x849F, 24}};  // "ー" and "─" fill the cell
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Size << " 0x" << std::hex << c.Code);
    ASSERT_TRUE(r.SelectFont(kGothic, c.Size, 0));
    EXPECT_EQ(Outline(r, c.Code, GGO_GRAY8_BITMAP).Metrics.CellIncX, c.Advance);
    // The advance is available in two ways, and text would be laid out wrongly if they disagreed.
    EXPECT_EQ(r.TextWidth(c.Code), c.Advance);
  }
  const auto sel = r.SelectFont(kGothic, 24, 0);
  ASSERT_TRUE(sel);
  EXPECT_EQ(sel->Ascent, 21);
  EXPECT_GE(sel->UnderlineSize, 1);
  EXPECT_GE(sel->StrikeoutSize, 1);
  // The strike-out has to fall strictly between 0 and the ascent.
  EXPECT_GT(sel->StrikeoutPosition, 0);
  EXPECT_LT(sel->StrikeoutPosition, sel->Ascent);

  // A space has no ink in any format, and advances as text by half the size.
  for (const std::uint32_t format : kFormats) {
    TGlyphMetrics m;
    std::uint8_t byte = 0xEE;
    EXPECT_EQ(r.GlyphOutline(0x20, format, m, nullptr, 0), 0);
    // A real one-byte buffer is passed although nothing is due; the marker value shows that it
    // isn't written to.
    EXPECT_EQ(r.GlyphOutline(0x20, format, m, &byte, 1), 0);
    EXPECT_EQ(byte, 0xEE);
    EXPECT_EQ(m.BlackBoxX, 0u);
  }
  EXPECT_EQ(r.TextWidth(0x20), 12);

  // The ABC widths add up to the advance, the selection staying as it was.
  ASSERT_TRUE(r.SelectFont(kGothic, 12, 0));
  const auto abc = r.CharAbcWidths(kGothic, 24, 0, 0x41);
  ASSERT_TRUE(abc);
  // Selects the size the widths were asked for, so that the outline's metrics can be compared with
  // them.
  ASSERT_TRUE(r.SelectFont(kGothic, 24, 0));
  const TGlyph a = Outline(r, 0x41, GGO_GRAY8_BITMAP);
  EXPECT_EQ(abc->A, a.Metrics.GlyphOriginX);
  EXPECT_EQ(abc->B, a.Metrics.BlackBoxX);
  // B is unsigned, while A and C are side bearings that can be negative, so it is cast before the
  // sum. The total is the half-width advance at 24.
  EXPECT_EQ(abc->A + static_cast<int>(abc->B) + abc->C, 12);
  EXPECT_FALSE(r.CharAbcWidths("No Such Face", 24, 0, 0x41));
}

TEST(FontRaster, SyntheticBoldWidensBoxAndAdvanceByOne) {
  ORVI_REQUIRE_FONTS();
  const auto layer = test::MakeFontLayer();
  platform::TFontRasterizer& r = layer->Rasterizer();
  for (const TChar& c : kChars) {
    SCOPED_TRACE(c.Code);
    ASSERT_TRUE(r.SelectFont(kGothic, 24, 0));
    const TGlyph plain = Outline(r, c.Code, GGO_GRAY8_BITMAP);
    ASSERT_TRUE(r.SelectFont(kGothic, 24, platform::FONT_BOLD));
    const TGlyph bold = Outline(r, c.Code, GGO_GRAY8_BITMAP);
    // Emboldening adds one pixel to the ink box and one to the advance, and TextWidth must include
    // it too, or bold text would overlap.
    EXPECT_EQ(bold.Metrics.BlackBoxX, plain.Metrics.BlackBoxX + 1);
    EXPECT_EQ(bold.Metrics.CellIncX, plain.Metrics.CellIncX + 1);
    EXPECT_EQ(r.TextWidth(c.Code), plain.Metrics.CellIncX + 1);
    // Italic leans the ink (a glyph whose widest rows are at the baseline, as "A", keeps its
    // width), the advance staying.
    ASSERT_TRUE(r.SelectFont(kGothic, 24, platform::FONT_ITALIC));
    const TGlyph italic = Outline(r, c.Code, GGO_GRAY8_BITMAP);
    EXPECT_GE(italic.Metrics.BlackBoxX, plain.Metrics.BlackBoxX);
    // The width may stay the same, so the bytes are what prove that the slant took effect.
    EXPECT_NE(italic.Bytes, plain.Bytes);
    EXPECT_EQ(italic.Metrics.CellIncX, plain.Metrics.CellIncX);
    // Underline and strike-out are bands the renderer draws: the glyph is the plain one.
    ASSERT_TRUE(r.SelectFont(kGothic, 24, platform::FONT_UNDERLINE | platform::FONT_STRIKEOUT));
    const TGlyph banded = Outline(r, c.Code, GGO_GRAY8_BITMAP);
    EXPECT_EQ(banded.Metrics, plain.Metrics);
    EXPECT_EQ(banded.Bytes, plain.Bytes);
  }
}

TEST(FontRaster, TheFamilysBoldOrItalicFileServesItsStyle) {
  ORVI_REQUIRE_FONTS();
  const auto layer = test::MakeFontLayer(false);
  platform::TFontRasterizer& r = layer->Rasterizer();
  // The style files are looked for beside the regular one, by the names in the table.
  const std::filesystem::path folder = std::filesystem::path(test::kDejaVuSansFile).parent_path();
  struct TCase {
    std::uint8_t Flags;
    const char* File;
  };
  const TCase cases[] = {
      {0, "DejaVuSans.ttf"},
      {platform::FONT_BOLD, "DejaVuSans-Bold.ttf"},
      {platform::FONT_ITALIC, "DejaVuSans-Oblique.ttf"},
      {platform::FONT_BOLD | platform::FONT_ITALIC, "DejaVuSans-BoldOblique.ttf"}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.File);
    const std::string file = (folder / c.File).string();
    if (!std::filesystem::exists(file)) continue;  // the oblique cuts come with the extra package
    TOracle oracle(file.c_str());
    ASSERT_TRUE(oracle.Ok());
    ASSERT_TRUE(r.SelectFont("DejaVu Sans", 24, c.Flags));
    // Latin letters alone are used, since DejaVu Sans has no kanji.
    for (const TChar& ch : {TChar{0x41, U'A'}, TChar{0x67, U'g'}}) {
      const TGlyph want = oracle.Render(ch.Unicode, 24, GGO_GRAY8_BITMAP);
      const TGlyph got = Outline(r, ch.Code, GGO_GRAY8_BITMAP);
      // Equality with the style file's plain render shows two things: that file was chosen, and no
      // synthetic bold or slant was laid on top of it.
      EXPECT_EQ(got.Metrics, want.Metrics);
      EXPECT_EQ(got.Bytes, want.Bytes);
    }
  }
}

TEST(FontRaster, SizesAndFacesThatSelectNothing) {
  ORVI_REQUIRE_FONTS();
  const auto layer = test::MakeFontLayer();
  platform::TFontRasterizer& r = layer->Rasterizer();
  TGlyphMetrics m;
  // Nothing is selected yet.
  EXPECT_EQ(r.GlyphOutline(0x41, GGO_BITMAP, m, nullptr, 0), GDI_ERROR);
  EXPECT_EQ(r.TextWidth(0x41), 0);
  // The size's magnitude must lie between 1 and 1024. INT_MIN is listed because its magnitude
  // doesn't fit in an int, so a plain negation would overflow.
  for (const int size : {0, 1025, -1025, INT_MAX, INT_MIN}) {
    SCOPED_TRACE(size);
    EXPECT_FALSE(r.SelectFont(kGothic, size, 0));
    EXPECT_FALSE(r.CharAbcWidths(kGothic, size, 0, 0x41));
  }
  for (const char* face : {"@ＭＳ ゴシック", "No Such Face", ""}) {
    SCOPED_TRACE(face);
    EXPECT_FALSE(r.SelectFont(face, 24, 0));
  }
  // The two ends of the range are themselves accepted.
  EXPECT_TRUE(r.SelectFont(kGothic, 1, 0));
  EXPECT_TRUE(r.SelectFont(kGothic, 1024, 0));

  // A negative size is its magnitude.
  const auto pos = r.SelectFont(kGothic, 24, 0);
  const TGlyph a = Outline(r, 0x8969, GGO_GRAY4_BITMAP);
  const auto neg = r.SelectFont(kGothic, -24, 0);
  // Both selections have to exist before they are dereferenced for the comparison.
  ASSERT_TRUE(pos && neg);
  EXPECT_EQ(*pos, *neg);
  const TGlyph b = Outline(r, 0x8969, GGO_GRAY4_BITMAP);
  EXPECT_EQ(a.Metrics, b.Metrics);
  EXPECT_EQ(a.Bytes, b.Bytes);

  // A refused selection leaves the previous one in force.
  ASSERT_TRUE(r.SelectFont(kGothic, 12, 0));
  EXPECT_FALSE(r.SelectFont("No Such Face", 24, 0));
  // A full-width advance of 12 shows that size 12 is still selected; the refused call had asked
  // for 24.
  EXPECT_EQ(r.TextWidth(0x82A0), 12);
}

// The outline contract that the renderer's level tables and buffer sizing rely on, for the real
// rasteriser and the fake alike.
void CheckContract(platform::TFontRasterizer& r, const std::string& face) {
  // At an odd size the box widths are less likely to be multiples of four, so that padding gets
  // tested.
  ASSERT_TRUE(r.SelectFont(face, 25, 0));
  for (const TChar& c : kChars) {
    for (const std::uint32_t format : kFormats) {
      SCOPED_TRACE(testing::Message() << "code " << c.Code << " format " << format);
      TGlyphMetrics m;
      const std::int32_t size = r.GlyphOutline(c.Code, format, m, nullptr, 0);
      ASSERT_GT(size, 0);
      const std::uint32_t row =
          format == GGO_BITMAP ? (m.BlackBoxX + 31) / 32 * 4 : (m.BlackBoxX + 3) / 4 * 4;
      EXPECT_EQ(static_cast<std::uint32_t>(size), row * m.BlackBoxY);
      std::vector<std::uint8_t> buffer(static_cast<std::size_t>(size));
      // A buffer one byte short must be refused outright, not filled in part.
      EXPECT_EQ(r.GlyphOutline(c.Code, format, m, buffer.data(), size - 1), GDI_ERROR);
      EXPECT_EQ(r.GlyphOutline(c.Code, format, m, buffer.data(), size), size);
      // Raw values stay within the format's range, and padding is clear.
      const unsigned top = format == GGO_GRAY2_BITMAP ? 4 : format == GGO_GRAY4_BITMAP ? 16 : 64;
      bool inRange = true;
      bool padClear = true;
      bool ink = false;
      for (std::uint32_t y = 0; y < m.BlackBoxY; ++y) {
        // Walks the whole padded row, not just the box: a one-bit row has eight pixels to the
        // byte, a grey one has one. With a box 25 wide, grey columns 25 to 27 are padding.
        for (std::uint32_t x = 0; x < row * (format == GGO_BITMAP ? 8 : 1); ++x) {
          const bool pad = x >= m.BlackBoxX;
          const unsigned v = format == GGO_BITMAP ? (buffer[y * row + x / 8] >> (7 - x % 8)) & 1
                                                  : buffer[y * row + x];
          if (pad && v != 0) padClear = false;
          if (format != GGO_BITMAP && v > top) inRange = false;
          // Remembers whether any pixel was set, since a buffer of zeros would pass the other two
          // checks.
          ink = ink || v != 0;
        }
      }
      EXPECT_TRUE(inRange);
      EXPECT_TRUE(padClear);
      EXPECT_TRUE(ink);
    }
  }
  TGlyphMetrics m;
  // Format numbers outside the four supported ones give an error, even for a character that can be
  // drawn.
  for (const std::uint32_t format : {0u, 2u, 3u, 7u}) {
    EXPECT_EQ(r.GlyphOutline(0x41, format, m, nullptr, 0), GDI_ERROR) << format;
  }
}

TEST(FontRasterContract, FreeType) {
  ORVI_REQUIRE_FONTS();
  const auto layer = test::MakeFontLayer();
  CheckContract(layer->Rasterizer(), kGothic);
}

TEST(FontRasterContract, Fake) {
  test::TFakeFontRasterizer fake;
  // The fake answers to the same checks as the FreeType rasteriser, so tests built on it rest on
  // the same sizes, padding and error results.
  CheckContract(fake, kGothic);
}

TEST(FontRasterContract, Null) {
  // The null rasteriser refuses each request made here, the state a caller has to cope with when
  // no font can be selected.
  platform::TNullFontRasterizer null;
  TGlyphMetrics m;
  EXPECT_FALSE(null.SelectFont(kGothic, 24, 0));
  EXPECT_EQ(null.GlyphOutline(0x41, GGO_BITMAP, m, nullptr, 0), GDI_ERROR);
  EXPECT_FALSE(null.CharAbcWidths(kGothic, 24, 0, 0x41));
}

TEST(FakeFontRasterizer, RampSwitchesAndCount) {
  test::TFakeFontRasterizer fake;
  ASSERT_TRUE(fake.SelectFont("any", -16, platform::FONT_BOLD));
  // The fake keeps the magnitude of a negative size, as the real one does.
  EXPECT_EQ(fake.SelectedSize, 16);
  for (const std::uint32_t format : kFormats) {
    SCOPED_TRACE(format);
    TGlyph g = Outline(fake, 0x82A0, format);
    const TGlyphMetrics want =
        test::TFakeFontRasterizer::MetricsOf(0x82A0, 16, platform::FONT_BOLD);
    EXPECT_EQ(g.Metrics, want);
    // The size 16 plus the one pixel that bold adds.
    EXPECT_EQ(want.CellIncX, 17);
    // A one-bit row for a box of up to 32 pixels always takes four bytes.
    const std::uint32_t row = format == GGO_BITMAP ? 4 : (want.BlackBoxX + 3) / 4 * 4;
    // Every raw value of the format appears on the first row of a 15-pixel box.
    const unsigned levels = format == GGO_BITMAP         ? 1
                            : format == GGO_GRAY2_BITMAP ? 4
                            : format == GGO_GRAY4_BITMAP ? 16
                                                         : 64;
    for (std::uint32_t x = 0; x < want.BlackBoxX; ++x) {
      const unsigned v = format == GGO_BITMAP ? (g.Bytes[x / 8] >> (7 - x % 8)) & 1 : g.Bytes[x];
      EXPECT_EQ(v, test::TFakeFontRasterizer::RampValue(format, x, 0));
      // The first row is a ramp that starts over after the highest value: with 4 as the top it
      // runs 0, 1, 2, 3, 4, 0. With 64 it simply counts up across the box.
      EXPECT_EQ(v, x % (levels + 1));
    }
    EXPECT_EQ(g.Bytes.size(), row * want.BlackBoxY);
  }
  // Outline makes two calls for each of the four formats, yet the count is 4: size queries without
  // a buffer are not counted.
  EXPECT_EQ(fake.Rasterisations, 4);
  fake.FailingCodes.insert(0x41);
  fake.RefusedFormats.insert(GGO_GRAY8_BITMAP);
  TGlyphMetrics m;
  // Each switch works by itself: 0x41 fails in a format that isn't refused, and 0x42, which isn't
  // a failing code, fails in the refused format but works in another.
  EXPECT_EQ(fake.GlyphOutline(0x41, GGO_BITMAP, m, nullptr, 0), GDI_ERROR);
  EXPECT_EQ(fake.GlyphOutline(0x42, GGO_GRAY8_BITMAP, m, nullptr, 0), GDI_ERROR);
  EXPECT_GT(fake.GlyphOutline(0x42, GGO_GRAY4_BITMAP, m, nullptr, 0), 0);
  EXPECT_EQ(fake.GlyphOutline(0x20, GGO_GRAY4_BITMAP, m, nullptr, 0), 0);
  // Half of 16 plus the bold pixel, as the selection from the start of the test is still in force.
  EXPECT_EQ(fake.TextWidth(0x20), 9);
  fake.MissingFaces.insert("gone");
  EXPECT_FALSE(fake.SelectFont("gone", 16, 0));
  EXPECT_FALSE(fake.SelectFont("any", 1025, 0));
  // Size queries, refused calls and failed selections since the last check have left the count
  // alone.
  EXPECT_EQ(fake.Rasterisations, 4);
}

TEST(FontCaption, MeasuresAndDrawsInsideItsBoxAndThePicture) {
  ORVI_REQUIRE_FONTS();
  const auto layer = test::MakeFontLayer();
  platform::TCaptionPainter& p = layer->Captions();
  const std::string cp932 = "ゲーム終了";
  const std::string utf8 = reinterpret_cast<const char*>(u8"ゲーム終了");
  const platform::TCaptionExtent e = p.MeasureCaption(cp932, platform::TCaptionText::Cp932, 16);
  // The same text in either encoding must measure the same, which fails if the bytes are read
  // under the wrong one.
  EXPECT_EQ(p.MeasureCaption(utf8, platform::TCaptionText::Utf8, 16), e);
  // Five full-width characters of a 16-pixel face whose em is the cell.
  EXPECT_EQ(e.Width, 80);
  EXPECT_GE(e.Height, 16);
  EXPECT_GT(e.Ascent, 0);
  // Size 0 gives an empty extent, not an error.
  EXPECT_EQ(p.MeasureCaption(cp932, platform::TCaptionText::Cp932, 0), platform::TCaptionExtent{});

  const int w = 120;
  const int h = 40;
  // The stride is 8 pixels wider than the picture, so each row has spare pixels that must stay
  // untouched; drawing past the width would land there.
  const int stride = 128;
  // The 80-pixel caption fits at x = 10 and is cut by the left edge at -30 and by the right edge
  // at 100. Likewise it is cut at the top for y = -8 and at the bottom for 30.
  for (const int x : {10, -30, 100}) {
    for (const int y : {5, -8, 30}) {
      SCOPED_TRACE(testing::Message() << x << ", " << y);
      // The background has 0x80 in its top byte, while the text colour has 0 there, so the two can
      // be told apart after drawing.
      std::vector<std::uint32_t> pixels(stride * h, 0x80102030u);
      p.DrawCaption(pixels.data(), w, h, stride, x, y, 0x00FFFFFF, cp932,
                    platform::TCaptionText::Cp932, 16);
      int changed = 0;
      for (int py = 0; py < h; ++py) {
        for (int px = 0; px < stride; ++px) {
          const std::uint32_t v = pixels[py * stride + px];
          if (v == 0x80102030u) continue;
          ++changed;
          // Drawing changes the colour bytes and must leave the top byte as it was.
          EXPECT_EQ(v >> 24, 0x80u);
          EXPECT_LT(px, w) << "past the picture's width";
          // Ink may run up to two pixels past the measured width on the right; the other three
          // sides are exact.
          EXPECT_TRUE(px >= x && px < x + e.Width + 2 && py >= y && py < y + e.Height)
              << px << ", " << py << " is outside the caption's box";
        }
      }
      // The amount of ink is checked where nothing is clipped; the other positions are there for
      // the bounds.
      if (x == 10 && y == 5) {
        EXPECT_GT(changed, 100);
      }
    }
  }
}

}  // namespace
}  // namespace orvi
