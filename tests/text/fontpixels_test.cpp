// The glyph renderer over the test rasteriser and generated pixel-font files: the level tables,
// the cache and its eviction, where each glyph comes from, the pixel-path and outline metrics,
// the refused-format retry, the installed-face list and the face list offered to scripts.

#include "text/fontpixels/fontpixels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/fontnames.h"
#include "graphics/dibx_memory.h"
#include "support/error_of.h"
#include "support/fake_font_rasterizer.h"
#include "support/list_font_catalog.h"
#include "support/qft_writer.h"
#include "support/temp_dir.h"
#include "text/packfonts.h"

namespace orvi {
namespace {

using platform::GGO_BITMAP;
using platform::GGO_GRAY8_BITMAP;
using platform::TFontFace;
using platform::TGlyphMetrics;
using test::TFakeFontRasterizer;
using test::TQftFace;
using test::TQftGlyph;

constexpr const char* kGothic = "ＭＳ ゴシック";
constexpr const char* kPGothic = "ＭＳ Ｐゴシック";
constexpr const char* kMincho = "ＭＳ 明朝";
constexpr const char* kPMincho = "ＭＳ Ｐ明朝";
constexpr const char* kVl = "VL ゴシック";
constexpr const char* kBoth = "Both Face";
constexpr const char* kVertical = "@ＭＳ ゴシック";
constexpr const char* kPixelOnly = "PixelOnly";

using TTestCatalog = test::TListFontCatalog;

TFontFace Face(const char* name, bool fixed, std::uint8_t charset = SHIFTJIS_CHARSET) {
  return {name, true, fixed, charset};
}

std::vector<TFontFace> AllFaces() {
  return {Face(kVl, true),       Face(kPMincho, false),       Face(kGothic, true),
          Face(kBoth, false),    Face(kVertical, true),       Face(kMincho, true),
          Face(kPGothic, false), Face("Latin Sans", false, 0)};
}

// The pixel of the glyph's bitmap at (x, y).
std::uint8_t Px(const TFontPixel& g, int x, int y) {
  return g.Surface->Lock(0, y)[x];
}

std::set<std::uint8_t> ValuesOf(const TFontPixel& g) {
  std::set<std::uint8_t> values;
  for (int y = 0; y < g.GetHeight(); ++y) {
    for (int x = 0; x < g.GetWidth(); ++x) values.insert(Px(g, x, y));
  }
  return values;
}

// A hand-made pixel glyph whose origin lies left of the pen, and one below the ascent.
TQftGlyph HandGlyph(std::uint16_t code, std::int16_t originX, std::int16_t originY,
                    std::int16_t cellIncX) {
  TQftGlyph g;
  g.Code = code;
  g.Width = 5;
  g.Height = 3;
  g.OriginX = originX;
  g.OriginY = originY;
  g.CellIncX = cellIncX;
  for (int i = 0; i < 15; ++i) g.Pixels.push_back(static_cast<std::uint8_t>(10 + 16 * i));
  return g;
}

TQftFace HandFace(const std::string& name, std::int32_t size, std::uint8_t listed = 1) {
  TQftFace face;
  face.Face = name;
  face.Size = size;
  face.Listed = listed;
  face.Ascent = 21;
  face.UnderscoreSize = 2;
  face.StrikeoutPosition = 7;
  face.StrikeoutSize = 3;
  face.Glyphs = {HandGlyph(0x41, -2, 20, 9), HandGlyph(0x42, 3, 30, 6)};
  return face;
}

class FontPixelsTest : public testing::Test {
 protected:
  void SetUp() override {
    Catalog.List = AllFaces();
    PixelFontMan = std::make_unique<TPixelFontManager>();
  }
  void TearDown() override { PixelFontMan.reset(); }

