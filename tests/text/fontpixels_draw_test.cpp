// Drawing a glyph: the six pixel operations by hand at 15, 16 and 32 bits, the depths that write
// only the mask, the centring shift, the band geometry, clipping, the border's bound, and golden
// pictures of pixel-font glyphs drawn plain, bordered, shadowed and with their bands.

#include "text/fontpixels/fontpixels_draw.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/fontnames.h"
#include "graphics/dibx_memory.h"
#include "support/fake_font_rasterizer.h"
#include "support/golden_image.h"
#include "support/list_font_catalog.h"
#include "support/qft_writer.h"
#include "support/recording_dibx.h"
#include "support/temp_dir.h"
#include "text/fontpixels/fontpixels.h"
#include "text/packfonts.h"

namespace orvi {
namespace {

using platform::TAbcWidths;
using test::TFakeFontRasterizer;
using test::TQftFace;
using test::TQftGlyph;
using test::TRecordedOp;
using test::TRecordingDIBX;

using TTestCatalog = test::TListFontCatalog;

struct TRgb {
  std::uint32_t R = 0, G = 0, B = 0;  // 0..255 each
};

std::unique_ptr<TDIBX> Surface(std::int32_t w, std::int32_t h, std::int32_t bits,
                               std::uint32_t fill = 0) {
  auto s = std::make_unique<TDIBX>();
  s->SetSize(w, h, bits);
  s->Fill(fill);
  return s;
}

std::unique_ptr<TDIBX> Glyph(std::int32_t w, std::int32_t h, const std::vector<std::uint8_t>& g) {
  auto s = Surface(w, h, 8);
  for (std::int32_t y = 0; y < h; ++y) {
    for (std::int32_t x = 0; x < w; ++x) s->SetPixel(x, y, g[y * w + x]);
  }
  return s;
}

int Bits(std::uint32_t mask) {
  return std::popcount(mask);
}

// A colour cut to the surface's channels: each 8-bit channel keeps its top bits.
TRgb Cut(const TCustomDIBX& s, TRgb c) {
  return {c.R >> (8 - Bits(s.GetRedMask())), c.G >> (8 - Bits(s.GetGreenMask())),
          c.B >> (8 - Bits(s.GetBlueMask()))};
}

// The pixel value of channel values (already cut).
std::uint32_t Pack(const TCustomDIBX& s, TRgb c) {
  return (c.R << std::countr_zero(s.GetRedMask())) | (c.G << std::countr_zero(s.GetGreenMask())) |
         (c.B << std::countr_zero(s.GetBlueMask()));
}

TRgb Unpack(const TCustomDIBX& s, std::uint32_t p) {
  return {(p & s.GetRedMask()) >> std::countr_zero(s.GetRedMask()),
          (p & s.GetGreenMask()) >> std::countr_zero(s.GetGreenMask()),
          (p & s.GetBlueMask()) >> std::countr_zero(s.GetBlueMask())};
}

// ---- The pixel operations on a 1 x 1 glyph

enum class TOp { DrawSolid, MaskMax, MaskSolid, DrawBlend, DrawOver };

// What the pixel becomes.
enum class TWant { Unchanged, Colour, Over, Blend };

struct TOpCase {
  const char* Name;
  TOp Op;
  std::uint8_t G;
  TRgb Before;
  std::uint8_t MaskBefore;
  TRgb Colour;  // the colour, or the text colour of DrawBlend
  TRgb Border;  // DrawBlend's border colour
  std::uint8_t MaskAfter;
  TWant Want;
  std::uint32_t K;  // the weight of TWant::Over, worked out by hand
};

const TOpCase kOpCases[] = {
    // m = 0 + 128 x 255 div 255 = 128, k = 128 x 255 div 128 = 255.
    {"over onto nothing", TOp::DrawOver, 128, {0, 0, 0}, 0, {0, 0, 255}, {}, 128, TWant::Over, 255},
    // m = 128 + 128 x 127 div 255 = 191, k = 128 x 255 div 191 = 170.
    {"over a half mask",
     TOp::DrawOver,
     128,
     {200, 100, 40},
     128,
     {16, 248, 255},
     {},
     191,
     TWant::Over,
     170},
    {"over at full coverage",
     TOp::DrawOver,
     255,
     {90, 30, 200},
     77,
     {255, 128, 8},
     {},
     255,
     TWant::Colour,
     0},
    {"over at no coverage",
     TOp::DrawOver,
     0,
     {90, 30, 200},
     77,
     {255, 128, 8},
     {},
     77,
     TWant::Unchanged,
     0},
    {"blend at full coverage",
     TOp::DrawBlend,
     255,
     {1, 2, 3},
     33,
     {255, 128, 0},
     {0, 64, 255},
     33,
     TWant::Colour,
     0},
    {"blend at a quarter",
     TOp::DrawBlend,
     64,
     {1, 2, 3},
     33,
     {255, 128, 0},
     {0, 64, 255},
     33,
     TWant::Blend,
     0},
    {"blend at no coverage",
     TOp::DrawBlend,
     0,
     {1, 2, 3},
     33,
     {255, 128, 0},
     {0, 64, 255},
     33,
     TWant::Unchanged,
     0},
    {"mask max keeps a higher mask",
     TOp::MaskMax,
     100,
     {7, 7, 7},
     200,
     {},
     {},
     200,
     TWant::Unchanged,
     0},
    {"mask max raises a lower mask",
     TOp::MaskMax,
     100,
     {7, 7, 7},
     50,
     {},
     {},
     100,
     TWant::Unchanged,
     0},
    {"mask solid at the least coverage",
     TOp::MaskSolid,
     1,
     {7, 7, 7},
     0,
     {},
     {},
     255,
     TWant::Unchanged,
     0},
    {"mask solid at no coverage", TOp::MaskSolid, 0, {7, 7, 7}, 9, {}, {}, 9, TWant::Unchanged, 0},
    {"solid at the least coverage",
     TOp::DrawSolid,
     1,
     {7, 7, 7},
     9,
     {255, 0, 128},
     {},
     9,
     TWant::Colour,
     0},
    {"solid at no coverage",
     TOp::DrawSolid,
     0,
     {7, 7, 7},
     9,
     {255, 0, 128},
     {},
     9,
     TWant::Unchanged,
     0},
};

void RunOp(const TOpCase& c, TDIBX& colour, TDIBX& mask, TDIBX& glyph) {
  const std::uint32_t pixel = Pack(colour, Cut(colour, c.Colour));
  switch (c.Op) {
    case TOp::DrawSolid:
      GlyphDrawSolid(colour, glyph, 0, 0, pixel);
      break;
    case TOp::MaskMax:
      GlyphMaskMax(mask, glyph, 0, 0);
      break;
    case TOp::MaskSolid:
      GlyphMaskSolid(mask, glyph, 0, 0);
      break;
    case TOp::DrawBlend:
      GlyphDrawBlend(colour, glyph, 0, 0, pixel, Pack(colour, Cut(colour, c.Border)));
      break;
    case TOp::DrawOver:
      GlyphDrawOver(colour, mask, glyph, 0, 0, pixel);
      break;
  }
}

TEST(GlyphPixelOps, OneCoveragePixelAtEachColourDepth) {
  for (const std::int32_t bits : {32, 16, 15}) {
    for (const TOpCase& c : kOpCases) {
      SCOPED_TRACE(std::to_string(bits) + " bits: " + c.Name);
      auto colour = Surface(1, 1, bits);
      auto mask = Surface(1, 1, 8, c.MaskBefore);
      auto glyph = Glyph(1, 1, {c.G});
      const TRgb before = Cut(*colour, c.Before);
      colour->SetPixel(0, 0, Pack(*colour, before));
      RunOp(c, *colour, *mask, *glyph);

      EXPECT_EQ(mask->GetPixel(0, 0), c.MaskAfter);
      const TRgb col = Cut(*colour, c.Colour);
      const TRgb border = Cut(*colour, c.Border);
      const auto over = [&](std::uint32_t v, std::uint32_t p) {
        return (c.K * v + (255 - c.K) * p) >> 8;
      };
      const auto blend = [&](std::uint32_t t, std::uint32_t b) {
        return (c.G * t + (255u - c.G) * b) >> 8;
      };
      TRgb want = before;
      if (c.Want == TWant::Colour) want = col;
      if (c.Want == TWant::Over) {
        want = {over(col.R, before.R), over(col.G, before.G), over(col.B, before.B)};
      }
      if (c.Want == TWant::Blend) {
        want = {blend(col.R, border.R), blend(col.G, border.G), blend(col.B, border.B)};
      }
      const TRgb got = Unpack(*colour, colour->GetPixel(0, 0));
      EXPECT_EQ(got.R, want.R);
      EXPECT_EQ(got.G, want.G);
      EXPECT_EQ(got.B, want.B);
    }
  }
  // The first case's blue at 32 bits, as a number: (255 x 255) shr 8.
  auto colour = Surface(1, 1, 32);
  auto mask = Surface(1, 1, 8);
  auto glyph = Glyph(1, 1, {128});
  GlyphDrawOver(*colour, *mask, *glyph, 0, 0, 0xFF);
  EXPECT_EQ(colour->GetPixel(0, 0), 254u);
}

TEST(GlyphPixelOps, BorderCompositesAtEveryOffsetButTheCentre) {
  auto colour = Surface(5, 5, 32, 0x00102030);
  auto mask = Surface(5, 5, 8);
  auto glyph = Glyph(1, 1, {255});
  GlyphDrawBorder(*colour, *mask, *glyph, 2, 2, 0x00ABCDEF, 1);
  for (int y = 0; y < 5; ++y) {
    for (int x = 0; x < 5; ++x) {
      SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
      const bool ring = x >= 1 && x <= 3 && y >= 1 && y <= 3 && !(x == 2 && y == 2);
      EXPECT_EQ(colour->GetPixel(x, y), ring ? 0x00ABCDEFu : 0x00102030u);
      EXPECT_EQ(mask->GetPixel(x, y), ring ? 255u : 0u);
    }
  }
  // Half coverage accumulates in the mask pass after pass: the centre of a 3 x 3 border of one
  // pixel of 128 is passed over by none, each edge neighbour by one pass.
  auto colour2 = Surface(3, 3, 32);
  auto mask2 = Surface(3, 3, 8);
  auto glyph2 = Glyph(2, 1, {128, 128});
  GlyphDrawBorder(*colour2, *mask2, *glyph2, 1, 1, 0xFF, 1);
  // Pixel (1, 1) is covered by the offset (-1, 0) of the second column only: one pass from 0.
  EXPECT_EQ(mask2->GetPixel(1, 1), 128u);
  // Pixel (1, 0) by (0, -1) of the first and (-1, -1) of the second: 128, then 191.
  EXPECT_EQ(mask2->GetPixel(1, 0), 191u);
}

// Depths without channel routines: the colour-writing operations write nothing, the mask
// operations still do.
TEST(GlyphPixelOps, OtherDepthsWriteOnlyTheMask) {
  for (const std::int32_t bits : {8, 24}) {
    SCOPED_TRACE(bits);
    auto colour = Surface(2, 1, bits, 0x123456);
    auto mask = Surface(2, 1, 8, 10);
    auto glyph = Glyph(2, 1, {255, 100});
    const std::uint32_t before = colour->GetPixel(0, 0);
    GlyphDrawSolid(*colour, *glyph, 0, 0, 0xFFFFFF);
    GlyphDrawBlend(*colour, *glyph, 0, 0, 0xFFFFFF, 0);
    GlyphDrawOver(*colour, *mask, *glyph, 0, 0, 0xFFFFFF);
    GlyphDrawBorder(*colour, *mask, *glyph, 0, 0, 0xFFFFFF, 1);
    EXPECT_EQ(colour->GetPixel(0, 0), before);
    EXPECT_EQ(colour->GetPixel(1, 0), before);
    EXPECT_EQ(mask->GetPixel(0, 0), 10u);
    GlyphMaskMax(*mask, *glyph, 0, 0);
    EXPECT_EQ(mask->GetPixel(0, 0), 255u);
    EXPECT_EQ(mask->GetPixel(1, 0), 100u);
    GlyphMaskSolid(*mask, *glyph, 0, 0);
    EXPECT_EQ(mask->GetPixel(1, 0), 255u);
  }
}

// ---- Clipping

// A 4 x 4 glyph of full coverage half outside the clip rect (2, 2, 6, 6) of an 8 x 8 surface:
// no operation writes a pixel outside the clip of the surface it clips by.
TEST(GlyphPixelOps, NoOperationWritesOutsideTheClip) {
  const TRect clip{2, 2, 6, 6};
  const auto inside = [&](int x, int y) { return PointInRect(PointXY(x, y), clip); };
  struct TClipCase {
    const char* Name;
    bool ClipsByMask;
    std::function<void(TDIBX&, TDIBX&, TDIBX&)> Run;
  };
  const TClipCase cases[] = {
      {"DrawSolid", false, [](TDIBX& c, TDIBX&, TDIBX& g) { GlyphDrawSolid(c, g, 4, 4, 0xFF); }},
      {"DrawBlend", false,
       [](TDIBX& c, TDIBX&, TDIBX& g) { GlyphDrawBlend(c, g, 4, 4, 0xFF, 0xFF00); }},
      {"DrawOver", false, [](TDIBX& c, TDIBX& m, TDIBX& g) { GlyphDrawOver(c, m, g, 4, 4, 0xFF); }},
      {"DrawBorder", false,
       [](TDIBX& c, TDIBX& m, TDIBX& g) { GlyphDrawBorder(c, m, g, 4, 4, 0xFF, 3); }},
      {"DrawBorder left and above", false,
       [](TDIBX& c, TDIBX& m, TDIBX& g) { GlyphDrawBorder(c, m, g, -2, -2, 0xFF, 3); }},
      {"MaskMax", true, [](TDIBX&, TDIBX& m, TDIBX& g) { GlyphMaskMax(m, g, 4, 4); }},
      {"MaskSolid", true, [](TDIBX&, TDIBX& m, TDIBX& g) { GlyphMaskSolid(m, g, -1, 3); }},
  };
  for (const std::int32_t bits : {32, 16, 15}) {
    for (const TClipCase& c : cases) {
      SCOPED_TRACE(std::to_string(bits) + " bits: " + c.Name);
      auto colour = Surface(8, 8, bits);
      auto mask = Surface(8, 8, 8);
      // The clip is set on the surface the operation clips by; the other one has none, so that
      // a write outside the clip shows in it too.
      (c.ClipsByMask ? *mask : *colour).SetClipRect(clip);
      auto glyph = Glyph(4, 4, std::vector<std::uint8_t>(16, 255));
      c.Run(*colour, *mask, *glyph);
      int written = 0;
      for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
          const bool touched = colour->GetPixel(x, y) != 0 || mask->GetPixel(x, y) != 0;
          written += touched;
          if (!inside(x, y)) {
            EXPECT_FALSE(touched) << x << "," << y;
          }
        }
      }
      EXPECT_GT(written, 0);
    }
  }
}

