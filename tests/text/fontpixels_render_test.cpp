// The glyph renderer over the installed fonts, held to FreeType's own render of the IPA files
// done here: the one end-to-end check of outline, level mapping and placement.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "graphics/dibx_memory.h"
#include "platform/font_test_env.h"
#include "platform/freetype_fonts.h"
#include "support/freetype_oracle.h"
#include "text/fontpixels/fontpixels.h"
#include "text/packfonts.h"

namespace orvi {
namespace {

using test::FreeTypeRender;
using test::TOracleGlyph;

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
