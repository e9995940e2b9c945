// Rendering and painting a page: the work surfaces and their reuse, ruby placement, outline runs,
// link and hover colours, the paint's clipping, draw choice and alpha, inline pictures at the
// document's alpha, goldens of pixel-font pages at 15, 16 and 32 bits, and a check that reads
// only the layout's positions.
//
// The characters come from a generated pixel face and from the test rasteriser (the default face
// is installed over it); font changeable is on, so every character is as wide as its size.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "core/fontnames.h"
#include "graphics/dibx_memory.h"
#include "graphics/tesk/frame_list.h"
#include "host/hostglobals.h"
#include "scene/qitemex/images.h"
#include "scene/qitemex/teskman.h"
#include "scene/scene_display.h"
#include "support/fake_font_rasterizer.h"
#include "support/golden_image.h"
#include "support/list_font_catalog.h"
#include "support/qft_writer.h"
#include "support/recording_dibx.h"
#include "support/script_world.h"
#include "support/temp_dir.h"
#include "support/test_bytes.h"
#include "text/fontpixels/fontpixels.h"
#include "text/fontpixels/fontpixels_draw.h"
#include "text/packfonts.h"
#include "text/zuwords/paint.h"
#include "text/zuwords/zuword.h"

namespace orvi {
namespace {

using TPages = std::vector<std::unique_ptr<TWdPage>>;
using test::TRecordedOp;
using test::TRecordingDIBX;

using TTestCatalog = test::TListFontCatalog;

// The display the scene reads its depth from.
class TDepthDisplay : public TSceneDisplay {
 public:
  TCustomDIBX* GetBackBuffer() override { return nullptr; }
  std::int32_t GetDepth() const override { return Depth; }
  std::int32_t Depth = 32;
};

// A memory surface that counts its resizes.
class TCountingDIBX : public TDIBX {
 public:
  void SetSize(std::int32_t width, std::int32_t height, std::int32_t bitCount) override {
    ++Resizes;
    TDIBX::SetSize(width, height, bitCount);
  }
  int Resizes = 0;
};

constexpr const char* kPixelFace = "PaintPixel";

// A 20-pixel pixel face of the shared ring, bar and dot, with underline and strike-out bands.
test::TQftFace PaintFace() {
  test::TQftFace face;
  face.Face = kPixelFace;
  face.Size = 20;
  face.Ascent = 17;
  face.UnderscoreSize = 2;
  face.StrikeoutSize = 2;
  face.StrikeoutPosition = 7;
  face.Glyphs = test::RingBarDotGlyphs();
  return face;
}

std::unique_ptr<TDIBX> Surface(std::int32_t w, std::int32_t h, std::int32_t bits,
                               std::int32_t color) {
  auto s = std::make_unique<TDIBX>();
  s->SetSize(w, h, bits);
  s->Fill(s->ColorToPixel(color));
  return s;
}

std::vector<std::uint32_t> PixelsOf(const TCustomDIBX& s) {
  std::vector<std::uint32_t> out;
  for (std::int32_t y = 0; y < s.GetHeight(); ++y) {
    for (std::int32_t x = 0; x < s.GetWidth(); ++x) out.push_back(s.GetPixel(x, y));
  }
  return out;
}

// The rectangle holding every pixel of `s` in `area` that differs from `background`; empty when
// none does.
TRect InkBounds(const TCustomDIBX& s, const TRect& area, std::uint32_t background) {
  TRect ink{};
  bool any = false;
  for (std::int32_t y = std::max(0, area.Top); y < std::min(s.GetHeight(), area.Bottom); ++y) {
    for (std::int32_t x = std::max(0, area.Left); x < std::min(s.GetWidth(), area.Right); ++x) {
      if (s.GetPixel(x, y) == background) continue;
      if (!any) {
        ink = Rect(x, y, x + 1, y + 1);
        any = true;
      }
      ink.Left = std::min(ink.Left, x);
      ink.Top = std::min(ink.Top, y);
      ink.Right = std::max(ink.Right, x + 1);
      ink.Bottom = std::max(ink.Bottom, y + 1);
    }
  }
  return ink;
}

// The runs of columns of rows top..bottom - 1 of `s` that hold a pixel other than 0.
std::vector<std::pair<std::int32_t, std::int32_t>> InkColumns(const TCustomDIBX& s,
                                                              std::int32_t top,
                                                              std::int32_t bottom) {
  std::vector<std::pair<std::int32_t, std::int32_t>> runs;
  for (std::int32_t x = 0; x < s.GetWidth(); ++x) {
    bool ink = false;
    for (std::int32_t y = top; y < bottom && !ink; ++y) ink = s.GetPixel(x, y) != 0;
    if (!ink) continue;
    if (!runs.empty() && runs.back().second == x) {
      runs.back().second = x + 1;
    } else {
      runs.emplace_back(x, x + 1);
    }
  }
  return runs;
}

std::string GoldenFile(const std::string& name) {
  return std::string(ORVI_PAINT_GOLDEN_DIR) + "/" + name + ".png";
}

// Every character of the pages, in page and row order.
std::vector<TWdChar*> CharsOf(const TPages& pages) {
  std::vector<TWdChar*> chars;
  for (const auto& page : pages) {
    for (TWdGlyph* row : page->Children) {
      for (std::int32_t i = 0; i < row->GetChildCount(); ++i) {
        if (auto* ch = dynamic_cast<TWdChar*>(row->GetChild(i))) chars.push_back(ch);
      }
    }
  }
  return chars;
}

class ZuPaintTest : public testing::Test {
 protected:
  void SetUp() override {
    Catalog.List = {{"ＭＳ ゴシック", true, true, SHIFTJIS_CHARSET}};
    PixelFontMan = std::make_unique<TPixelFontManager>();
    const std::string file = Dir.File("paint.qft");
    test::WriteFileBytes(file, test::BuildQft(PaintFace()));
    ASSERT_NE(PixelFontMan->AddFile(file), nullptr);
    FontPixelMan = std::make_unique<TFontPixelManager>(Catalog, Rasterizer);
    m_savedDisplay = SceneDisplay;
    SceneDisplay = &Display;
  }
  void TearDown() override {
    SceneDisplay = m_savedDisplay;
    FontPixelMan.reset();
    PixelFontMan.reset();
  }