// A border at the surface's edges, and a glyph placed near the ends of the coordinate range,
// stay inside the pixels (the sanitizer build watches the writes).
TEST(GlyphPixelOps, BordersAtTheEdgesStayInside) {
  auto glyph = Glyph(3, 3, std::vector<std::uint8_t>(9, 200));
  const std::pair<std::int32_t, std::int32_t> places[] = {{0, 0},
                                                          {-2, -2},
                                                          {4, 4},
                                                          {5, 0},
                                                          {0, 5},
                                                          {-20, 2},
                                                          {INT32_MAX - 1, 0},
                                                          {INT32_MIN, INT32_MIN}};
  for (const auto& [x, y] : places) {
    SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
    auto colour = Surface(6, 6, 16);
    auto mask = Surface(6, 6, 8);
    GlyphDrawBorder(*colour, *mask, *glyph, x, y, 0xFFFF, kMaxGlyphBorder);
    GlyphDrawOver(*colour, *mask, *glyph, x, y, 0xFFFF);
    GlyphMaskMax(*mask, *glyph, x, y);
  }
  // A mask smaller than the colour surface is kept to its own bounds.
  auto colour = Surface(8, 8, 32);
  auto mask = Surface(2, 2, 8);
  GlyphDrawBorder(*colour, *mask, *glyph, 2, 2, 0xFF, 2);
  EXPECT_NE(colour->GetPixel(0, 0), 0u);
  EXPECT_NE(mask->GetPixel(1, 1), 0u);
  EXPECT_EQ(colour->GetPixel(5, 5), 0u);
}