  void AddPixelFace(const TQftFace& face) {
    const std::string file = Dir.File("f" + std::to_string(m_files++) + ".qft");
    test::WriteFileBytes(file, test::BuildQft(face));
    ASSERT_NE(PixelFontMan->AddFile(file), nullptr) << face.Face;
  }
  // The usual pixel faces, in this registration order.
  void AddPixelFaces() {
    AddPixelFace(HandFace(kPixelOnly, 24));
    AddPixelFace(HandFace(kBoth, 24));
    AddPixelFace(HandFace(kVl, 24));
    AddPixelFace(HandFace("vl ゴシック", 16));  // an installed face but for ASCII case
    AddPixelFace(HandFace("Hidden", 24, 0));
    AddPixelFace(HandFace("Second Pixel", 24));
    AddPixelFace(HandFace(kPixelOnly, 16));
  }
  TFontPixelManager& Manager() {
    if (!m_manager) m_manager = std::make_unique<TFontPixelManager>(Catalog, Fake);
    return *m_manager;
  }

  TTestCatalog Catalog;
  TFakeFontRasterizer Fake;
  test::TTempDir Dir;

 private:
  std::unique_ptr<TFontPixelManager> m_manager;
  int m_files = 0;
};

TEST(FontPixelTables, FormatsAndCoverageOfEachLevel) {
  EXPECT_EQ(GlyphFormatTable, (std::array<std::uint32_t, 4>{1, 4, 5, 6}));
  const std::vector<std::uint8_t> level1 = {0, 79, 127, 207, 255};
  const std::vector<std::uint8_t> level2 = {0,   43,  55,  67,  79,  91,  103, 115, 159,
                                            171, 183, 195, 207, 219, 231, 243, 255};
  for (std::uint32_t v = 0; v < level1.size(); ++v) EXPECT_EQ(GrayLevel(1, v), level1[v]) << v;
  for (std::uint32_t v = 0; v < level2.size(); ++v) EXPECT_EQ(GrayLevel(2, v), level2[v]) << v;
  const std::pair<std::uint32_t, std::uint8_t> level3[] = {
      {0, 0}, {1, 18}, {7, 36}, {8, 55}, {23, 100}, {24, 119}, {39, 164}, {40, 183}, {64, 255}};
  for (const auto& [raw, coverage] : level3) EXPECT_EQ(GrayLevel(3, raw), coverage) << raw;
  // Level 0 is a bit; a raw value past a level's range is full coverage, never past the row.
  EXPECT_EQ(GrayLevel(0, 0), 0);
  EXPECT_EQ(GrayLevel(0, 1), 255);
  EXPECT_EQ(GrayLevel(1, 5), 255);
  EXPECT_EQ(GrayLevel(3, 200), 255);
}

TEST_F(FontPixelsTest, AntiAliasLevelIsHeldToItsRange) {
  TFontPixelManager& m = Manager();
  EXPECT_EQ(m.AntiAliasLevel(), 3);
  const std::pair<int, int> cases[] = {{-5, 0}, {0, 0}, {2, 2}, {3, 3}, {4, 3}, {1 << 30, 3}};
  for (const auto& [set, held] : cases) {
    m.SetAntiAliasLevel(set);
    EXPECT_EQ(m.AntiAliasLevel(), held) << set;
    // A glyph made at any level indexes the tables safely.
    EXPECT_GT(m.GetGlyph(0x8969, kGothic, 0, 24 + held)->GetWidth(), 0);
  }
}

// Every pixel is the level's coverage of the rasteriser's raw value; the fake's ramp reaches
// every raw value of each format in a 96-pixel box.
TEST_F(FontPixelsTest, EachLevelGivesOnlyItsCoverageValues) {
  TFontPixelManager& m = Manager();
  const std::size_t counts[] = {2, 5, 17, 65};
  for (int level = 0; level <= 3; ++level) {
    SCOPED_TRACE(level);
    m.SetAntiAliasLevel(level);
    const TFontPixelRef g = m.GetGlyph(0x8969, kGothic, 0, 96);
    ASSERT_GT(g->GetWidth(), 64);
    for (int y = 0; y < g->GetHeight(); ++y) {
      for (int x = 0; x < g->GetWidth(); ++x) {
        const std::uint8_t raw = TFakeFontRasterizer::RampValue(GlyphFormatTable[level], x, y);
        ASSERT_EQ(Px(*g, x, y), GrayLevel(level, raw)) << x << "," << y;
      }
    }
    std::set<std::uint8_t> want;
    for (std::uint32_t v = 0; v < 65; ++v) {
      if (level == 0 ? v < 2 : v <= (level == 1 ? 4u : level == 2 ? 16u : 64u)) {
        want.insert(GrayLevel(level, v));
      }
    }
    EXPECT_EQ(want.size(), counts[level]);
    EXPECT_EQ(ValuesOf(*g), want);
  }
}

TEST_F(FontPixelsTest, CacheEvictsTheLeastRecentlyUsedAndNeverRasterisesTwice) {
  TFontPixelManager& m = Manager();
  // 0x8800 + 256 shares its bucket with 0x8800.
  const auto code = [](int i) { return static_cast<std::uint16_t>(0x8800 + i); };
  std::vector<TFontPixelRef> first;
  for (int i = 0; i < 256; ++i) first.push_back(m.GetGlyph(code(i), kGothic, 0, 16));
  EXPECT_EQ(Fake.Rasterisations, 256);
  EXPECT_EQ(m.RecencyList().size(), 256u);
  first.clear();

  // A hit returns the same record, rasterises nothing and makes it the most recent.
  const TFontPixelRef hit = m.GetGlyph(code(0), kGothic, 0, 16);
  EXPECT_EQ(Fake.Rasterisations, 256);
  EXPECT_EQ(m.RecencyList().front(), hit);
  EXPECT_EQ(m.GetGlyph(code(0), kGothic, 0, 16), hit);

  // The 257th distinct glyph pushes out the least recently used: code 1, not the refreshed 0.
  m.GetGlyph(code(256), kGothic, 0, 16);
  EXPECT_EQ(Fake.Rasterisations, 257);
  EXPECT_EQ(m.RecencyList().size(), 256u);
  EXPECT_EQ(m.RecencyList().back()->Code, code(2));
  m.GetGlyph(code(0), kGothic, 0, 16);
  m.GetGlyph(code(256), kGothic, 0, 16);
  EXPECT_EQ(Fake.Rasterisations, 257);
  m.GetGlyph(code(1), kGothic, 0, 16);
  EXPECT_EQ(Fake.Rasterisations, 258);

  // Every key of the record tells records apart: code, face, size, flags.
  const int before = Fake.Rasterisations;
  m.GetGlyph(code(0), kMincho, 0, 16);
  m.GetGlyph(code(0), kGothic, 0, 17);
  m.GetGlyph(code(0), kGothic, kGlyphUnderline, 16);
  EXPECT_EQ(Fake.Rasterisations, before + 3);
}

TEST_F(FontPixelsTest, OneGlyphAtTwoLevelsIsTwoRecords) {
  TFontPixelManager& m = Manager();
  const TFontPixelRef at3 = m.GetGlyph(0x8969, kGothic, 0, 24);
  m.SetAntiAliasLevel(0);
  const TFontPixelRef at0 = m.GetGlyph(0x8969, kGothic, 0, 24);
  EXPECT_NE(at3, at0);
  EXPECT_EQ(at3->Level, 3);
  EXPECT_EQ(at0->Level, 0);
  EXPECT_EQ(Fake.Rasterisations, 2);
  EXPECT_EQ(m.GetGlyph(0x8969, kGothic, 0, 24), at0);
  m.SetAntiAliasLevel(3);
  EXPECT_EQ(m.GetGlyph(0x8969, kGothic, 0, 24), at3);
  EXPECT_EQ(Fake.Rasterisations, 2);
}

// A page or label of more glyphs than the cache holds keeps its records; eviction only lets go
// of the cache's reference (AddressSanitizer sees any use of a freed one).
TEST_F(FontPixelsTest, AHeldRecordOutlivesItsEviction) {
  TFontPixelManager& m = Manager();
  std::vector<TFontPixelRef> page;
  for (int i = 0; i < 300; ++i) {
    page.push_back(m.GetGlyph(static_cast<std::uint16_t>(0x8800 + i), kGothic, 0, 16));
  }
  EXPECT_EQ(m.RecencyList().size(), 256u);
  EXPECT_EQ(page[0].use_count(), 1);  // evicted: only the page holds it
  for (const TFontPixelRef& g : page) {
    ASSERT_GT(g->GetWidth(), 0);
    for (int y = 0; y < g->GetHeight(); ++y) {
      for (int x = 0; x < g->GetWidth(); ++x) {
        ASSERT_EQ(Px(*g, x, y),
                  GrayLevel(3, TFakeFontRasterizer::RampValue(GGO_GRAY8_BITMAP, x, y)));
      }
    }
  }
}

TEST_F(FontPixelsTest, FontsAreMadeOnlyWhenFaceSizeOrStyleChange) {
  TFontPixelManager& m = Manager();
  const int start = Fake.Selections;
  m.GetGlyph(0x8969, kGothic, 0, 24);
  m.GetGlyph(0x82A0, kGothic, 0, 24);
  m.GetCharMetrics(0x82A2, kGothic, 0, 24);
  EXPECT_EQ(Fake.Selections, start + 1);
  m.GetGlyph(0x8969, kGothic, 0, 25);
  m.GetGlyph(0x8969, kGothic, kGlyphBold, 25);
  m.GetGlyph(0x8969, kMincho, kGlyphBold, 25);
  EXPECT_EQ(Fake.Selections, start + 4);

  // A font that cannot be made gives no bitmap and keeps the last selection's key: the next
  // request of that font needs no new one.
  Fake.MissingFaces.insert(kPMincho);
  EXPECT_EQ(m.GetGlyph(0x8969, kPMincho, kGlyphBold, 25)->GetWidth(), 0);
  m.GetGlyph(0x82A0, kMincho, kGlyphBold, 25);
  EXPECT_EQ(Fake.Selections, start + 4);
  EXPECT_EQ(Fake.SelectedFace, kMincho);
}

TEST_F(FontPixelsTest, OutlineGlyphMetrics) {
  TFontPixelManager& m = Manager();
  const std::uint8_t flagSets[] = {0, kGlyphBold, kGlyphUnderline, kGlyphStrikeOut,
                                   kGlyphUnderline | kGlyphStrikeOut | kGlyphItalic};
  for (const std::int32_t size : {16, 24, 40}) {
    for (const std::uint8_t flags : flagSets) {
      SCOPED_TRACE(testing::Message() << size << " flags " << int{flags});
      const TGlyphMetrics gm = TFakeFontRasterizer::MetricsOf(0x8969, size, flags);
      const platform::TFontSelection sel = TFakeFontRasterizer::SelectionOf(size);
      const TFontPixelRef g = m.GetGlyph(0x8969, kGothic, flags, size);
      EXPECT_EQ(g->GetWidth(), static_cast<int>(gm.BlackBoxX));
      EXPECT_EQ(g->GetHeight(), static_cast<int>(gm.BlackBoxY));
      EXPECT_EQ(g->Left, 1);
      EXPECT_EQ(g->Top, sel.Ascent - gm.GlyphOriginY);
      EXPECT_EQ(g->ExtraAdvance, gm.CellIncX - static_cast<int>(gm.BlackBoxX) - 1);
      EXPECT_EQ(g->UnderlineSize, (flags & kGlyphUnderline) != 0 ? sel.UnderlineSize : 0);
      EXPECT_EQ(g->StrikePosition,
                (flags & kGlyphStrikeOut) != 0 ? sel.Ascent - sel.StrikeoutPosition : 0);
      EXPECT_EQ(g->StrikeSize, (flags & kGlyphStrikeOut) != 0 ? sel.StrikeoutSize : 0);
      EXPECT_EQ(m.GetAscent(), sel.Ascent);
      EXPECT_EQ(m.GetCharMetrics(0x8969, kGothic, flags, size),
                (TCharMetrics{size, static_cast<int>(gm.BlackBoxX), 1, g->ExtraAdvance}));
    }
  }
}

TEST_F(FontPixelsTest, ASpaceHasNoBitmapAndAdvancesByItsTextWidth) {
  TFontPixelManager& m = Manager();
  for (const std::uint16_t code : {std::uint16_t{0x20}, std::uint16_t{0x8140}}) {
    const TFontPixelRef g = m.GetGlyph(code, kGothic, 0, 24);
    EXPECT_EQ(g->GetWidth(), 0);
    EXPECT_EQ(g->GetHeight(), 0);
    EXPECT_EQ(g->ExtraAdvance, code == 0x20 ? 12 : 24);
    EXPECT_EQ(m.GetCharMetrics(code, kGothic, 0, 24), (TCharMetrics{24, 0, 0, g->ExtraAdvance}));
  }
  EXPECT_EQ(Fake.Rasterisations, 0);
}

TEST_F(FontPixelsTest, ARefusedFormatDropsTheLevelToOneBit) {
  TFontPixelManager& m = Manager();
  Fake.RefusedFormats = {GGO_GRAY8_BITMAP};
  const TFontPixelRef g = m.GetGlyph(0x8969, kGothic, 0, 24);
  EXPECT_EQ(g->Level, 3);  // the key it was asked by
  EXPECT_EQ(m.AntiAliasLevel(), 0);
  ASSERT_GT(g->GetWidth(), 0);
  for (int y = 0; y < g->GetHeight(); ++y) {
    for (int x = 0; x < g->GetWidth(); ++x) {
      EXPECT_EQ(Px(*g, x, y), TFakeFontRasterizer::RampValue(GGO_BITMAP, x, y) != 0 ? 255 : 0);
    }
  }
  // The level stays 0 until a caller sets it.
  EXPECT_EQ(m.GetGlyph(0x82A0, kGothic, 0, 24)->Level, 0);
  m.SetAntiAliasLevel(2);
  EXPECT_EQ(ValuesOf(*m.GetGlyph(0x82A0, kGothic, 0, 24)).size(), 17u);

  // Refused in one bit too: no bitmap, and a measured width of 16.
  Fake.RefusedFormats = {GGO_GRAY8_BITMAP, GGO_BITMAP};
  m.SetAntiAliasLevel(3);
  const TFontPixelRef none = m.GetGlyph(0x82A4, kGothic, kGlyphUnderline, 24);
  EXPECT_EQ(none->GetWidth(), 0);
  EXPECT_EQ(none->UnderlineSize, 0);
  m.SetAntiAliasLevel(3);
  EXPECT_EQ(m.GetCharMetrics(0x82A6, kGothic, 0, 24), (TCharMetrics{24, 16, 0, 0}));
}

// What serves each glyph: the installed outline, the pixel font, or the default face.
TEST_F(FontPixelsTest, TheSourceOfEachGlyph) {
  AddPixelFaces();
  enum TSource { Outline, Pixel, Error };
  struct TCase {
    const char* Face;
    std::uint16_t Code;
    bool DefaultOnly;
    bool GothicMissing;
    TSource Source;
    const char* OutlineFace;
  };
  const TCase cases[] = {
      {kGothic, 0x41, false, false, Outline, kGothic},
      {kPixelOnly, 0x41, false, false, Pixel, nullptr},
      {kBoth, 0x41, false, false, Outline, kBoth},
      {kPixelOnly, 0x43, false, false, Outline, kGothic},  // the section lacks the code
      {"pixelonly", 0x41, false, false, Pixel, nullptr},   // section keys ignore ASCII case
      {kVl, 0x41, false, false, Outline, kVl},
      {kVl, 0x41, true, false, Pixel, nullptr},
      {kVl, 0x43, true, false, Outline, kGothic},
      {kPMincho, 0x41, true, false, Outline, kPMincho},
      {"Nowhere", 0x41, false, false, Outline, kGothic},
      {"Nowhere", 0x41, false, true, Error, nullptr},
      {kPixelOnly, 0x43, false, true, Error, nullptr},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Face << " 0x" << std::hex << c.Code << " default-only "
                                    << c.DefaultOnly << " gothic missing " << c.GothicMissing);
    Catalog.List = AllFaces();
    if (c.GothicMissing) {
      std::erase_if(Catalog.List, [](const TFontFace& f) { return f.Name == kGothic; });
    }
    TFontPixelManager m(Catalog, Fake);
    if (c.DefaultOnly) m.KeepDefaultFonts();
    Fake.SelectedFace.clear();
    const int rasterised = Fake.Rasterisations;
    if (c.Source == Error) {
      EXPECT_EQ(test::ErrorOf([&] { m.GetGlyph(c.Code, c.Face, 0, 24); }), kNoDefaultFont);
      EXPECT_EQ(test::ErrorOf([&] { m.GetCharMetrics(c.Code, c.Face, 0, 24); }), kNoDefaultFont);
      // The record was cached before it was rendered: it stays, without bitmap, and is served
      // from then on.
      ASSERT_EQ(m.RecencyList().size(), 1u);
      EXPECT_EQ(m.RecencyList().front()->Face, c.Face);
      TFontPixelRef again;
      EXPECT_EQ(test::ErrorOf([&] { again = m.GetGlyph(c.Code, c.Face, 0, 24); }), "");
      EXPECT_EQ(again->GetWidth(), 0);
      continue;
    }
    const TFontPixelRef g = m.GetGlyph(c.Code, c.Face, 0, 24);
    const TCharMetrics cm = m.GetCharMetrics(c.Code, c.Face, 0, 24);
    if (c.Source == Outline) {
      EXPECT_EQ(Fake.Rasterisations, rasterised + 1);
      EXPECT_EQ(Fake.SelectedFace, c.OutlineFace);
      EXPECT_EQ(g->GetWidth(),
                static_cast<int>(TFakeFontRasterizer::MetricsOf(c.Code, 24, 0).BlackBoxX));
      EXPECT_EQ(cm.Width, g->GetWidth());
    } else {
      EXPECT_EQ(Fake.Rasterisations, rasterised);
      const TQftGlyph want = HandGlyph(0x41, -2, 20, 9);
      ASSERT_EQ(g->GetWidth(), want.Width);
      ASSERT_EQ(g->GetHeight(), want.Height);
      for (int y = 0; y < want.Height; ++y) {
        for (int x = 0; x < want.Width; ++x)
          EXPECT_EQ(Px(*g, x, y), want.Pixels[y * want.Width + x]);
      }
      EXPECT_EQ(cm.Left, -2);
    }
  }
}

TEST_F(FontPixelsTest, PixelGlyphMetricsComeFromTheSection) {
  AddPixelFaces();
  TFontPixelManager& m = Manager();
  struct TCase {
    std::uint16_t Code;
    std::uint8_t Flags;
    std::int32_t Left, Top, Extra, Underline, StrikePosition, StrikeSize;
    TCharMetrics Measured;
  };
  // The section: ascent 21, underscore 2, strike-out 7 above the baseline and 3 thick.
  // 0x41: box 5 x 3, origin (-2, 20), advance 9; 0x42: origin (3, 30), advance 6.
  const TCase cases[] = {
      {0x41, 0, 0, 1, 4, 0, 0, 0, {24, 5, -2, 6}},
      {0x41, kGlyphUnderline, 0, 1, 4, 2, 0, 0, {24, 5, -2, 6}},
      {0x41, kGlyphStrikeOut, 0, 1, 4, 0, 14, 3, {24, 5, -2, 6}},
      {0x41, kGlyphUnderline | kGlyphStrikeOut, 0, 1, 4, 2, 14, 3, {24, 5, -2, 6}},
      {0x42, 0, 3, 0, 0, 0, 0, 0, {24, 5, 3, 0}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.Code << " flags " << int{c.Flags});
    const TFontPixelRef g = m.GetGlyph(c.Code, kPixelOnly, c.Flags, 24);
    EXPECT_EQ(g->Left, c.Left);
    EXPECT_EQ(g->Top, c.Top);
    EXPECT_EQ(g->ExtraAdvance, c.Extra);
    EXPECT_EQ(g->UnderlineSize, c.Underline);
    EXPECT_EQ(g->StrikePosition, c.StrikePosition);
    EXPECT_EQ(g->StrikeSize, c.StrikeSize);
    EXPECT_EQ(m.GetCharMetrics(c.Code, kPixelOnly, c.Flags, 24), c.Measured);
  }
  EXPECT_EQ(Fake.Rasterisations, 0);
}

// A rasteriser whose answers are set by the test: the sizes and boxes a font may state wrongly.
class TStatedRasterizer : public TFakeFontRasterizer {
 public:
  std::int32_t GlyphOutline(std::uint16_t, std::uint32_t format, TGlyphMetrics& metrics,
                            std::uint8_t* buffer, std::uint32_t bufferSize) override {
    metrics = Metrics;
    if (buffer != nullptr) {
      std::fill(buffer, buffer + std::min<std::uint32_t>(bufferSize, Size),
                format == GGO_BITMAP ? 0xFF : 64);
    }
    return static_cast<std::int32_t>(Size);
  }
  TGlyphMetrics Metrics;
  std::uint32_t Size = 0;
};

TEST_F(FontPixelsTest, StatedSizesNeverReachPastTheBuffer) {
  struct TCase {
    std::int32_t Level;
    std::uint32_t W, H, Size;
    int WantW, WantH, InkRows;
  };
  const TCase cases[] = {
      {3, 0, 5, 40, 0, 0, 0},        // a box of width 0: no bitmap, and nothing divided by 0
      {3, 4, 2, 20, 4, 5, 5},        // more rows than the box says
      {3, 6, 2, 40, 6, 5, 5},        // rows padded to 8 bytes
      {3, 8, 10, 16, 8, 10, 2},      // fewer bytes than the box needs: the rest stays blank
      {0, 40, 3, 24, 40, 3, 3},      // one bit a pixel, rows of 8 bytes
      {0, 40, 3, 8, 40, 3, 1},       // and one row of them
      {3, 5000, 1, 5000, 0, 0, 0},   // a box past the largest glyph
      {3, 4, 1, 4 * 3000, 0, 0, 0},  // rows past it
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "level " << c.Level << " " << c.W << "x" << c.H << " size " << c.Size);
    TStatedRasterizer stated;
    stated.Metrics.BlackBoxX = c.W;
    stated.Metrics.BlackBoxY = c.H;
    stated.Metrics.CellIncX = 10;
    stated.Size = c.Size;
    TFontPixelManager m(Catalog, stated);
    m.SetAntiAliasLevel(c.Level);
    const TFontPixelRef g = m.GetGlyph(0x8969, kGothic, 0, 24);
    ASSERT_EQ(g->GetWidth(), c.WantW);
    ASSERT_EQ(g->GetHeight(), c.WantH);
    for (int y = 0; y < g->GetHeight(); ++y) {
      for (int x = 0; x < g->GetWidth(); ++x) {
        EXPECT_EQ(Px(*g, x, y), y < c.InkRows ? 255 : 0) << x << "," << y;
      }
    }
  }
}