  // Lays the markup out over pages of `wrap` x `pageHeight`.
  TPages Build(TZuWord& doc, const std::string& markup, std::int32_t wrap,
               std::int32_t pageHeight) {
    doc.WrapWidth = wrap;
    doc.PageHeight = pageHeight;
    doc.SetMarkup({markup});
    TPages pages;
    doc.Layout(pages, 0, -1);
    return pages;
  }

  TTestCatalog Catalog;
  test::TFakeFontRasterizer Rasterizer;
  test::TTempDir Dir;
  TDepthDisplay Display;

 private:
  TSceneDisplay* m_savedDisplay = nullptr;
};

// ---- The pure parts

TEST(ZuPaintSizes, WorkSurfacesTakeTheLargerHeightWithinTheCaps) {
  struct TCase {
    std::int32_t wrap, pageHeight, documentHeight;
    TWorkSurfaceSize size;
  };
  const TCase cases[] = {
      {200, 60, 100, {200, 100}},        // a short page: the document's page height
      {200, 140, 100, {200, 140}},       // a taller page (paging off): every row has pixels
      {200, 100, 0, {200, 100}},         // no page height
      {0, 100, 100, {0, 100}},           // no width: nothing to render into
      {-5, -7, -9, {0, 0}},              // negative sizes from a record
      {20000, 50, 50, {16384, 50}},      // one side capped
      {100, 30000, 0, {100, 16384}},     // the other
      {16384, 16384, 0, {16384, 1024}},  // the area: 16 Mi pixels
      {4096, std::numeric_limits<std::int32_t>::max(), 0, {4096, 4096}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.wrap << " " << c.pageHeight << " " << c.documentHeight);
    EXPECT_EQ(WorkSurfaceSize(c.wrap, c.pageHeight, c.documentHeight), c.size);
  }
}

TEST(ZuPaintSizes, InlinePictureLevelFromBothAlphas) {
  struct TCase {
    std::int32_t glyph, document, level;
  };
  const TCase cases[] = {
      {255, 255, 255},
      {128, 255, 128},
      {255, 128, 127},
      {255, 0, 0},
      {255, 384, 383},
      {255, 256, 256},
      {255, 511, 510},
      {0, 384, 256},
      {255, -100, 0},       // below 0 draws nothing
      {255, 8500000, 511},  // the product passes int32: worked in 64 bits and held to 511
      {255, std::numeric_limits<std::int32_t>::max(), 511},
      {255, std::numeric_limits<std::int32_t>::min(), 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.glyph << " " << c.document);
    EXPECT_EQ(InlinePictureLevel(c.glyph, c.document), c.level);
  }
}

// ---- Page render: surfaces

TEST_F(ZuPaintTest, PageRenderPreparesSurfacesAtTheDisplayDepthAndReusesThem) {
  for (const std::int32_t depth : {32, 16, 15}) {
    SCOPED_TRACE(depth);
    Display.Depth = depth;
    TZuWord doc;
    auto colour = std::make_unique<TCountingDIBX>();
    auto mask = std::make_unique<TCountingDIBX>();
    TCountingDIBX* c = colour.get();
    TCountingDIBX* m = mask.get();
    doc.Surface = std::move(colour);
    doc.MaskSurface = std::move(mask);
    TPages pages = Build(doc, "ab<BR>cd<CLEAR>ef<BR>gh", 60, 40);
    ASSERT_EQ(pages.size(), 2u);
    pages[0]->Render(true);
    EXPECT_EQ(c->GetWidth(), 60);
    EXPECT_EQ(c->GetHeight(), 40);
    EXPECT_EQ(c->GetBitCount(), depth);
    EXPECT_EQ(m->GetWidth(), 60);
    EXPECT_EQ(m->GetHeight(), 40);
    EXPECT_EQ(m->GetBitCount(), 8);
    EXPECT_EQ(c->Resizes, 1);
    EXPECT_NE(InkBounds(*m, m->GetBoundsRect(), 0), TRect{});
    // An equal page, and the same page again, reuse both surfaces; each render starts clean.
    pages[1]->Render(true);
    pages[0]->Render(false);
    EXPECT_EQ(c->Resizes, 1);
    EXPECT_EQ(m->Resizes, 1);
    // A new depth remakes them.
    Display.Depth = depth == 32 ? 16 : 32;
    pages[0]->Render(false);
    EXPECT_EQ(c->Resizes, 2);
    EXPECT_EQ(c->GetBitCount(), Display.Depth);
  }
}

TEST_F(ZuPaintTest, ResetHidesTheCharactersAndARenderStartsFromClearSurfaces) {
  TZuWord doc;
  TPages pages = Build(doc, "abc", 60, 20);
  std::vector<TWdChar*> chars = CharsOf(pages);
  for (TWdChar* ch : chars) ch->Alpha = 200;
  pages[0]->Render(false);
  for (TWdChar* ch : chars) EXPECT_EQ(ch->Alpha, 200);
  // Something left in the surfaces is gone after the next render.
  doc.Surface->FillRect(Rect(50, 0, 60, 20), 0x123456);
  doc.MaskSurface->FillRect(Rect(50, 0, 60, 20), 77);
  pages[0]->Render(true);
  for (TWdChar* ch : chars) {
    EXPECT_EQ(ch->Alpha, 0);
    EXPECT_FALSE(RectIsEmpty(ch->RenderedRect));
    EXPECT_NE(ch->RenderedGlyph, nullptr);
  }
  EXPECT_EQ(InkBounds(*doc.Surface, Rect(50, 0, 60, 20), 0), TRect{});
  EXPECT_EQ(InkBounds(*doc.MaskSurface, Rect(50, 0, 60, 20), 0), TRect{});
}

TEST_F(ZuPaintTest, APageTallerThanThePageHeightHasPixelsInItsLastRow) {
  TZuWord doc;
  doc.Paging = 0;
  TPages pages = Build(doc, "a<BR>b<BR>c<BR>d<BR>e", 30, 24);
  ASSERT_EQ(pages.size(), 1u);
  ASSERT_EQ(pages[0]->GetChildCount(), 5);
  ASSERT_GT(pages[0]->Height, 24);
  pages[0]->Render(true);
  EXPECT_EQ(doc.Surface->GetHeight(), pages[0]->Height);
  TWdGlyph* last = pages[0]->GetChild(4);
  const TRect lastRow = Rect(0, last->GetSurfaceY(), 30, last->GetSurfaceY() + last->Height);
  EXPECT_NE(InkBounds(*doc.MaskSurface, lastRow, 0), TRect{});
  EXPECT_FALSE(RectIsEmpty(CharsOf(pages).back()->RenderedRect));
}

TEST_F(ZuPaintTest, EmptySurfacesRenderNothingButResetStillHides) {
  TZuWord doc;
  TPages pages = Build(doc, "ab", 40, 20);
  std::vector<TWdChar*> chars = CharsOf(pages);
  pages[0]->Render(false);
  for (TWdChar* ch : chars) ch->Alpha = 255;
  doc.WrapWidth = 0;
  pages[0]->Render(true);
  EXPECT_EQ(doc.Surface->GetWidth(), 0);
  for (TWdChar* ch : chars) {
    EXPECT_EQ(ch->Alpha, 0);
    EXPECT_TRUE(RectIsEmpty(ch->RenderedRect));
  }
}

TEST_F(ZuPaintTest, HugeSizesStayWithinTheSurfaceCaps) {
  TZuWord doc;
  doc.Paging = 0;
  TPages pages = Build(doc, "<FONT SIZE=30000>a</FONT><BR>b", 0, 0);
  ASSERT_EQ(pages.size(), 1u);
  pages[0]->Render(true);
  EXPECT_LE(doc.Surface->GetWidth(), kMaxWorkSurfaceSide);
  EXPECT_LE(doc.Surface->GetHeight(), kMaxWorkSurfaceSide);
  EXPECT_LE(std::int64_t{doc.Surface->GetWidth()} * doc.Surface->GetHeight(),
            kMaxWorkSurfacePixels);
  // The row past the cap renders nothing.
  std::vector<TWdChar*> chars = CharsOf(pages);
  ASSERT_EQ(chars.size(), 2u);
  EXPECT_TRUE(RectIsEmpty(chars[1]->RenderedRect));
  for (TWdChar* ch : chars) ch->Alpha = 255;
  auto target = Surface(64, 64, 32, 0);
  doc.Target = target.get();
  doc.ClipRect = target->GetBoundsRect();
  pages[0]->Paint();
}

// ---- Ruby

TEST_F(ZuPaintTest, RubyCharactersSpreadOverTheirGroupFromItsFirstCharacter) {
  struct TCase {
    const char* what;
    const char* ruby;
    bool fullWidth;
  };
  const TCase cases[] = {{"full-width ruby", "ｒｕｂ", true}, {"half-width ruby", "rub", false}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    TZuWord doc;
    TPages pages = Build(
        doc, std::string("<FONT SIZE=24>x<RUBY VALUE=") + c.ruby + ">漢字</RUBY></FONT>", 200, 60);
    std::vector<TWdChar*> chars = CharsOf(pages);
    ASSERT_EQ(chars.size(), 3u);
    const std::int32_t X = chars[1]->GetSurfaceX();
    ASSERT_EQ(X, 24);
    ASSERT_EQ(chars[1]->Height, 36);  // 24 + 24 div 2
    pages[0]->Render(true);
    // r = 12; u = 48 / 3 / 2 = 8: the cells start at X + 8, 24, 40 less r div 2 (full width) or
    // r div 4, and each glyph lies in its cell as the renderer centres it.
    std::vector<std::pair<std::int32_t, std::int32_t>> expected;
    for (int k = 1; k <= 3; ++k) {
      const std::uint16_t code =
          c.fullWidth
              ? static_cast<std::uint16_t>(static_cast<unsigned char>(c.ruby[2 * (k - 1)]) << 8 |
                                           static_cast<unsigned char>(c.ruby[2 * (k - 1) + 1]))
              : static_cast<std::uint16_t>(c.ruby[k - 1]);
      const std::int32_t cellX = (2 * k - 1) * 8 + X - (c.fullWidth ? 6 : 3);
      const platform::TGlyphMetrics m = test::TFakeFontRasterizer::MetricsOf(code, 12, 0);
      const auto w = static_cast<std::int32_t>(m.BlackBoxX);
      const std::int32_t extra = m.CellIncX - w - m.GlyphOriginX;
      const std::int32_t shift = GlyphCentringShift(
          12, 12, w, m.GlyphOriginX, extra, Rasterizer.CharAbcWidths("ＭＳ ゴシック", 12, 0, code));
      expected.emplace_back(cellX + shift + m.GlyphOriginX, cellX + shift + m.GlyphOriginX + w);
    }
    EXPECT_EQ(InkColumns(*doc.MaskSurface, 0, 12), expected);
    // Both kanji hold their whole box with the ruby above; the plain character only its ink.
    for (int i = 1; i <= 2; ++i) {
      EXPECT_EQ(chars[i]->RenderedRect,
                Rect(chars[i]->GetSurfaceX(), 0, chars[i]->GetSurfaceX() + 24, 36));
    }
    // The second kanji alone draws no ruby, only its own glyph below the ruby band.
    doc.MaskSurface->Fill(0);
    chars[2]->Render(false);
    EXPECT_TRUE(InkColumns(*doc.MaskSurface, 0, 12).empty());
    EXPECT_FALSE(InkColumns(*doc.MaskSurface, 12, 36).empty());
    doc.MaskSurface->Fill(0);
    chars[1]->Render(false);
    EXPECT_EQ(InkColumns(*doc.MaskSurface, 0, 12), expected);
  }
}

// ---- Outline runs

TEST_F(ZuPaintTest, EqualOutlinesDrawOneRunAndADifferentOneBreaksIt) {
  struct TCase {
    const char* what;
    const char* markup;
    // The run flags each character must be drawn with: first (shift shadow left), last
    // (shorten right).
    std::vector<std::pair<bool, bool>> flags;
  };
  const TCase cases[] = {
      {"three equal",
       "<FONT NAME=PaintPixel SIZE=20 BORDER=2 SHADOW=2>０１０</FONT>",
       {{true, false}, {false, false}, {false, true}}},
      {"a wider border in the middle",
       "<FONT NAME=PaintPixel SIZE=20 BORDER=2 SHADOW=2>０<FONT BORDER=3>１</FONT>０</FONT>",
       {{true, true}, {true, true}, {true, true}}},
      {"another shadow colour at the end",
       "<FONT NAME=PaintPixel SIZE=20 BORDER=2 SHADOW=2>０１<FONT SCOLOR=#00FF00>０</FONT></FONT>",
       {{true, false}, {false, true}, {true, true}}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    TZuWord doc;
    doc.DefaultShadowColor = 0x202020;
    TPages pages = Build(doc, c.markup, 120, 40);
    pages[0]->Render(true);
    std::vector<TWdChar*> chars = CharsOf(pages);
    ASSERT_EQ(chars.size(), c.flags.size());
    // The same glyphs drawn by hand with the expected flags give the same surfaces.
    auto colour = Surface(doc.Surface->GetWidth(), doc.Surface->GetHeight(), 32, 0);
    auto mask = Surface(doc.Surface->GetWidth(), doc.Surface->GetHeight(), 8, 0);
    for (std::size_t i = 0; i < chars.size(); ++i) {
      TWdChar& ch = *chars[i];
      const std::int32_t sc = ch.GetShadowColor() == -1 ? 0x202020 : ch.GetShadowColor();
      TRect covered;
      ch.RenderedGlyph->Draw(*colour, *mask, covered, colour->ColorToPixel(sc),
                             colour->ColorToPixel(0x808080), colour->ColorToPixel(0),
                             c.flags[i].second, c.flags[i].first, ch.GetShadow(), ch.GetBorder(),
                             Rect(ch.GetSurfaceX(), ch.GetSurfaceY(), ch.GetSurfaceX() + ch.Width,
                                  ch.GetSurfaceY() + ch.Height));
      EXPECT_EQ(ch.RenderedRect, covered) << i;
    }
    EXPECT_EQ(PixelsOf(*doc.Surface), PixelsOf(*colour));
    EXPECT_EQ(PixelsOf(*doc.MaskSurface), PixelsOf(*mask));
  }
}

// ---- Colours, links and hover

TEST_F(ZuPaintTest, TextColourByHoverLinkAndDefault) {
  TZuWord doc;
  doc.DefaultColor = 0x112233;
  doc.LinkColor = 0x0000FF;
  doc.HoverColor = 0x00FF00;
  TPages pages =
      Build(doc, "a<A HREF=go>b<FONT COLOR=#FFFF00>c</FONT></A><FONT COLOR=#00FFFF>d", 100, 20);
  std::vector<TWdChar*> chars = CharsOf(pages);
  ASSERT_EQ(chars.size(), 4u);
  struct TCase {
    std::size_t index;
    std::uint8_t hover;
    std::int32_t color;
  };
  const TCase cases[] = {
      {0, 0, 0x112233}, {1, 0, 0x0000FF}, {2, 0, 0x00FFFF}, {3, 0, 0xFFFF00},
      {0, 1, 0x00FF00}, {1, 1, 0x00FF00}, {2, 1, 0x00FF00},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.index << " hover " << int{c.hover});
    chars[c.index]->Hover = c.hover;
    EXPECT_EQ(chars[c.index]->TextColor(), c.color);
    chars[c.index]->Hover = 0;
  }
}

// The pixels of `s` inside the character's rendered rectangle where its coverage is full.
std::vector<std::uint32_t> SolidPixels(const TZuWord& doc, const TWdChar& ch,
                                       const TCustomDIBX& s) {
  std::vector<std::uint32_t> out;
  const TRect r = ch.RenderedRect;
  for (std::int32_t y = r.Top; y < r.Bottom; ++y) {
    for (std::int32_t x = r.Left; x < r.Right; ++x) {
      if (doc.MaskSurface->GetPixel(x, y) == 255) out.push_back(s.GetPixel(x, y));
    }
  }
  return out;
}

// The target as the characters' coverage in one colour each paints it at full alpha.
std::unique_ptr<TDIBX> PaintedInColours(const TZuWord& doc, const std::vector<TWdChar*>& chars,
                                        const std::vector<std::int32_t>& colors) {
  auto expected = Surface(doc.Surface->GetWidth(), doc.Surface->GetHeight(), 32, 0xFFFFFF);
  for (std::size_t i = 0; i < chars.size(); ++i) {
    const TRect r = chars[i]->RenderedRect;
    expected->DrawColorMasked(r.Left, r.Top, *doc.MaskSurface, r, false, false,
                              expected->ColorToPixel(colors[i]), 255);
  }
  return expected;
}

TEST_F(ZuPaintTest, ALinkedCharacterIsUnderlinedInTheLinkColourAndInTheHoverColourWhenHovered) {
  TZuWord doc;
  doc.LinkColor = 0x0000FF;
  doc.HoverColor = 0x00FF00;
  TPages pages = Build(doc, "<A HREF=go>字</A>字", 48, 24);
  std::vector<TWdChar*> chars = CharsOf(pages);
  ASSERT_EQ(chars.size(), 2u);
  auto target = Surface(48, 24, 32, 0xFFFFFF);
  doc.Target = target.get();
  doc.ClipRect = target->GetBoundsRect();
  pages[0]->Render(false);
  for (TWdChar* ch : chars) ch->Alpha = 255;
  EXPECT_EQ(chars[0]->RenderedGlyph->Flags & kGlyphUnderline, kGlyphUnderline);
  EXPECT_GT(chars[0]->RenderedGlyph->UnderlineSize, 0);
  EXPECT_EQ(chars[1]->RenderedGlyph->Flags & kGlyphUnderline, 0);
  // The underline is a band below the glyph's ink: the linked character's rectangle reaches lower.
  EXPECT_GT(chars[0]->RenderedRect.Bottom, chars[1]->RenderedRect.Bottom);
  const std::vector<std::uint32_t> link = SolidPixels(doc, *chars[0], *doc.Surface);
  ASSERT_FALSE(link.empty());
  for (std::uint32_t p : link) EXPECT_EQ(p, doc.Surface->ColorToPixel(0x0000FF));
  pages[0]->Paint();
  EXPECT_EQ(PixelsOf(*target), PixelsOf(*PaintedInColours(doc, chars, {0x0000FF, 0})));

  // Hover, set as the link highlight sets it: the glyph is erased and rendered again.
  chars[0]->Hover = 1;
  chars[0]->Erase();
  chars[0]->Render(false);
  const std::vector<std::uint32_t> hover = SolidPixels(doc, *chars[0], *doc.Surface);
  ASSERT_FALSE(hover.empty());
  for (std::uint32_t p : hover) EXPECT_EQ(p, doc.Surface->ColorToPixel(0x00FF00));
  target->Fill(target->ColorToPixel(0xFFFFFF));
  pages[0]->Paint();
  EXPECT_EQ(PixelsOf(*target), PixelsOf(*PaintedInColours(doc, chars, {0x00FF00, 0})));
}

// The page's link highlight, pointed at the linked character and then away, repaints it in the
// hover colour and back in the link colour; the plain character keeps its colour throughout.
TEST_F(ZuPaintTest, TheLinkHighlightRepaintsTheRunInTheHoverColourAndBack) {
  TZuWord doc;
  doc.LinkColor = 0x0000FF;
  doc.HoverColor = 0x00FF00;
  TPages pages = Build(doc, "<A HREF=go>字</A>字", 48, 24);
  std::vector<TWdChar*> chars = CharsOf(pages);
  ASSERT_EQ(chars.size(), 2u);
  auto target = Surface(48, 24, 32, 0xFFFFFF);
  doc.Target = target.get();
  doc.ClipRect = target->GetBoundsRect();
  pages[0]->Render(false);
  for (TWdChar* ch : chars) ch->Alpha = 255;
  const auto paint = [&] {
    target->Fill(target->ColorToPixel(0xFFFFFF));
    pages[0]->Paint();
    return PixelsOf(*target);
  };
  const std::int32_t x = chars[0]->X + chars[0]->Width / 2;
  const std::int32_t y = chars[0]->Y + chars[0]->Height / 2;
  ASSERT_EQ(pages[0]->HitTest(x, y), chars[0]);
  pages[0]->HoverLink(x, y);
  EXPECT_EQ(chars[0]->Hover, 1);
  EXPECT_EQ(pages[0]->GetHoverLinkText(), chars[0]->GetText());
  EXPECT_EQ(paint(), PixelsOf(*PaintedInColours(doc, chars, {0x00FF00, 0})));
  pages[0]->HoverLink(-1, -1);
  EXPECT_EQ(chars[0]->Hover, 0);
  EXPECT_EQ(paint(), PixelsOf(*PaintedInColours(doc, chars, {0x0000FF, 0})));
}

TEST_F(ZuPaintTest, EraseClearsTheColourBoxOnly) {
  TZuWord doc;
  TPages pages = Build(doc, "<FONT BORDER=1>ab</FONT>", 40, 20);
  pages[0]->Render(false);
  std::vector<TWdChar*> chars = CharsOf(pages);
  const std::vector<std::uint32_t> maskBefore = PixelsOf(*doc.MaskSurface);
  const TRect box =
      Rect(chars[0]->GetSurfaceX(), chars[0]->GetSurfaceY(),
           chars[0]->GetSurfaceX() + chars[0]->Width, chars[0]->GetSurfaceY() + chars[0]->Height);
  ASSERT_NE(InkBounds(*doc.Surface, box, 0), TRect{});
  const TRect second = Rect(box.Right, 0, 40, 20);
  const TRect secondInk = InkBounds(*doc.Surface, second, 0);
  chars[0]->Erase();
  EXPECT_EQ(InkBounds(*doc.Surface, box, 0), TRect{});
  EXPECT_EQ(InkBounds(*doc.Surface, second, 0), secondInk);
  EXPECT_EQ(PixelsOf(*doc.MaskSurface), maskBefore);
}

// ---- Character paint

TEST_F(ZuPaintTest, PaintChoosesTheDrawByOutlineAndAlpha) {
  struct TCase {
    const char* what;
    const char* markup;
    std::int32_t alpha;
    TRecordedOp op;
  };
  const TCase cases[] = {
      {"plain", "a", 255, TRecordedOp::DrawColorMasked},
      {"plain, fading", "a", 100, TRecordedOp::DrawColorMasked},
      {"bordered", "<FONT BORDER=1>a", 255, TRecordedOp::DrawMasked},
      {"shadowed, fading", "<FONT SHADOW=1>a", 100, TRecordedOp::DrawAlphaMasked},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    TZuWord doc;
    doc.XOrigin = 5;
    doc.YOrigin = 7;
    TPages pages = Build(doc, c.markup, 40, 20);
    pages[0]->Render(false);
    TWdChar* ch = CharsOf(pages)[0];
    ch->Alpha = c.alpha;
    TRecordingDIBX target;
    target.SetSize(100, 100, 32);
    doc.Target = &target;
    doc.ClipRect = target.GetBoundsRect();
    pages[0]->Paint();
    ASSERT_EQ(target.Calls.size(), 1u);
    const test::TRecordedCall& call = target.Calls[0];
    EXPECT_EQ(call.Op, c.op);
    EXPECT_EQ(call.X, ch->RenderedRect.Left + 5);
    EXPECT_EQ(call.Y, ch->RenderedRect.Top + 7);
    EXPECT_EQ(call.Src, ch->RenderedRect);
    EXPECT_EQ(call.Mask, doc.MaskSurface.get());
    if (c.op == TRecordedOp::DrawColorMasked) {
      EXPECT_EQ(call.Pixel, target.ColorToPixel(0));
    } else {
      EXPECT_EQ(call.Source, doc.Surface.get());
    }
    if (c.op != TRecordedOp::DrawMasked) {
      EXPECT_EQ(call.Alpha, c.alpha);
    }
  }
}

TEST_F(ZuPaintTest, AlphaZeroPaintsNothingAndPlainTextNeedsOnlyTheMask) {
  TZuWord doc;
  TPages pages = Build(doc, "<FONT NAME=PaintPixel SIZE=20>０１．</FONT>", 60, 24);
  pages[0]->Render(false);
  std::vector<TWdChar*> chars = CharsOf(pages);
  auto target = Surface(60, 24, 32, 0x336699);
  doc.Target = target.get();
  doc.ClipRect = target->GetBoundsRect();
  const std::vector<std::uint32_t> blank = PixelsOf(*target);
  pages[0]->Paint();
  EXPECT_EQ(PixelsOf(*target), blank);
  for (TWdChar* ch : chars) ch->Alpha = 180;
  pages[0]->Paint();
  const std::vector<std::uint32_t> painted = PixelsOf(*target);
  EXPECT_NE(painted, blank);
  // The colour surface is never read for plain text: left at 0 it gives the same picture.
  doc.Surface->Fill(0);
  target->Fill(target->ColorToPixel(0x336699));
  pages[0]->Paint();
  EXPECT_EQ(PixelsOf(*target), painted);
}

TEST_F(ZuPaintTest, PaintClipsToTheDisplayAreaAfterAScroll) {
  // Four rows of 20 pixels, paging off, a display area 40 high scrolled down by 10: row 1 is
  // shown whole, row 2 straddles the bottom edge, row 3 lies below it.
  TZuWord doc;
  doc.Paging = 0;
  doc.XOrigin = 10;
  doc.YOrigin = 50;
  TPages pages = Build(doc, "<FONT SIZE=20>口<BR>口<BR>口<BR>口</FONT>", 30, 40);
  ASSERT_EQ(pages.size(), 1u);
  pages[0]->ScrollOffset = 10;
  pages[0]->Render(false);
  std::vector<TWdChar*> chars = CharsOf(pages);
  ASSERT_EQ(chars.size(), 4u);
  for (TWdChar* ch : chars) ch->Alpha = 255;
  auto target = Surface(60, 140, 32, 0xFFFFFF);
  doc.Target = target.get();
  doc.ClipRect = target->GetBoundsRect();
  pages[0]->Paint();
  const std::uint32_t white = target->ColorToPixel(0xFFFFFF);
  // Nothing outside the display area.
  EXPECT_EQ(InkBounds(*target, Rect(0, 0, 60, 50), white), TRect{});
  EXPECT_EQ(InkBounds(*target, Rect(0, 90, 60, 140), white), TRect{});
  // The straddling row paints its rows above the edge, as the unclipped glyph has them.
  const TRect straddle = Rect(10, 80, 40, 90);
  const TRect ink = InkBounds(*target, straddle, white);
  const TRect rendered = chars[2]->RenderedRect;
  ASSERT_GT(rendered.Bottom + 40, 90);  // its glyph does reach past the edge
  EXPECT_EQ(ink.Top, rendered.Top + 40);
  EXPECT_EQ(ink.Bottom, 90);
  for (std::int32_t y = ink.Top; y < 90; ++y) {
    for (std::int32_t x = rendered.Left; x < rendered.Right; ++x) {
      const std::uint8_t m = static_cast<std::uint8_t>(doc.MaskSurface->GetPixel(x, y - 40));
      if (m == 255) {
        EXPECT_EQ(target->GetPixel(x + 10, y), target->ColorToPixel(0));
      }
      if (m == 0) {
        EXPECT_EQ(target->GetPixel(x + 10, y), white);
      }
    }
  }
  // The row below asks for no draw at all.
  TRecordingDIBX recorder;
  recorder.SetSize(60, 140, 32);
  doc.Target = &recorder;
  chars[3]->Paint();
  EXPECT_TRUE(recorder.Calls.empty());
  chars[2]->Paint();
  ASSERT_EQ(recorder.Calls.size(), 1u);
  EXPECT_EQ(recorder.Calls[0].Src.Bottom, 50);  // cut as the screen rectangle was
  EXPECT_EQ(recorder.Calls[0].Src.Top, rendered.Top);
}

// A character that counts the paints it is asked for.
class TCountedChar : public TWdChar {
 public:
  explicit TCountedChar(TZuWord& doc) : TWdChar(doc) {}
  void Paint() override {
    ++Paints;
    TWdChar::Paint();
  }
  int Paints = 0;
};

TEST_F(ZuPaintTest, ARowOutsideTheClipIsNotAskedToPaint) {
  TZuWord doc;
  doc.WrapWidth = 40;
  doc.PageHeight = 100;
  std::vector<TCountedChar*> chars;
  for (int i = 0; i < 3; ++i) {
    if (i > 0) doc.AddGlyph(std::make_unique<TWdOpeReturn>(doc));
    auto ch = std::make_unique<TCountedChar>(doc);
    ch->Code = 'a';
    chars.push_back(static_cast<TCountedChar*>(doc.AddGlyph(std::move(ch))));
  }
  TPages pages;
  doc.Layout(pages, 0, -1);
  ASSERT_EQ(pages[0]->GetChildCount(), 3);
  auto target = Surface(40, 100, 32, 0);
  doc.Target = target.get();
  // The clip covers row 1 only (rows are 12 high); touching edges do not meet.
  doc.ClipRect = Rect(0, 12, 40, 24);
  pages[0]->Paint();
  EXPECT_EQ(chars[0]->Paints, 0);
  EXPECT_EQ(chars[1]->Paints, 1);
  EXPECT_EQ(chars[2]->Paints, 0);
  doc.ClipRect = Rect(0, 0, 40, 100);
  pages[0]->Paint();
  EXPECT_EQ(chars[0]->Paints + chars[1]->Paints + chars[2]->Paints, 4);
}

TEST_F(ZuPaintTest, ManyDistinctCharactersRenderAndPaint) {
  // More characters than the glyph cache keeps: each holds its own record.
  std::string text;
  for (int i = 0; i < 300; ++i) {
    const int code = 0x889F + i;  // kanji rows of the first level
    const int lead = code >> 8;
    int trail = code & 0xFF;
    if (trail == 0x7F || trail > 0xFC) continue;
    text += static_cast<char>(lead);
    text += static_cast<char>(trail);
  }
  TZuWord doc;
  TPages pages = Build(doc, "<FONT BORDER=1 SHADOW=1>" + text, 16 * 20, 16 * 20);
  pages[0]->Render(true);
  std::vector<TWdChar*> chars = CharsOf(pages);
  ASSERT_GT(chars.size(), kGlyphCacheSize);
  auto target = Surface(16 * 20, 16 * 20, 32, 0xFFFFFF);
  doc.Target = target.get();
  doc.ClipRect = target->GetBoundsRect();
  for (TWdChar* ch : chars) {
    EXPECT_FALSE(RectIsEmpty(ch->RenderedRect));
    ch->Alpha = 128;
  }
  for (const auto& page : pages) page->Paint();
  EXPECT_NE(InkBounds(*target, target->GetBoundsRect(), target->ColorToPixel(0xFFFFFF)), TRect{});
}

// ---- Goldens, and the layout's positions

TEST_F(ZuPaintTest, GoldenPagesAtEveryDepth) {
  const char* markup =
      "<FONT NAME=PaintPixel SIZE=20 COLOR=#DC1E3C BCOLOR=#FAFAFA SCOLOR=#28285A BORDER=2 "
      "SHADOW=2><U>０１．</U><S>１０</S></FONT><BR>"
      "<FONT NAME=PaintPixel SIZE=20>０<A HREF=x>１．</A></FONT>";
  for (const std::int32_t bits : {32, 16, 15}) {
    const std::string name = "page_border2_shadow2_" + std::to_string(bits);
    SCOPED_TRACE(name);
    Display.Depth = bits;
    TZuWord doc;
    doc.LinkColor = 0xC08000;
    doc.XOrigin = 3;
    doc.YOrigin = 2;
    TPages pages = Build(doc, markup, 140, 60);
    ASSERT_EQ(pages.size(), 1u);
    pages[0]->Render(true);
    std::vector<TWdChar*> chars = CharsOf(pages);
    for (std::size_t i = 0; i < chars.size(); ++i) chars[i]->Alpha = i % 3 == 2 ? 160 : 255;
    auto target = Surface(146, 64, bits, 0x805030);
    doc.Target = target.get();
    doc.ClipRect = target->GetBoundsRect();
    pages[0]->Paint();
    EXPECT_TRUE(test::MatchesGolden(GoldenFile(name), test::PictureOf(*target)));

    // Each character drawn alone inks only inside the box its row and its own position give.
    for (TWdChar* ch : chars) {
      TWdGlyph* row = ch->Parent;
      ASSERT_NE(row, nullptr);
      const std::int32_t left = row->X + ch->X;
      const std::int32_t top = row->Y + ch->Y;
      const TRect box = Rect(left, top, left + ch->Width, top + ch->Height);
      doc.MaskSurface->Fill(0);
      ch->Render(false);
      const TRect ink = InkBounds(*doc.MaskSurface, doc.MaskSurface->GetBoundsRect(), 0);
      ASSERT_FALSE(RectIsEmpty(ink));
      EXPECT_EQ(IntersectRects(ink, box), ink) << ch->GetText();
    }
  }
}

// ---- Inline pictures

// A layered image of one 4 x 3 frame, 24 bits, optionally with an alpha plane or a key colour.
test::TBytes PictureFile(bool alphaPlane, std::int32_t keyRgb) {
  TTeskFrameList list;
  TTeskFrame& frame = list.AddFrame();
  frame.Composite.SetSize(4, 3, 24);
  for (std::int32_t y = 0; y < 3; ++y) {
    for (std::int32_t x = 0; x < 4; ++x) {
      frame.Composite.SetPixel(x, y, static_cast<std::uint32_t>(0x204080 + x * 0x100010 + y * 8));
    }
  }
  if (alphaPlane) {
    frame.Composite.CreateAlpha();
    for (std::int32_t y = 0; y < 3; ++y) {
      for (std::int32_t x = 0; x < 4; ++x) {
        frame.Composite.AlphaPlane()->SetPixel(x, y, static_cast<std::uint32_t>(x * 80));
      }
    }
  }
  frame.TransColor = -1;
  if (keyRgb >= 0) {
    // The key is the first pixel's colour, stored as a Windows colour.
    frame.Composite.SetPixel(0, 0, 0x00FF00);
    frame.TransRGB = keyRgb;
    frame.TransColor = 0x00FF00;
  }
  TMemoryStream s;
  list.SaveToStream(s, 0, 70);
  return test::Contents(s);
}

class ZuPaintPictures : public ZuPaintTest {
 protected:
  void SetUp() override {
    ZuPaintTest::SetUp();
    m_savedCache = TeskMan;
    TeskMan = &Cache;
  }
  void TearDown() override {
    TeskMan = m_savedCache;
    ZuPaintTest::TearDown();
  }