// ---- The centring shift

TEST(GlyphCentring, ShiftFromTheAbcWidths) {
  struct TShiftCase {
    const char* Name;
    std::int32_t CellWidth, Size, Width, Left, Extra;
    std::optional<TAbcWidths> Abc;
    std::int32_t Shift;
  };
  const TShiftCase cases[] = {
      // (1 + 2 div 2) x 5 / 4 = 2.5: to the even 2.
      {"a half rounds down to even", 20, 9, 4, 0, 0, TAbcWidths{1, 2, 1}, 2},
      // (1 + 2 div 2) x 7 / 4 = 3.5: to the even 4.
      {"a half rounds up to even", 20, 11, 4, 0, 0, TAbcWidths{1, 2, 1}, 4},
      // (2 + 5 div 2) x 6 / 8 = 3, less left 1.
      {"less left", 30, 10, 4, 1, 0, TAbcWidths{2, 5, 1}, 2},
      {"left past the quotient is 0", 30, 10, 4, 3, 0, TAbcWidths{0, 4, 4}, 0},
      // avail = min(8, 16) - 4 = 4, (0 + 2) x 4 / 8 = 1; with the size, 12 would give 3.
      {"the narrower cell bounds avail", 8, 16, 4, 0, 0, TAbcWidths{0, 4, 4}, 1},
      {"left + extra = avail gives 0", 20, 10, 4, 2, 4, TAbcWidths{3, 4, 1}, 0},
      {"left + extra past avail gives 0", 20, 10, 4, 5, 4, TAbcWidths{3, 4, 1}, 0},
      // A + C = 0: avail div 2 = 7 div 2.
      {"no side bearings", 20, 11, 4, 0, 0, TAbcWidths{2, 6, -2}, 3},
      {"no side bearings less left", 20, 11, 4, 1, 0, TAbcWidths{-3, 6, 3}, 2},
      // A + B + C = 0 with A + C = -6: would divide by zero; avail div 2.
      {"A + B + C = 0", 20, 11, 4, 0, 0, TAbcWidths{-2, 6, -4}, 3},
      {"no widths", 20, 11, 4, 0, 0, std::nullopt, 3},
      // (-5 + 0) x 7 / 4 = -8.75: below 0.
      {"never below 0", 20, 11, 4, 0, 0, TAbcWidths{-5, 1, 8}, 0},
  };
  for (const TShiftCase& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(GlyphCentringShift(c.CellWidth, c.Size, c.Width, c.Left, c.Extra, c.Abc), c.Shift);
  }
}

