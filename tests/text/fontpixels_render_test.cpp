// The glyph renderer over the installed fonts, held to FreeType's own render of the IPA files
// done here: the one end-to-end check of outline, level mapping and placement.

#include <ft2build.h>
#include <gtest/gtest.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <memory>
#include <vector>

#include "graphics/dibx_memory.h"
#include "platform/font_test_env.h"
#include "platform/freetype_fonts.h"
#include "text/fontpixels/fontpixels.h"
#include "text/packfonts.h"

namespace orvi {
namespace {

// FreeType's 8-bit coverage of `unicode` in the file at `size` pixels, with its placement.
struct TOracleGlyph {
  int Width = 0, Height = 0, Left = 0, Top = 0, Advance = 0, Ascent = 0;
  std::vector<std::uint8_t> Coverage;  // top row first
};

TOracleGlyph FreeTypeRender(const char* file, char32_t unicode, int size) {
  TOracleGlyph g;
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  EXPECT_EQ(FT_Init_FreeType(&library), 0);
  EXPECT_EQ(FT_New_Face(library, file, 0, &face), 0);
  if (face == nullptr) return g;
  EXPECT_EQ(FT_Set_Pixel_Sizes(face, 0, size), 0);
  EXPECT_EQ(FT_Load_Glyph(face, FT_Get_Char_Index(face, unicode),
                          FT_LOAD_NO_BITMAP | FT_LOAD_TARGET_NORMAL),
            0);
  EXPECT_EQ(FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL), 0);
  const FT_Bitmap& bm = face->glyph->bitmap;
  // The ascent a Windows font reports: the OS/2 table's, scaled to the size.
  const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
  EXPECT_NE(os2, nullptr);
  if (os2 != nullptr) {
    g.Ascent = static_cast<int>((std::int64_t{os2->usWinAscent} * size + face->units_per_EM / 2) /
                                face->units_per_EM);
  }
  g.Width = static_cast<int>(bm.width);
  g.Height = static_cast<int>(bm.rows);
  g.Left = face->glyph->bitmap_left;
  g.Top = g.Ascent - face->glyph->bitmap_top;
  g.Advance = static_cast<int>((face->glyph->advance.x + 32) >> 6);
  for (unsigned y = 0; y < bm.rows; ++y) {
    for (unsigned x = 0; x < bm.width; ++x) g.Coverage.push_back(bm.buffer[y * bm.pitch + x]);
  }
  FT_Done_Face(face);
  FT_Done_FreeType(library);
  return g;
}

TEST(FontPixelsRender, GothicAtLevelThreeIsFreeTypesOwnRender) {
  ORVI_REQUIRE_FONTS();
  const auto layer = test::MakeFontLayer();
  TFontPixelManager m(layer->Catalog(), layer->Rasterizer());
  ASSERT_NE(m.FindInstalledFont("ＭＳ ゴシック"), nullptr);
  const TOracleGlyph want = FreeTypeRender(test::kIpaGothicFile, U'\u6C38', 24);
  ASSERT_GT(want.Width, 0);

  const TFontPixelRef g = m.GetGlyph(0x8969, "ＭＳ ゴシック", 0, 24);  // "永"
  ASSERT_EQ(g->GetWidth(), want.Width);
  ASSERT_EQ(g->GetHeight(), want.Height);
  EXPECT_EQ(g->Left, std::max(0, want.Left));
  EXPECT_EQ(g->Top, std::max(0, want.Top));
  EXPECT_EQ(g->ExtraAdvance, std::max(0, want.Advance - want.Width - g->Left));
  for (int y = 0; y < want.Height; ++y) {
    for (int x = 0; x < want.Width; ++x) {
      // 8-bit coverage to the 65 raw steps, then through the level-3 row.
      const unsigned raw = (want.Coverage[y * want.Width + x] * 64u + 127) / 255;
      ASSERT_EQ(g->Surface->Lock(0, y)[x], GrayLevel(3, raw)) << x << "," << y;
    }
  }

  // A space has no bitmap; its advance is its width as text.
  const TFontPixelRef space = m.GetGlyph(0x20, "ＭＳ ゴシック", 0, 24);
  EXPECT_EQ(space->GetWidth(), 0);
  EXPECT_EQ(space->ExtraAdvance, FreeTypeRender(test::kIpaGothicFile, U' ', 24).Advance);
  EXPECT_EQ(space->ExtraAdvance, layer->Rasterizer().TextWidth(0x20));
}

// The installed list over the real catalogue: the four names games use are there, and keeping
// the default faces drops every other.
TEST(FontPixelsRender, KeepDefaultFontsOverTheRealCatalogue) {
  ORVI_REQUIRE_FONTS();
  const auto layer = test::MakeFontLayer();
  TFontPixelManager m(layer->Catalog(), layer->Rasterizer());
  EXPECT_GT(m.InstalledFonts().Count(), 4);
  m.KeepDefaultFonts();
  std::vector<std::string> names;
  for (int i = 0; i < m.InstalledFonts().Count(); ++i) {
    names.push_back(m.InstalledFonts().Items(i).Name());
  }
  std::sort(names.begin(), names.end());
  std::vector<std::string> want = {"ＭＳ Ｐゴシック", "ＭＳ Ｐ明朝", "ＭＳ ゴシック", "ＭＳ 明朝"};
  std::sort(want.begin(), want.end());
  EXPECT_EQ(names, want);
  EXPECT_EQ(m.GetFontCharset("ＭＳ 明朝"), SHIFTJIS_CHARSET);
  // The fixed-pitch faces are the two without "Ｐ".
  std::vector<std::string> fixed = m.GetFontList(true);
  std::sort(fixed.begin(), fixed.end());
  std::vector<std::string> wantFixed = {"ＭＳ ゴシック", "ＭＳ 明朝"};
  std::sort(wantFixed.begin(), wantFixed.end());
  EXPECT_EQ(fixed, wantFixed);
}

}  // namespace
}  // namespace orvi