  test::TScriptWorld World{false};
  TTeskCollection Cache;  // outlives the documents, which give their pictures back to it

 private:
  TTeskCollection* m_savedCache = nullptr;
};

TEST_F(ZuPaintPictures, DocumentAlphaSetsTheLevelAndThePlaneTheDraw) {
  test::WriteFileBytes(World.Dir.File("plane.tsk"), PictureFile(true, -1));
  test::WriteFileBytes(World.Dir.File("flat.tsk"), PictureFile(false, -1));
  test::WriteFileBytes(World.Dir.File("keyed.tsk"), PictureFile(false, 0x00FF00));
  struct TCase {
    const char* source;
    std::int32_t glyphAlpha, documentAlpha;
    TRecordedOp op;
    std::int32_t level;  // the alpha or level of the draw; -1 for a draw without one
    bool transparent;
  };
  const TCase cases[] = {
      {"plane.tsk", 255, 255, TRecordedOp::DrawMasked, -1, false},
      {"plane.tsk", 255, 128, TRecordedOp::DrawAlphaMasked, 127, false},
      {"plane.tsk", 255, 384, TRecordedOp::DrawAddMasked, 127, false},
      {"flat.tsk", 255, 255, TRecordedOp::Draw, -1, false},
      {"flat.tsk", 255, 128, TRecordedOp::DrawAlpha, 127, false},
      {"flat.tsk", 255, 384, TRecordedOp::DrawAdd, 127, false},
      {"flat.tsk", 100, 255, TRecordedOp::DrawAlpha, 100, false},
      {"keyed.tsk", 255, 255, TRecordedOp::Draw, -1, true},
      {"keyed.tsk", 255, 128, TRecordedOp::DrawAlpha, 127, true},
      {"keyed.tsk", 255, 384, TRecordedOp::DrawAdd, 127, true},
      {"flat.tsk", 255, 8500000, TRecordedOp::DrawAdd, 255, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.source << " " << c.glyphAlpha << " " << c.documentAlpha);
    TZuWord doc;
    doc.XOrigin = 4;
    doc.YOrigin = 6;
    TPages pages = Build(doc, std::string("a<IMG SRC=") + c.source + ">", 40, 20);
    auto* img = dynamic_cast<TWdImg*>(pages[0]->GetChild(0)->GetChild(1));
    ASSERT_NE(img, nullptr);
    ASSERT_NE(img->Pictures, nullptr);
    pages[0]->Render(true);
    EXPECT_EQ(img->Alpha, 0);
    img->Alpha = c.glyphAlpha;
    doc.Alpha = c.documentAlpha;
    TRecordingDIBX target;
    target.SetSize(60, 40, 32);
    doc.Target = &target;
    doc.ClipRect = target.GetBoundsRect();
    pages[0]->Paint();  // the character is still hidden: only the picture draws
    ASSERT_EQ(target.Calls.size(), 1u);
    const test::TRecordedCall& call = target.Calls[0];
    EXPECT_EQ(call.Op, c.op);
    EXPECT_EQ(call.X, img->GetScreenX());
    EXPECT_EQ(call.Y, img->GetScreenY());
    EXPECT_EQ(call.Src, Rect(0, 0, 4, 3));
    EXPECT_EQ(call.Source, img->Pictures->GetFrame(0)->GetSurface());
    if (c.level >= 0) {
      EXPECT_EQ(call.Alpha, c.level);
    }
    const bool masked = c.op == TRecordedOp::DrawMasked || c.op == TRecordedOp::DrawAlphaMasked ||
                        c.op == TRecordedOp::DrawAddMasked;
    if (masked) {
      EXPECT_EQ(call.Mask, img->Pictures->GetFrame(0)->GetMask());
    } else {
      EXPECT_EQ(call.Transparent, c.transparent);
    }
  }
}

TEST_F(ZuPaintPictures, AKeyedPictureLeavesItsKeyTransparentAndAlphaZeroDrawsNothing) {
  test::WriteFileBytes(World.Dir.File("keyed.tsk"), PictureFile(false, 0x00FF00));
  for (const std::int32_t documentAlpha : {255, 128, 384, 0}) {
    SCOPED_TRACE(documentAlpha);
    TZuWord doc;
    TPages pages = Build(doc, "<IMG SRC=keyed.tsk>", 40, 20);
    auto* img = dynamic_cast<TWdImg*>(pages[0]->GetChild(0)->GetChild(0));
    ASSERT_NE(img, nullptr);
    img->Alpha = 255;
    doc.Alpha = documentAlpha;
    auto target = Surface(40, 20, 32, 0x102030);
    const std::uint32_t background = target->GetPixel(0, 0);
    doc.Target = target.get();
    doc.ClipRect = target->GetBoundsRect();
    pages[0]->Paint();
    const std::int32_t x = img->GetScreenX();
    const std::int32_t y = img->GetScreenY();
    EXPECT_EQ(target->GetPixel(x, y), background);
    if (documentAlpha == 0) {
      EXPECT_EQ(InkBounds(*target, target->GetBoundsRect(), background), TRect{});
    } else {
      EXPECT_NE(target->GetPixel(x + 1, y), background);
    }
  }
}

}  // namespace
}  // namespace orvi