// ---- The band geometry and the covered rect

// A glyph record by hand: 8 x 10 of full coverage, 1 right of and 4 below the cell's corner,
// underline 2, strike-out 3 at 12 below the cell's top; its extra advance stops centring.
std::unique_ptr<TFontPixel> HandRecord() {
  auto r = std::make_unique<TFontPixel>();
  r->Surface = Glyph(8, 10, std::vector<std::uint8_t>(80, 255));
  r->Size = 24;
  r->Flags = kGlyphUnderline | kGlyphStrikeOut;
  r->Left = 1;
  r->Top = 4;
  r->UnderlineSize = 2;
  r->StrikePosition = 12;
  r->StrikeSize = 3;
  r->ExtraAdvance = 100;
  return r;
}

struct TBand {
  TRect Rect;
  std::uint32_t Pixel;
  bool operator==(const TBand&) const = default;
};

void PrintTo(const TBand& b, std::ostream* os) {
  orvi::PrintTo(b.Rect, os);
  *os << " in " << b.Pixel;
}

constexpr std::uint32_t kShadow = 0x111111;
constexpr std::uint32_t kBorder = 0x222222;
constexpr std::uint32_t kText = 0x333333;

TEST(GlyphDraw, BandsAndCoveredRectOfEachRunPosition) {
  // The cell (10, 20) 24 x 30, W = 2, D = 3. The text's underline lies at 50 - 3 - 2 - 2 = 43
  // with border rows 41..42 and 45..46; its shadow covers all of that 3 further down (44..49).
  // The strike-out lies at 20 + 2 + 12 = 34 with border rows 32..33 and 37..38; its shadow
  // at 20 + 3 + 12 = 35, 2W + S = 7 high.
  struct TGeometryCase {
    const char* Name;
    bool ShortenRight, ShiftShadowLeft;
    std::int32_t TextRight, ShadowLeft;
  };
  const TGeometryCase cases[] = {
      {"inside a run", false, false, 34, 10},
      {"last of a run", true, false, 31, 10},
      {"first of a run", false, true, 34, 13},
      {"alone", true, true, 31, 13},
  };
  for (const TGeometryCase& c : cases) {
    SCOPED_TRACE(c.Name);
    auto record = HandRecord();
    TRecordingDIBX colour;
    colour.SetSize(64, 64, 32);
    TRecordingDIBX mask;
    mask.SetSize(64, 64, 8);
    TRect covered;
    record->Draw(colour, mask, covered, kShadow, kBorder, kText, c.ShortenRight, c.ShiftShadowLeft,
                 3, 2, Rect(10, 20, 34, 50));
    const std::vector<TBand> want = {
        {Rect(c.ShadowLeft, 44, 34, 50), kShadow}, {Rect(c.ShadowLeft, 35, 34, 42), kShadow},
        {Rect(10, 43, c.TextRight, 45), kText},    {Rect(10, 41, c.TextRight, 43), kBorder},
        {Rect(10, 45, c.TextRight, 47), kBorder},  {Rect(10, 34, c.TextRight, 37), kText},
        {Rect(10, 32, c.TextRight, 34), kBorder},  {Rect(10, 37, c.TextRight, 39), kBorder},
    };
    std::vector<TBand> got;
    for (const auto& call : colour.CallsOf(TRecordedOp::FillRect)) {
      got.push_back({call.Dest, call.Pixel});
    }
    EXPECT_EQ(got, want);
    std::vector<TBand> gotMask;
    for (const auto& call : mask.CallsOf(TRecordedOp::FillRect)) {
      gotMask.push_back({call.Dest, call.Pixel});
    }
    ASSERT_EQ(gotMask.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) EXPECT_EQ(gotMask[i], (TBand{want[i].Rect, 255}));
    // The glyph's box (11, 24) 8 + 4 + 3 by 10 + 4 + 3 joined with the bands.
    EXPECT_EQ(covered, Rect(10, 24, 34, 50));
  }
}