TEST_F(FontPixelsTest, InstalledFacesAreTheSortedEnumeration) {
  TFontPixelManager& m = Manager();
  std::vector<std::string> want;
  EnumFontNames(Catalog, want, {.Sorted = true, .WithVertical = true});
  ASSERT_EQ(want.size(), 7u);  // every Shift-JIS face, the vertical one included
  std::vector<std::string> names;
  for (int i = 0; i < m.InstalledFonts().Count(); ++i) {
    const TInstalledFont& f = m.InstalledFonts().Items(i);
    names.push_back(f.Name());
    EXPECT_EQ(f.Name(), std::string(f.LogFont.lfFaceName));
    const bool fixed =
        f.Name() == kGothic || f.Name() == kMincho || f.Name() == kVl || f.Name() == kVertical;
    EXPECT_EQ(f.TextMetric.tmPitchAndFamily & 1, fixed ? 0 : 1) << f.Name();
    // The ascent as the rasteriser gives it; none for a face it cannot make.
    EXPECT_EQ(f.TextMetric.tmAscent,
              f.Name() == kVertical ? 0 : TFakeFontRasterizer::SelectionOf(16).Ascent);
  }
  EXPECT_EQ(names, want);
  EXPECT_EQ(m.FindInstalledFont("both face"), m.FindInstalledFont(kBoth));
  EXPECT_EQ(m.FindInstalledFont("Latin Sans"), nullptr);
  EXPECT_EQ(m.GetFontCharset(kGothic), SHIFTJIS_CHARSET);
  EXPECT_EQ(m.GetFontCharset("Latin Sans"), 1);
  EXPECT_EQ(m.GetFontCharset(kPixelOnly), 1);

  m.KeepDefaultFonts();
  names.clear();
  for (int i = 0; i < m.InstalledFonts().Count(); ++i) {
    names.push_back(m.InstalledFonts().Items(i).Name());
  }
  std::vector<std::string> kept;
  for (const std::string& n : want) {
    if (n == kGothic || n == kPGothic || n == kMincho || n == kPMincho) kept.push_back(n);
  }
  EXPECT_EQ(names, kept);
  EXPECT_EQ(m.FindInstalledFont(kVl), nullptr);
}