TEST(GlyphDraw, PlainGlyphAndItsBands) {
  auto record = HandRecord();
  TRecordingDIBX colour;
  colour.SetSize(64, 64, 32);
  TRecordingDIBX mask;
  mask.SetSize(64, 64, 8);
  TRect covered;
  record->Draw(colour, mask, covered, kShadow, kBorder, kText, true, true, 0, 0,
               Rect(10, 20, 34, 50));
  std::vector<TBand> got;
  for (const auto& call : colour.CallsOf(TRecordedOp::FillRect))
    got.push_back({call.Dest, call.Pixel});
  // Underline (10, 50 - 2) 24 x 2, strike-out (10, 20 + 12) 24 x 3: no shortening without D.
  EXPECT_EQ(got,
            (std::vector<TBand>{{Rect(10, 48, 34, 50), kText}, {Rect(10, 32, 34, 35), kText}}));
  EXPECT_EQ(covered, Rect(10, 24, 34, 50));
  // The ink at (11, 24): 8 x 10 of the text colour, the mask raised to it.
  EXPECT_EQ(colour.GetPixel(11, 24), kText);
  EXPECT_EQ(colour.GetPixel(18, 33), kText);
  EXPECT_EQ(colour.GetPixel(19, 33), 0u);
  EXPECT_EQ(mask.GetPixel(11, 24), 255u);
}

TEST(GlyphDraw, WithoutBitmapNothingIsDrawn) {
  TFontPixel record;
  record.UnderlineSize = 2;
  auto colour = Surface(8, 8, 32);
  auto mask = Surface(8, 8, 8);
  TRect covered{1, 2, 3, 4};
  record.Draw(*colour, *mask, covered, kShadow, kBorder, kText, false, false, 2, 2,
              Rect(0, 0, 8, 8));
  EXPECT_EQ(covered, TRect{});
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) ASSERT_EQ(mask->GetPixel(x, y), 0u);
  }
}

// At 24 bits the colour-writing operations write nothing, mask included; the mask operations
// and the bands still write.
TEST(GlyphDraw, TwentyFourBitsChangeOnlyWhatTheMaskOperationsAndBandsWrite) {
  const std::uint32_t background = 0x405060;
  struct TDepthCase {
    const char* Name;
    std::int32_t Shadow, Border;
    bool Underline;
  };
  const TDepthCase cases[] = {
      {"plain", 0, 0, false},
      {"bordered", 0, 2, false},
      {"bordered and shadowed", 2, 2, false},
      {"underlined", 0, 0, true},
  };
  for (const TDepthCase& c : cases) {
    SCOPED_TRACE(c.Name);
    auto record = HandRecord();
    // A ramp glyph, so that partial coverage is met.
    std::vector<std::uint8_t> ramp(80);
    for (int i = 0; i < 80; ++i) ramp[i] = static_cast<std::uint8_t>(i % 3 == 0 ? 0 : 40 + i * 2);
    record->Surface = Glyph(8, 10, ramp);
    record->StrikeSize = 0;
    if (!c.Underline) record->UnderlineSize = 0;
    auto colour = Surface(40, 60, 24, background);
    auto mask = Surface(40, 60, 8);
    TRect covered;
    record->Draw(*colour, *mask, covered, kShadow, kBorder, kText, false, false, c.Shadow, c.Border,
                 Rect(10, 20, 34, 50));
    // Ink at (10 + W + 1, 20 + W + 4).
    const int inkX = 11 + c.Border;
    const int inkY = 24 + c.Border;
    for (int y = 0; y < 60; ++y) {
      for (int x = 0; x < 40; ++x) {
        const bool inGlyph = x >= inkX && x < inkX + 8 && y >= inkY && y < inkY + 10;
        const std::uint8_t g = inGlyph ? ramp[(y - inkY) * 8 + (x - inkX)] : 0;
        const bool inBand = c.Underline && x >= 10 && x < 34 && y >= 48 && y < 50;
        const std::uint32_t wantColour = inBand ? kText : background;
        // Plain: the mask takes the coverage; bordered: 255 under the ink (no border passes).
        std::uint32_t wantMask = c.Border == 0 ? g : (g != 0 ? 255 : 0);
        if (inBand) wantMask = 255;
        ASSERT_EQ(colour->GetPixel(x, y), wantColour) << x << "," << y;
        ASSERT_EQ(mask->GetPixel(x, y), wantMask) << x << "," << y;
      }
    }
  }
}