TEST_F(FontPixelsTest, FontListHasInstalledThenListedPixelFaces) {
  AddPixelFaces();
  TFontPixelManager& m = Manager();
  std::vector<std::string> installed, fixed;
  for (int i = 0; i < m.InstalledFonts().Count(); ++i) {
    const TInstalledFont& f = m.InstalledFonts().Items(i);
    installed.push_back(f.Name());
    if ((f.TextMetric.tmPitchAndFamily & 1) == 0) fixed.push_back(f.Name());
  }
  // "Both Face" and "VL ゴシック" are installed and "vl ゴシック" differs from one only in ASCII
  // case; "Hidden" is not listed; "PixelOnly" has two sections.
  std::vector<std::string> all = installed;
  all.insert(all.end(), {kPixelOnly, "Second Pixel"});
  EXPECT_EQ(m.GetFontList(false), all);
  // Pixel faces are of any pitch: "Both Face" is installed of variable pitch, so the fixed list
  // does not hold it when its pixel section comes.
  std::vector<std::string> fixedList = fixed;
  fixedList.insert(fixedList.end(), {kPixelOnly, kBoth, "Second Pixel"});
  EXPECT_EQ(m.GetFontList(true), fixedList);
  EXPECT_EQ(fixed.size(), 4u);

  // The link the script engine's face lists read.
  const TFontListLink& link = m;
  EXPECT_EQ(link.GetFontList(true), fixedList);
}

}  // namespace
}  // namespace orvi