// The border's pixel work is held to 16: BORDER=1000 would otherwise be four million passes.
TEST(GlyphDraw, AHugeBorderDrawsWhatTheWidestBorderDraws) {
  auto draw = [](std::int32_t border, TRect& covered) {
    auto record = HandRecord();
    auto colour = Surface(90, 100, 16);
    auto mask = Surface(90, 100, 8);
    record->Draw(*colour, *mask, covered, 0x1234, 0xF800, 0x07E0, true, false, 2, border,
                 Rect(20, 20, 50, 56));
    std::vector<std::uint32_t> pixels;
    for (int y = 0; y < 100; ++y) {
      for (int x = 0; x < 90; ++x) {
        pixels.push_back(colour->GetPixel(x, y));
        pixels.push_back(mask->GetPixel(x, y));
      }
    }
    return pixels;
  };
  TRect covered16;
  TRect covered1000;
  const std::vector<std::uint32_t> at16 = draw(16, covered16);
  EXPECT_EQ(draw(1000, covered1000), at16);
  EXPECT_EQ(covered1000, covered16);
  TRect covered15;
  EXPECT_NE(draw(15, covered15), at16);
}

// Negative widths and offsets come from attributes as any number does; they draw as none.
TEST(GlyphDraw, NegativeBorderAndShadowDrawPlain) {
  auto draw = [](std::int32_t shadow, std::int32_t border, TRect& covered) {
    auto record = HandRecord();
    auto colour = Surface(60, 60, 32);
    auto mask = Surface(60, 60, 8);
    record->Draw(*colour, *mask, covered, kShadow, kBorder, kText, true, true, shadow, border,
                 Rect(10, 20, 34, 50));
    std::vector<std::uint32_t> pixels;
    for (int y = 0; y < 60; ++y) {
      for (int x = 0; x < 60; ++x) {
        pixels.push_back(colour->GetPixel(x, y));
        pixels.push_back(mask->GetPixel(x, y));
      }
    }
    return pixels;
  };
  TRect plain;
  TRect negative;
  const std::vector<std::uint32_t> want = draw(0, 0, plain);
  EXPECT_EQ(draw(-5, -3, negative), want);
  EXPECT_EQ(negative, plain);
}

// ---- Goldens

constexpr const char* kGoldenFace = "GoldenPixel";

// Anti-aliased shapes of a 20-pixel face: a ring wider than its cell's half, a bar with its origin
// left of the pen, and a narrow dot well inside its cell.
TQftFace GoldenFace() {
  TQftFace face;
  face.Face = kGoldenFace;
  face.Size = 20;
  face.Ascent = 17;
  face.UnderscoreSize = 1;
  face.StrikeoutPosition = 6;
  face.StrikeoutSize = 2;
  face.Glyphs = test::RingBarDotGlyphs();
  return face;
}

class GlyphGoldenTest : public testing::Test {
 protected:
  void SetUp() override {
    Catalog.List = {{"ＭＳ ゴシック", true, true, SHIFTJIS_CHARSET}};
    PixelFontMan = std::make_unique<TPixelFontManager>();
    const std::string file = Dir.File("golden.qft");
    test::WriteFileBytes(file, test::BuildQft(GoldenFace()));
    ASSERT_NE(PixelFontMan->AddFile(file), nullptr);
    FontPixelMan = std::make_unique<TFontPixelManager>(Catalog, Fake);
  }
  void TearDown() override {
    FontPixelMan.reset();
    PixelFontMan.reset();
  }

  // The line "０１．" drawn into a fresh colour surface of `bits` and mask, cells of 20 x 22
  // from (4, 3), as 8-bit RGBA with the mask as alpha.
  test::TRgbaPicture DrawLine(std::int32_t bits, std::uint8_t flags, std::int32_t shadow,
                              std::int32_t border) {
    auto colour = Surface(72, 30, bits);
    auto mask = Surface(72, 30, 8);
    const TRgb shadowRgb{40, 40, 90}, borderRgb{250, 250, 250}, textRgb{220, 30, 60};
    const std::uint32_t shadowPx = Pack(*colour, Cut(*colour, shadowRgb));
    const std::uint32_t borderPx = Pack(*colour, Cut(*colour, borderRgb));
    const std::uint32_t textPx = Pack(*colour, Cut(*colour, textRgb));
    const std::uint16_t codes[] = {0x824F, 0x8250, 0x8144};
    for (int i = 0; i < 3; ++i) {
      const TFontPixelRef g = FontPixelMan->GetGlyph(codes[i], kGoldenFace, flags, 20);
      EXPECT_GT(g->GetWidth(), 0);
      TRect covered;
      const std::int32_t left = 4 + 22 * i;
      g->Draw(*colour, *mask, covered, shadowPx, borderPx, textPx, i == 2, i == 0, shadow, border,
              Rect(left, 3, left + 22, 25));
      EXPECT_FALSE(RectIsEmpty(covered));
    }
    test::TRgbaPicture picture{72, 30, {}};
    for (int y = 0; y < 30; ++y) {
      for (int x = 0; x < 72; ++x) {
        const TRgb c = Unpack(*colour, colour->GetPixel(x, y));
        const auto scale = [](std::uint32_t v, std::uint32_t mask) {
          return static_cast<std::uint8_t>(v * 255 / (mask >> std::countr_zero(mask)));
        };
        picture.Rgba.push_back(scale(c.R, colour->GetRedMask()));
        picture.Rgba.push_back(scale(c.G, colour->GetGreenMask()));
        picture.Rgba.push_back(scale(c.B, colour->GetBlueMask()));
        picture.Rgba.push_back(static_cast<std::uint8_t>(mask->GetPixel(x, y)));
      }
    }
    return picture;
  }

  TTestCatalog Catalog;
  TFakeFontRasterizer Fake;
  test::TTempDir Dir;
};

std::string GoldenFile(const std::string& name) {
  return std::string(ORVI_GLYPH_GOLDEN_DIR) + "/" + name + ".png";
}

// A pixel face is centred by the default face's widths, whatever the rasteriser would say of it.
TEST_F(GlyphGoldenTest, PixelFacesAreCentredByTheDefaultFace) {
  Fake.MissingFaces = {kGoldenFace};
  const std::optional<TAbcWidths> abc = FontPixelMan->GetCharAbcWidths(0x824F, kGoldenFace, 0, 20);
  ASSERT_TRUE(abc.has_value());
  EXPECT_EQ(abc, Fake.CharAbcWidths(kDefaultGlyphFace, 20, 0, 0x824F));
  Fake.MissingFaces = {kDefaultGlyphFace};
  EXPECT_FALSE(FontPixelMan->GetCharAbcWidths(0x824F, kGoldenFace, 0, 20).has_value());
}

TEST_F(GlyphGoldenTest, LinesAtThirtyTwoAndSixteenBits) {
  struct TGoldenCase {
    const char* Name;
    std::uint8_t Flags;
    std::int32_t Shadow, Border;
  };
  const TGoldenCase cases[] = {
      {"plain", 0, 0, 0},
      {"border2_shadow2", 0, 2, 2},
      {"bands_border2_shadow2", kGlyphUnderline | kGlyphStrikeOut, 2, 2},
  };
  for (const std::int32_t bits : {32, 16}) {
    for (const TGoldenCase& c : cases) {
      const std::string name = std::string("glyph_") + c.Name + "_" + std::to_string(bits);
      SCOPED_TRACE(name);
      EXPECT_TRUE(
          test::MatchesGolden(GoldenFile(name), DrawLine(bits, c.Flags, c.Shadow, c.Border)));
    }
  }
}

}  // namespace
}  // namespace orvi
