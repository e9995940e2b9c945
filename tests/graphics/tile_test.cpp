// The tiled operations: where each tile lands and which source columns it shows, the modes of
// the zoomed fills and tiled stretch draws, the clip put back after every tile draw, the clip
// property (inside the clip a call equals the same call without it, and nothing outside the clip
// changes) and the degenerate inputs that must return without drawing.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "draw_cases.h"
#include "graphics/dibx_memory.h"

namespace {

using orvi::TCustomDIBX;
using orvi::TDIBX;
using orvi::TRect;
using orvi::test::TMMXScope;

// A rectangle from kMin32 to kMax32 is 4294967295 wide, which does not fit in an int32, so its
// width and phase need wider arithmetic.
constexpr std::int32_t kMin32 = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kMax32 = std::numeric_limits<std::int32_t>::max();
// NaN fails both zoom <= 0 and zoom > 0, so a test for non-positive zooms alone lets it through.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

// A source whose pixel (x, y) is x + 16 * y + 1, so that each pixel drawn names its column.
void Numbered(TDIBX& s, int w, int h, int bitCount = 32) {
  // The added 1 keeps each source pixel apart from a background of 0. Columns can be read back
  // only up to a width of 16, because column 16 of one row has the same number as column 0 of the
  // next.
  s.SetSize(w, h, bitCount);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) s.SetPixel(x, y, static_cast<std::uint32_t>(x + 16 * y + 1));
}

void Solid(TDIBX& s, int w, int h, int bitCount, std::uint32_t pixel) {
  s.SetSize(w, h, bitCount);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) s.SetPixel(x, y, pixel);
}

// The source column each pixel of row y shows, -1 where the destination still holds 0.
std::vector<int> ColumnsOfRow(const TDIBX& d, int y) {
  std::vector<int> out;
  for (int x = 0; x < d.GetWidth(); ++x) {
    const std::uint32_t v = d.GetPixel(x, y);
    // Undoes the numbering: 38 gives 37 % 16 = 5, and indeed 5 + 16 * 2 + 1 = 38. The source row
    // is dropped, so these cases check columns only.
    out.push_back(v == 0 ? -1 : static_cast<int>((v - 1) % 16));
  }
  return out;
}

std::vector<std::uint32_t> Pixels(const TDIBX& s) {
  std::vector<std::uint32_t> out;
  for (int y = 0; y < s.GetHeight(); ++y)
    for (int x = 0; x < s.GetWidth(); ++x) out.push_back(s.GetPixel(x, y));
  return out;
}

// ---- Where the tiles land ----

struct TColumnCase {
  const char* Name;
  // SourceH is also the height of the destination, and the mask has the size of the source.
  int SourceW, SourceH, DestW;
  std::function<void(TDIBX& dest, TDIBX& source, TDIBX& mask)> Draw;
  std::vector<int> Columns;  // row 0, -1 for a pixel left
};

const TColumnCase kColumnCases[] = {
    {"TileDraw of a 10 x 10 tile with gap 2: tiles at 0 and 12 and one pixel at 24",
     10,
     10,
     25,
     [](TDIBX& d, TDIBX& s, TDIBX&) {
       d.TileDraw({0, 0, 25, 10}, 2, 0, s, {0, 0, 10, 10}, false, 0, 0);
     },
     {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, -1, -1, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, -1, -1, 0}},
    {"TileDraw offset 3 starts at Left + 3",
     16,
     12,
     20,
     [](TDIBX& d, TDIBX& s, TDIBX&) {
       // SrcRect spans columns 5 to 14, so pixel x shows 5 + (x + 3) % 10: column 8 at x = 0, and
       // column 5 again at x = 7.
       d.TileDraw({0, 0, 20, 10}, 0, 0, s, {5, 2, 15, 12}, false, 3, 0);
     },
     {8, 9, 10, 11, 12, 13, 14, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 5, 6, 7}},
    {"TileDraw offset -3 starts with the last three columns",
     16,
     12,
     16,
     [](TDIBX& d, TDIBX& s, TDIBX&) {
       // A negative offset wraps to a phase within the tile: -3 becomes 7 for a width of 10, so x
       // = 0 shows 5 + 7 = 12.
       d.TileDraw({0, 0, 16, 10}, 0, 0, s, {5, 2, 15, 12}, false, -3, 0);
     },
     {12, 13, 14, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 5, 6, 7}},
    {"TileDraw: the gaps are not part of the phase",
     4,
     1,
     12,
     [](TDIBX& d, TDIBX& s, TDIBX&) {
       // The phase is 6 mod 4 = 2, taken from the tile width and not from the pitch of 5. The
       // first tile therefore starts at -1, shows columns 2 and 3 at x = 1 and 2, and the next one
       // starts at 4.
       d.TileDraw({1, 0, 12, 1}, 1, 0, s, {0, 0, 4, 1}, false, 6, 0);
     },
     {-1, 2, 3, -1, 0, 1, 2, 3, -1, 0, 1, 2}},
    {"TileDrawMasked lays its tiles like TileDraw",
     3,
     1,
     9,
     [](TDIBX& d, TDIBX& s, TDIBX& m) {
       d.TileDrawMasked({0, 0, 9, 1}, 1, 0, s, {0, 0, 3, 1}, m, 1, 0);
     },
     {1, 2, -1, 0, 1, 2, -1, 0, 1}},
    {"TileFill of a 4-wide source with offset 5",
     4,
     1,
     8,
     [](TDIBX& d, TDIBX& s, TDIBX&) {
       d.TileFill({0, 0, 8, 1}, s, 5, 0, false, false);
     },
     {1, 2, 3, 0, 1, 2, 3, 0}},
    {"TileFill of a 4-wide source with offset 5, mirrored",
     4,
     1,
     8,
     [](TDIBX& d, TDIBX& s, TDIBX&) {
       // Mirroring is applied after the phase: pixel x shows 3 - (x + 5) % 4, which gives 2 at x =
       // 0 and 3 at x = 3.
       d.TileFill({0, 0, 8, 1}, s, 5, 0, true, false);
     },
     {2, 1, 0, 3, 2, 1, 0, 3}},
    {"TileFill with a negative offset",
     3,
     1,
     7,
     [](TDIBX& d, TDIBX& s, TDIBX&) {
       // In C++ -4 % 3 is -1, so the remainder has to be lifted by the width to reach the phase 2
       // that the first pixel shows.
       d.TileFill({0, 0, 7, 1}, s, -4, 0, false, false);
     },
     {2, 0, 1, 2, 0, 1, 2}},
    {"TileFillAlpha at zoom 2 shows every column twice",
     4,
     1,
     10,
     [](TDIBX& d, TDIBX& s, TDIBX&) {
       d.TileFillAlpha({0, 0, 10, 1}, s, 2, 1, 0, 0, false, false, false, 255);
     },
     {0, 0, 1, 1, 2, 2, 3, 3, 0, 0}},
    {"TileFillAlpha at zoom 2, mirrored on a 2-wide source",
     2,
     1,
     7,
     [](TDIBX& d, TDIBX& s, TDIBX&) {
       // The row is that of a phase which starts at 0 and falls by 1/2 modulo 2: 0, 1.5, 1, 0.5,
       // 0, 1.5, 1. It is thus not the reverse of the unmirrored row: column 0 shows once before
       // column 1 shows twice.
       d.TileFillAlpha({0, 0, 7, 1}, s, 2, 1, 0, 0, false, true, false, 255);
     },
     {0, 1, 1, 0, 0, 1, 1}},
    {"TileFillMasked at zoom 0.5 takes every other column",
     5,
     1,
     6,
     [](TDIBX& d, TDIBX& s, TDIBX& m) {
       // The step is 1 / 0.5 = 2 columns, wrapped at 5: 0, 2, 4, then 6 - 5 = 1, 3, and 5 - 5 = 0.
       d.TileFillMasked({0, 0, 6, 1}, s, 0.5, 1, 0, 0, false, false, m, 255);
     },
     {0, 2, 4, 1, 3, 0}},
    {"TileStretchDraw: a tile that starts left of DestRect is drawn in part",
     3,
     1,
     14,
     [](TDIBX& d, TDIBX& s, TDIBX&) {
       // Offset 1 puts the first tile at x = 4, one pixel before DestRect, so x = 5 shows column
       // 1. The period of 4 leaves one empty pixel after each 3-wide tile.
       d.TileStretchDraw({5, 0, 14, 1}, 4, 1, 1, 1, s, {0, 0, 3, 1}, false, false, false, 255, 1,
                         0);
     },
     {-1, -1, -1, -1, -1, 1, 2, -1, 0, 1, 2, -1, 0, 1}},
    {"TileStretchDraw: grid from the exact period 4.5",
     2,
     1,
     12,
     [](TDIBX& d, TDIBX& s, TDIBX&) {
       // The phase is 5 - 4.5 = 0.5, so the tiles start at -0.5, 4 and 8.5. Cut to whole pixels
       // that is 0, 4 and 8, each tile being 2 * 1.5 = 3 pixels wide.
       d.TileStretchDraw({0, 0, 12, 1}, 3, 1, 1.5, 1, s, {0, 0, 2, 1}, false, false, false, 255, 5,
                         0);
     },
     {0, 0, 1, -1, 0, 0, 1, -1, 0, 0, 1, -1}},
    {"TileStretchDrawMasked: grid from the truncated pitch 4",
     2,
     1,
     12,
     [](TDIBX& d, TDIBX& s, TDIBX& m) {
       // Only the phase uses the truncated pitch: 5 mod 4 = 1 puts the first tile at -1. The tiles
       // then advance by the full 4.5, to 3.5 and 8, which show at 3 and 8. Hence one empty pixel
       // after the first tile and two after the second. With the same arguments the unmasked draw
       // gives another row, so the two must not share one phase rule.
       d.TileStretchDrawMasked({0, 0, 12, 1}, 3, 1, 1.5, 1, s, {0, 0, 2, 1}, m, false, false, 255,
                               5, 0);
     },
     {0, 1, -1, 0, 0, 1, -1, -1, 0, 0, 1, -1}},
    {"TileDraw over the whole int32 range draws the tiles on the surface",
     3,
     1,
     6,
     [](TDIBX& d, TDIBX& s, TDIBX&) {
       // Column 0 of the surface lies 2147483648 pixels after the rectangle's left edge, and that
       // number modulo 3 is 2, the first column expected.
       d.TileDraw({kMin32, 0, kMax32, 1}, 0, 0, s, {0, 0, 3, 1}, false, 0, 0);
     },
     {2, 0, 1, 2, 0, 1}},
    {"TileDraw: tiles a pixel apart over the whole int32 range, the last one drawn wins", 4, 1, 16,
     [](TDIBX& d, TDIBX& s, TDIBX&) {
       // The pitch is kMax32 + (1 - kMax32) = 1, so a tile starts at every pixel, and some two
       // thousand million of them start left of the surface. Each tile covers the one before it
       // except for that one's first pixel, so column 0 shows everywhere.
       d.TileDraw({kMin32, 0, kMax32, 1}, 1 - kMax32, 0, s, {0, 0, kMax32, 1}, false, 0, 0);
     },
     std::vector<int>(16, 0)},
};

TEST(TileCases, LayTheTilesWhereTheOperationSays) {
  // The columns are read back from pixel values, so a copy must be exact. The per-pixel rules
  // darken a masked copy even at coverage 255 (0xFF becomes 0xFD in TableAndPerPixelRulesDiffer),
  // which could turn one column number into another.
  TMMXScope mmx(true);
  for (const TColumnCase& c : kColumnCases) {
    SCOPED_TRACE(c.Name);
    for (const bool reference : {false, true}) {
      SCOPED_TRACE(reference ? "base routines" : "memory surface");
      // New surfaces for each pass keep the pixels of an earlier case or implementation out of the
      // result.
      TDIBX source, mask;
      Numbered(source, c.SourceW, c.SourceH);
      Solid(mask, c.SourceW, c.SourceH, 8, 255);
      orvi::test::TBaseRoutines<TDIBX> base;
      TDIBX memory;
      TDIBX& dest = reference ? static_cast<TDIBX&>(base) : memory;
      Solid(dest, c.DestW, c.SourceH, 32, 0);
      c.Draw(dest, source, mask);
      EXPECT_EQ(ColumnsOfRow(dest, 0), c.Columns);
    }
  }
}

// ---- What the modes draw ----

// Per channel min(255, d + (s * level) >> 8), all four bytes (the 32-bit table routines).
std::uint32_t Added(std::uint32_t s, std::uint32_t d, std::uint32_t level) {
  // Each byte is added on its own and held at 255, so no carry reaches the next channel. A source
  // byte 0x80 over 0x10 gives 16 + (128 * 255 >> 8) = 143 at level 255 and 16 + (128 * 44 >> 8) =
  // 38 at level 44.
  std::uint32_t out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    const std::uint32_t v = ((d >> shift) & 0xFF) + ((((s >> shift) & 0xFF) * level) >> 8);
    out |= std::min<std::uint32_t>(v, 255) << shift;
  }
  return out;
}

// The source is two pixels wide and the destination four, so the expected pixels alternate between
// those for the source colour and those for the key.
struct TModeCase {
  const char* Name;
  std::int32_t Alpha;
  bool Stretch;  // TileStretchDraw, else TileFillAlpha
  bool Transparent;
  // Expected pixels of the 4 x 1 destination, from source 0x20406080 (column 1: the key 0x0A0B0C0D)
  // over 0x10101010.
  std::vector<std::uint32_t> Expected;
};

// The background is not 0, so a call that draws nothing can be told from one that clears, and the
// additive modes have something to add to.
constexpr std::uint32_t kSource = 0x20406080, kKey = 0x0A0B0C0D, kBack = 0x10101010;

// Above 256 the fill adds: 300 gives 300 - 256 = 44, while 600 is held at 255. The low byte of 600
// is 88, so that case tells holding at the limit from merely cutting to a byte.
const TModeCase kModeCases[] = {
    {"TileFillAlpha 256 draws nothing", 256, false, false, {kBack, kBack, kBack, kBack}},
    {"TileFillAlpha 0 draws nothing", 0, false, false, {kBack, kBack, kBack, kBack}},
    {"TileFillAlpha 600 adds at 255",
     600,
     false,
     false,
     {Added(kSource, kBack, 255), Added(kKey, kBack, 255), Added(kSource, kBack, 255),
      Added(kKey, kBack, 255)}},
    {"TileFillAlpha -1 (4294967295 unsigned) adds at 255",
     -1,
     false,
     false,
     {Added(kSource, kBack, 255), Added(kKey, kBack, 255), Added(kSource, kBack, 255),
      Added(kKey, kBack, 255)}},
    {"TileFillAlpha 300 adds at 44",
     300,
     false,
     false,
     {Added(kSource, kBack, 44), Added(kKey, kBack, 44), Added(kSource, kBack, 44),
      Added(kKey, kBack, 44)}},
    {"TileFillAlpha 255 with Transparent leaves key pixels",
     255,
     false,
     true,
     {kSource, kBack, kSource, kBack}},
    {"TileFillAlpha 255 without Transparent copies key pixels",
     255,
     false,
     false,
     {kSource, kKey, kSource, kKey}},
    {"TileStretchDraw 256 draws nothing", 256, true, false, {kBack, kBack, kBack, kBack}},
    {"TileStretchDraw 255 with Transparent leaves key pixels",
     255,
     true,
     true,
     {kSource, kBack, kSource, kBack}},
    {"TileStretchDraw 300 adds at its low byte 44",
     300,
     true,
     false,
     {Added(kSource, kBack, 44), Added(kKey, kBack, 44), Added(kSource, kBack, 44),
      Added(kKey, kBack, 44)}},
};

TEST(TileModes, DrawWhatTheAlphaAsks) {
  // Added() follows the table routines, so the expected sums hold with MMXAvailable set.
  TMMXScope mmx(true);
  for (const TModeCase& c : kModeCases) {
    SCOPED_TRACE(c.Name);
    for (const bool reference : {false, true}) {
      SCOPED_TRACE(reference ? "base routines" : "memory surface");
      TDIBX source;
      source.SetSize(2, 1, 32);
      source.SetPixel(0, 0, kSource);
      source.SetPixel(1, 0, kKey);
      // The key is set in every case, also where Transparent is false, so the cases that copy key
      // pixels show that the flag decides and not the key alone.
      source.TransColor = static_cast<std::int32_t>(kKey);
      orvi::test::TBaseRoutines<TDIBX> base;
      TDIBX memory;
      TDIBX& dest = reference ? static_cast<TDIBX&>(base) : memory;
      Solid(dest, 4, 1, 32, kBack);
      if (c.Stretch) {
        // Spacing 2 at zoom 1 equals the width of the source rectangle, so the tiles meet without
        // gaps and cover all four pixels, as the fill does.
        dest.TileStretchDraw({0, 0, 4, 1}, 2, 1, 1, 1, source, {0, 0, 2, 1}, c.Transparent, false,
                             false, c.Alpha, 0, 0);
      } else {
        dest.TileFillAlpha({0, 0, 4, 1}, source, 1, 1, 0, 0, c.Transparent, false, false, c.Alpha);
      }
      EXPECT_EQ(Pixels(dest), c.Expected);
    }
  }
}

// The zoomed fills' two sets of pixel rules on one 32-bit pixel: the table routines' (MMXAvailable)
// and the per-pixel routine's, which blends a destination equal to its source and weighs a
// masked pixel (m * r) >> 8 with the destination at w xor 255.
TEST(TileModes, TableAndPerPixelRulesDiffer) {
  // Table is expected with MMXAvailable set and PerPixel without it. Both implementations must
  // give the same value at each setting.
  struct TRuleCase {
    const char* Name;
    bool Masked;
    std::int32_t Alpha;
    std::uint32_t Source, Dest;
    std::uint32_t Table, PerPixel;
  };
  // At coverage 255 the per-pixel weight is already below the alpha. The copy has (255 * 255) >> 8
  // = 254, then (255 * 254) >> 8 = 0xFD. The blend has 127, then 0x7E. The add at 44 has 43, then
  // 0x10 + (240 * 43 >> 8) = 0x38, where the table gives 0x39. In the first case the two rounded
  // halves are 64 + 63 = 0x7F, while the table keeps 0x80.
  const TRuleCase cases[] = {
      {"blend over an equal pixel", false, 128, 0x00808080, 0x00808080, 0x00808080, 0x007F7F7F},
      {"masked copy at full coverage", true, 255, 0x00FF0000, 0, 0x00FF0000, 0x00FD0000},
      {"masked blend at full coverage", true, 128, 0x00FF0000, 0, 0x007F0000, 0x007E0000},
      {"masked add at full coverage", true, 300, 0x00F00000, 0x00100000, 0x00390000, 0x00380000},
  };
  for (const TRuleCase& c : cases) {
    SCOPED_TRACE(c.Name);
    for (const bool mmx : {true, false}) {
      TMMXScope scope(mmx);
      for (const bool reference : {false, true}) {
        TDIBX source, mask;
        Solid(source, 1, 1, 32, c.Source);
        Solid(mask, 1, 1, 8, 255);
        orvi::test::TBaseRoutines<TDIBX> base;
        TDIBX memory;
        TDIBX& dest = reference ? static_cast<TDIBX&>(base) : memory;
        Solid(dest, 1, 1, 32, c.Dest);
        if (c.Masked) {
          dest.TileFillMasked({0, 0, 1, 1}, source, 1, 1, 0, 0, false, false, mask, c.Alpha);
        } else {
          dest.TileFillAlpha({0, 0, 1, 1}, source, 1, 1, 0, 0, false, false, false, c.Alpha);
        }
        EXPECT_EQ(dest.GetPixel(0, 0), mmx ? c.Table : c.PerPixel)
            << (mmx ? "table" : "per pixel") << (reference ? ", base routines" : "");
      }
    }
  }
}

// ---- The clip is put back ----

using TTileOp = std::function<void(TDIBX& dest, TDIBX& source, TDIBX& mask)>;

struct TNamedOp {
  const char* Name;
  TTileOp Run;
};

// Both parameters are references, but [=] copies the rectangles into each lambda. The returned
// operations thus stay valid after temporaries passed by the caller, such as {0, 0, 4, 3}, are
// gone.
std::vector<TNamedOp> TileDraws(const TRect& dest, const TRect& src) {
  return {
      {"TileDraw",
       [=](TDIBX& d, TDIBX& s, TDIBX&) { d.TileDraw(dest, 1, 2, s, src, true, 3, -2); }},
      {"TileDrawAlpha",
       [=](TDIBX& d, TDIBX& s, TDIBX&) { d.TileDrawAlpha(dest, 1, 2, s, src, true, 100, 3, -2); }},
      {"TileDrawAdd",
       [=](TDIBX& d, TDIBX& s, TDIBX&) { d.TileDrawAdd(dest, 1, 2, s, src, false, 90, 3, -2); }},
      {"TileDrawMasked",
       [=](TDIBX& d, TDIBX& s, TDIBX& m) { d.TileDrawMasked(dest, 1, 2, s, src, m, 3, -2); }},
      {"TileDrawAlphaMasked",
       [=](TDIBX& d, TDIBX& s, TDIBX& m) {
         d.TileDrawAlphaMasked(dest, 1, 2, s, src, m, 70, 3, -2);
       }},
      {"TileDrawAddMasked",
       [=](TDIBX& d, TDIBX& s, TDIBX& m) {
         d.TileDrawAddMasked(dest, 1, 2, s, src, m, 70, 3, -2);
       }},
      {"TileStretchDraw",
       [=](TDIBX& d, TDIBX& s, TDIBX&) {
         // Alpha 300 selects the additive mode, so the two stretch entries take different paths,
         // and the fractional zooms give periods of 7.5 and 3 pixels.
         d.TileStretchDraw(dest, 5, 4, 1.5, 0.75, s, src, false, true, false, 300, 3, -2);
       }},
      {"TileStretchDrawMasked",
       [=](TDIBX& d, TDIBX& s, TDIBX& m) {
         d.TileStretchDrawMasked(dest, 5, 4, 1.5, 0.75, s, src, m, false, true, 200, 3, -2);
       }},
  };
}

TEST(TileClip, IsPutBackAfterEveryTileDraw) {
  // No clip at all, one inside the surface, one larger than the surface, and one of zero width
  // whose Right is not 0.
  const TRect clips[] = {{0, 0, 0, 0}, {2, 1, 9, 7}, {-5, -5, 40, 30}, {3, 3, 3, 8}};
  // The last two rectangles lie wholly outside the 20 x 12 surface, so a draw that returns early
  // must restore the clip too.
  const TRect dests[] = {{0, 0, 20, 12}, {4, 2, 7, 5}, {30, 30, 40, 40}, {-10, -10, 0, 0}};
  TDIBX source, mask;
  Numbered(source, 4, 3);
  Solid(mask, 4, 3, 8, 200);
  for (const TRect& clip : clips) {
    for (const TRect& dest : dests) {
      for (const TNamedOp& op : TileDraws(dest, {0, 0, 4, 3})) {
        SCOPED_TRACE(op.Name);
        TDIBX d;
        Solid(d, 20, 12, 32, 0);
        d.ClipRect = clip;
        op.Run(d, source, mask);
        // Compares all of ClipRect with the value set before the call. An operation that left its
        // narrowed clip behind would cut the draws that follow it.
        EXPECT_EQ(d.ClipRect, clip)
            << clip.Left << "," << clip.Top << "," << clip.Right << "," << clip.Bottom;
      }
    }
  }
}

// A clip met with destRect that lies wholly left of column 0 has Right 0, which stored as the
// clip would read as no clip at all: such a draw stops instead of drawing over the surface.
TEST(TileClip, LeftOfColumnZeroDrawsNothing) {
  TDIBX source, mask;
  Numbered(source, 4, 3);
  Solid(mask, 4, 3, 8, 255);
  // DestRect met with the clip below is {-5, 0, 0, 12}: not empty, but with Right 0.
  for (const TNamedOp& op : TileDraws({-10, 0, 0, 12}, {0, 0, 4, 3})) {
    SCOPED_TRACE(op.Name);
    TDIBX d;
    Solid(d, 20, 12, 32, 0);
    d.ClipRect = {-5, 0, 20, 12};
    op.Run(d, source, mask);
    EXPECT_EQ(Pixels(d), std::vector<std::uint32_t>(20 * 12, 0));
    // The caller's clip must still be there, although the draw stopped before laying a tile.
    EXPECT_EQ(d.ClipRect, (TRect{-5, 0, 20, 12}));
  }
}

// ---- The clip property ----

int Between(std::mt19937& rng, int lo, int hi) {
  // Needs hi >= lo, with both ends included. WideRect for a 1 x 1 surface relies on this: its
  // ranges shrink to 0..0 and 1..1.
  return lo + static_cast<int>(rng() % static_cast<std::uint32_t>(hi - lo + 1));
}

std::uint32_t RandomPixel(std::mt19937& rng, int bitCount) {
  const std::uint32_t v = rng();
  switch (bitCount) {
    case 8:
      return v & 0xFF;
    case 24:
      return v & 0xFFFFFF;
    case 32:
      return v;
    default:
      return v & 0xFFFF;
  }
}

void Randomised(TDIBX& s, std::mt19937& rng, int w, int h, int bitCount) {
  s.SetSize(w, h, bitCount);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) s.SetPixel(x, y, RandomPixel(rng, bitCount));
}

void RandomMask(TDIBX& s, std::mt19937& rng, int w, int h) {
  s.SetSize(w, h, 8);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) s.SetPixel(x, y, orvi::test::RandomCoverage(rng));
}

// Mostly overlapping (0, 0, w, h), sometimes empty or past its edges.
TRect RandomRect(std::mt19937& rng, int w, int h) {
  // Seven times in eight the least width is 1. Otherwise 0 is allowed too, which is where the
  // empty rectangles come from. Width and height decide this separately.
  const int l = Between(rng, -w / 2, w - 1), t = Between(rng, -h / 2, h - 1);
  return {l, t, l + Between(rng, rng() % 8 ? 1 : 0, w + 4),
          t + Between(rng, rng() % 8 ? 1 : 0, h + 4)};
}

// At least half as wide and high as (0, 0, w, h), starting in its first half.
TRect WideRect(std::mt19937& rng, int w, int h) {
  // For w = 40 the left edge is -20 to 20 and the width 20 to 60. The right edge can therefore be
  // exactly 0, which is why the clip below is corrected.
  const int l = Between(rng, -w / 2, w / 2), t = Between(rng, -h / 2, h / 2);
  return {l, t, l + Between(rng, (w + 1) / 2, w * 3 / 2), t + Between(rng, (h + 1) / 2, h * 3 / 2)};
}

// Inside the clip each call draws what it draws without a clip, and nothing outside it changes.
// The zoomed fills take zooms whose 16.16 steps are exact and below one period: other zooms'
// truncated steps drift from the phase a clipped edge starts with, as the fill's walk has it.
TEST(TileClipProperty, InsideTheClipEqualsTheUnclippedCallAndOutsideNothingChanges) {
  std::mt19937 rng(121);
  // Their steps 4, 2, 1, 1/2 and 1/4 are whole numbers of 1/65536. Zoom 3 would not do: its step
  // is cut to 21845, so three pixels advance 65535 and not 65536.
  constexpr double kExactZooms[] = {0.25, 0.5, 1, 2, 4};
  constexpr int kAlphas[] = {1, 128, 254, 255, 256, 300, 511, 700, -5};
  // Counts the iterations in which the clipped call changed a pixel. More than half of the 3000
  // must, or the comparison below would mostly be between untouched surfaces.
  int drawn = 0;
  for (const bool mmx : {true, false}) {
    TMMXScope scope(mmx);
    for (int iteration = 0; iteration < 1500; ++iteration) {
      // The index assumes that kDrawDepths has at least five entries.
      const int bitCount = orvi::test::kDrawDepths[rng() % 5];
      const int w = Between(rng, 1, 40), h = Between(rng, 1, 20);
      TDIBX source, mask;
      Randomised(source, rng, Between(rng, 1, 12), Between(rng, 1, 9), bitCount);
      // Half the sources take their first pixel as the key, so at least one source pixel matches
      // it when transparent is set.
      source.TransColor = rng() % 2 ? -1 : static_cast<std::int32_t>(source.GetPixel(0, 0));
      RandomMask(mask, rng, source.GetWidth(), source.GetHeight());
      TDIBX unclipped;
      Randomised(unclipped, rng, w, h, bitCount);
      TDIBX clipped, before;
      // All three surfaces start alike. Nothing is drawn on before, which keeps the starting
      // pixels for the check outside the clip.
      for (TDIBX* s : {&clipped, &before}) {
        s->SetSize(w, h, bitCount);
        for (int y = 0; y < h; ++y)
          for (int x = 0; x < w; ++x) s->SetPixel(x, y, unclipped.GetPixel(x, y));
      }
      TRect clip = rng() % 4 ? WideRect(rng, w, h) : RandomRect(rng, w, h);
      // Right 0 would read as no clip at all.
      if (clip.Right == 0) clip.Right = 1;
      clipped.ClipRect = clip;
      const TRect dest = rng() % 4 ? WideRect(rng, w, h) : RandomRect(rng, w, h);
      TRect src{0, 0, source.GetWidth(), source.GetHeight()};
      // A third of the iterations use a SrcRect that may be empty or reach past the source on any
      // side.
      if (rng() % 3 == 0) src = RandomRect(rng, source.GetWidth(), source.GetHeight());
      // Now and then a gap that overlaps the tiles or never advances.
      const int gapX = rng() % 4 ? Between(rng, -2, 4) : Between(rng, -12, 5);
      const int gapY = rng() % 4 ? Between(rng, -2, 4) : Between(rng, -12, 5);
      const int offsetX = Between(rng, -60, 60), offsetY = Between(rng, -60, 60);
      double zoomX = kExactZooms[rng() % 5], zoomY = kExactZooms[rng() % 5];
      // A step of a whole period or more is held to one period, which repeats one column (row)
      // whatever the phase: those zooms have no clip property.
      if (1 / zoomX >= source.GetWidth()) zoomX = 1;
      // On a 4-high source zoom 0.25 steps 4 rows, a whole period, and is replaced by 1. A 1-high
      // source ends up at zoom 1 as well when its step is 1 or more, which does no harm because it
      // has only one row to show.
      if (1 / zoomY >= source.GetHeight()) zoomY = 1;
      const bool mirrorH = rng() % 2, flipV = rng() % 2, transparent = rng() % 2;
      const int alpha = kAlphas[rng() % std::size(kAlphas)];
      const int op = static_cast<int>(rng() % 11);
      const int spacingX = Between(rng, 1, 8), spacingY = Between(rng, 1, 8);
      // The tiled stretch draws are held only to what lies outside the clip: a stretch cut by
      // the clip resamples from its cut edge.
      const bool insideHolds = op < 9;
      // The arguments are fixed before this loop, so the two calls differ only in the ClipRect of
      // their surface.
      for (TDIBX* d : {&clipped, &unclipped}) {
        switch (op) {
          case 0:
            d->TileDraw(dest, gapX, gapY, source, src, transparent, offsetX, offsetY);
            break;
          case 1:
            d->TileDrawAlpha(dest, gapX, gapY, source, src, transparent, alpha, offsetX, offsetY);
            break;
          case 2:
            d->TileDrawAdd(dest, gapX, gapY, source, src, transparent, alpha, offsetX, offsetY);
            break;
          case 3:
            d->TileDrawMasked(dest, gapX, gapY, source, src, mask, offsetX, offsetY);
            break;
          case 4:
            d->TileDrawAlphaMasked(dest, gapX, gapY, source, src, mask, alpha, offsetX, offsetY);
            break;
          case 5:
            d->TileDrawAddMasked(dest, gapX, gapY, source, src, mask, alpha, offsetX, offsetY);
            break;
          case 6:
            d->TileFillAlpha(dest, source, zoomX, zoomY, offsetX, offsetY, transparent, mirrorH,
                             flipV, alpha);
            break;
          case 7:
            d->TileFillMasked(dest, source, zoomX, zoomY, offsetX, offsetY, mirrorH, flipV, mask,
                              alpha);
            break;
          case 8:
            d->TileFill(dest, source, offsetX, offsetY, mirrorH, flipV);
            break;
          case 9:
            d->TileStretchDraw(dest, spacingX, spacingY, zoomX, zoomY, source, src, transparent,
                               mirrorH, flipV, alpha, offsetX, offsetY);
            break;
          default:
            d->TileStretchDrawMasked(dest, spacingX, spacingY, zoomX, zoomY, source, src, mask,
                                     mirrorH, flipV, alpha, offsetX, offsetY);
            break;
        }
      }
      if (Pixels(clipped) != Pixels(before)) ++drawn;
      for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
          // The clip is half-open: column Right and row Bottom already count as outside.
          const bool inside = x >= clip.Left && x < clip.Right && y >= clip.Top && y < clip.Bottom;
          // For the stretch draws the expected pixel inside the clip is the clipped surface's own,
          // so the assertion holds there by construction and only the pixels outside are tested.
          const std::uint32_t expected =
              inside ? (insideHolds ? unclipped.GetPixel(x, y) : clipped.GetPixel(x, y))
                     : before.GetPixel(x, y);
          ASSERT_EQ(clipped.GetPixel(x, y), expected)
              << "iteration " << iteration << " op " << op << " mmx " << mmx << " depth "
              << bitCount << " at " << x << "," << y << (inside ? " inside" : " outside");
        }
      }
    }
  }
  // The property says something only where the calls draw inside the clip.
  EXPECT_GT(drawn, 1500);
}

// ---- Degenerate inputs ----

struct TDegenerateCase {
  const char* Name;
  TTileOp Run;
};

// The cases run on a 16 x 8 destination with a 4 x 3 source and cover four kinds of input: zooms
// without a usable step, grids with too short a period, empty source rectangles and empty sources.
// The offsets are often not 0, so that a phase would have to be worked out from those sizes.
const TDegenerateCase kNothingDrawn[] = {
    {"TileFillAlpha zoom 0",
     [](TDIBX& d, TDIBX& s, TDIBX&) {
       // The step 1 / zoom is not finite here, so there is no source column to move on to.
       d.TileFillAlpha({0, 0, 16, 8}, s, 0, 1, 3, 3, false, false, false, 255);
     }},
    {"TileFillAlpha zoom NaN",
     [](TDIBX& d, TDIBX& s, TDIBX&) {
       d.TileFillAlpha({0, 0, 16, 8}, s, 1, kNaN, 3, 3, false, false, false, 128);
     }},
    {"TileFillAlpha zoom -2",
     [](TDIBX& d, TDIBX& s, TDIBX&) {
       d.TileFillAlpha({0, 0, 16, 8}, s, -2, 1, 3, 3, false, true, false, 255);
     }},
    {"TileFillAlpha zoom infinite",
     [](TDIBX& d, TDIBX& s, TDIBX&) {
       // An infinite zoom passes a test for zoom > 0, but its step 1 / zoom is 0 and the walk
       // would never leave its first column.
       d.TileFillAlpha({0, 0, 16, 8}, s, kInfinity, 1, 3, 3, false, false, false, 255);
     }},
    {"TileFillMasked zoom 0",
     [](TDIBX& d, TDIBX& s, TDIBX& m) {
       d.TileFillMasked({0, 0, 16, 8}, s, 1, 0, 3, 3, false, false, m, 255);
     }},
    {"TileFillMasked zoom NaN",
     [](TDIBX& d, TDIBX& s, TDIBX& m) {
       d.TileFillMasked({0, 0, 16, 8}, s, kNaN, 1, 3, 3, false, false, m, 300);
     }},
    {"TileFillMasked zoom -0.5",
     [](TDIBX& d, TDIBX& s, TDIBX& m) {
       d.TileFillMasked({0, 0, 16, 8}, s, 1, -0.5, 3, 3, false, true, m, 255);
     }},
    {"TileStretchDraw zoom 0",
     [](TDIBX& d, TDIBX& s, TDIBX&) {
       d.TileStretchDraw({0, 0, 16, 8}, 4, 4, 0, 1, s, {0, 0, 4, 3}, false, false, false, 255, 0,
                         0);
     }},
    {"TileStretchDraw zoom NaN",
     [](TDIBX& d, TDIBX& s, TDIBX&) {
       d.TileStretchDraw({0, 0, 16, 8}, 4, 4, 1, kNaN, s, {0, 0, 4, 3}, false, false, false, 255, 0,
                         0);
     }},
    {"TileStretchDraw zoom -1",
     [](TDIBX& d, TDIBX& s, TDIBX&) {
       d.TileStretchDraw({0, 0, 16, 8}, 4, 4, -1, 1, s, {0, 0, 4, 3}, false, false, false, 255, 1,
                         0);
     }},
    {"TileStretchDrawMasked zoom NaN",
     [](TDIBX& d, TDIBX& s, TDIBX& m) {
       d.TileStretchDrawMasked({0, 0, 16, 8}, 4, 4, kNaN, 1, s, {0, 0, 4, 3}, m, false, false, 255,
                               0, 0);
     }},
    {"TileStretchDraw period of half a pixel",
     [](TDIBX& d, TDIBX& s, TDIBX&) {
       // The period is spacing times zoom, 1 * 0.5 = 0.5 pixel. Cut to whole pixels it is 0, so a
       // grid that steps by it would stand still.
       d.TileStretchDraw({0, 0, 16, 8}, 1, 4, 0.5, 1, s, {0, 0, 4, 3}, false, false, false, 255, 0,
                         0);
     }},
    {"TileStretchDrawMasked period of half a pixel",
     [](TDIBX& d, TDIBX& s, TDIBX& m) {
       // The same short period in the vertical direction, with an offset of 7 that would have to
       // be reduced by it.
       d.TileStretchDrawMasked({0, 0, 16, 8}, 4, 1, 1, 0.5, s, {0, 0, 4, 3}, m, false, false, 255,
                               0, 7);
     }},
    {"TileStretchDraw spacing 0",
     [](TDIBX& d, TDIBX& s, TDIBX&) {
       // Zero spacing gives a period of 0 whatever the zoom, so each tile would start where the
       // last one did.
       d.TileStretchDraw({0, 0, 16, 8}, 0, 4, 1, 1, s, {0, 0, 4, 3}, false, false, false, 255, 0,
                         0);
     }},
    {"TileStretchDrawMasked negative spacing",
     [](TDIBX& d, TDIBX& s, TDIBX& m) {
       d.TileStretchDrawMasked({0, 0, 16, 8}, -4, 4, 1, 1, s, {0, 0, 4, 3}, m, false, false, 255, 0,
                               0);
     }},
    {"TileStretchDraw of a tile 1000 periods long",
     [](TDIBX& d, TDIBX& s, TDIBX&) {
       // With a period of 1 and a tile 1000 pixels wide, 1000 tiles would overlap on each pixel.
       // The stretch draw is expected to refuse this, unlike TileDraw, which draws its tiles a
       // pixel apart in kColumnCases.
       d.TileStretchDraw({0, 0, 16, 8}, 1, 4, 1, 1, s, {0, 0, 1000, 3}, false, false, false, 255, 0,
                         0);
     }},
    {"TileDraw empty SrcRect",
     [](TDIBX& d, TDIBX& s, TDIBX&) {
       d.TileDraw({0, 0, 16, 8}, 0, 0, s, {2, 0, 2, 3}, false, 5, 5);
     }},
    {"TileDrawAlpha empty SrcRect",
     [](TDIBX& d, TDIBX& s, TDIBX&) {
       // Bottom lies above Top, a height of -2. Empty covers negative sizes as well as zero, so a
       // check for equality with 0 would not be enough.
       d.TileDrawAlpha({0, 0, 16, 8}, 0, 0, s, {0, 3, 4, 1}, false, 128, -5, 5);
     }},
    {"TileDrawAdd empty SrcRect",
     [](TDIBX& d, TDIBX& s, TDIBX&) {
       d.TileDrawAdd({0, 0, 16, 8}, 0, 0, s, {0, 0, 0, 0}, false, 128, 1, 1);
     }},
    {"TileDrawMasked empty SrcRect",
     [](TDIBX& d, TDIBX& s, TDIBX& m) {
       d.TileDrawMasked({0, 0, 16, 8}, 0, 0, s, {3, 0, 1, 3}, m, 1, 1);
     }},
    {"TileDrawAlphaMasked empty SrcRect",
     [](TDIBX& d, TDIBX& s, TDIBX& m) {
       d.TileDrawAlphaMasked({0, 0, 16, 8}, 0, 0, s, {0, 1, 4, 1}, m, 90, 1, 1);
     }},
    {"TileDrawAddMasked empty SrcRect",
     [](TDIBX& d, TDIBX& s, TDIBX& m) {
       d.TileDrawAddMasked({0, 0, 16, 8}, 0, 0, s, {0, 0, 0, 3}, m, 90, -1, 1);
     }},
    {"TileStretchDraw empty SrcRect",
     [](TDIBX& d, TDIBX& s, TDIBX&) {
       d.TileStretchDraw({0, 0, 16, 8}, 4, 4, 1, 1, s, {1, 1, 1, 3}, false, false, false, 255, 3,
                         0);
     }},
    {"TileStretchDrawMasked empty SrcRect",
     [](TDIBX& d, TDIBX& s, TDIBX& m) {
       d.TileStretchDrawMasked({0, 0, 16, 8}, 4, 4, 1, 1, s, {0, 2, 4, 2}, m, false, false, 255, 0,
                               -3);
     }},
    {"TileFill of an empty source",
     [](TDIBX& d, TDIBX&, TDIBX&) {
       // This surface is never given a size. The offset 3 would otherwise be reduced modulo a
       // width of 0.
       TDIBX empty;
       d.TileFill({0, 0, 16, 8}, empty, 3, 3, false, false);
     }},
    {"TileFillAlpha of an empty source",
     [](TDIBX& d, TDIBX&, TDIBX&) {
       TDIBX empty;
       d.TileFillAlpha({0, 0, 16, 8}, empty, 1, 1, 3, 3, false, false, false, 255);
     }},
    {"TileFillMasked of an empty source",
     [](TDIBX& d, TDIBX&, TDIBX& m) {
       TDIBX empty;
       d.TileFillMasked({0, 0, 16, 8}, empty, 1, 1, 3, 3, false, false, m, 255);
     }},
};

// These return and draw nothing, at every depth, on both implementations. A hang would run into
// the test's time limit.
TEST(TileDegenerate, ReturnWithoutDrawing) {
  for (const bool mmx : {true, false}) {
    TMMXScope scope(mmx);
    for (const int bitCount : orvi::test::kDrawDepths) {
      for (const TDegenerateCase& c : kNothingDrawn) {
        SCOPED_TRACE(c.Name);
        for (const bool reference : {false, true}) {
          TDIBX source, mask;
          // The largest number in a 4 x 3 source is 3 + 16 * 2 + 1 = 36, which fits every depth,
          // so the columns can be read back even at 8 bits.
          Numbered(source, 4, 3, bitCount);
          Solid(mask, 4, 3, 8, 255);
          orvi::test::TBaseRoutines<TDIBX> base;
          TDIBX memory;
          TDIBX& dest = reference ? static_cast<TDIBX&>(base) : memory;
          Solid(dest, 16, 8, bitCount, 0);
          c.Run(dest, source, mask);
          // The comparison after this one covers row 0 as well. This one makes a failure show
          // which source columns were drawn.
          EXPECT_EQ(ColumnsOfRow(dest, 0), std::vector<int>(16, -1)) << bitCount;
          EXPECT_EQ(Pixels(dest), std::vector<std::uint32_t>(16 * 8, 0)) << bitCount;
        }
      }
    }
  }
}

// A gap of minus the tile size or less never advances: one tile is laid in that direction.
// A negative gap above it cuts tiles at the right edge without standing still there.
TEST(TileDegenerate, GapsThatDoNotAdvanceLayOneTile) {
  // Row0 and Row1 are the columns expected in the two rows of the destination, with -1 for a pixel
  // left alone.
  struct TGapCase {
    const char* Name;
    int GapX, GapY;
    std::vector<int> Row0, Row1;
  };
  // The pitch is the tile size plus the gap: 0, -15 and, for the rows of the third case, 0. None
  // of these advances, so one tile is laid that way. The last case has pitch 6: tiles at 0, 6 and
  // 12, each covering the last four columns of the one before. Where GapY is 0 the 1-high tile
  // repeats in row 1; with GapY -1 that row stays empty.
  const TGapCase cases[] = {
      {"gap -10 on a 10-wide tile",
       -10,
       0,
       {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, -1, -1, -1, -1, -1, -1},
       {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, -1, -1, -1, -1, -1, -1}},
      {"gap -25 on a 10-wide tile",
       -25,
       0,
       {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, -1, -1, -1, -1, -1, -1},
       {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, -1, -1, -1, -1, -1, -1}},
      {"row gap -1 on a 1-high tile",
       0,
       -1,
       {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 1, 2, 3, 4, 5},
       std::vector<int>(16, -1)},
      {"gap -4: each tile 6 pixels on, the last cut",
       -4,
       0,
       {0, 1, 2, 3, 4, 5, 0, 1, 2, 3, 4, 5, 0, 1, 2, 3},
       {0, 1, 2, 3, 4, 5, 0, 1, 2, 3, 4, 5, 0, 1, 2, 3}},
  };
  for (const TGapCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TDIBX source, d;
    Numbered(source, 10, 1);
    // Two rows let a one-row source show whether the vertical direction advanced.
    Solid(d, 16, 2, 32, 0);
    d.TileDraw({0, 0, 16, 2}, c.GapX, c.GapY, source, {0, 0, 10, 1}, false, 0, 0);
    EXPECT_EQ(ColumnsOfRow(d, 0), c.Row0);
    EXPECT_EQ(ColumnsOfRow(d, 1), c.Row1);
  }
}

}  // namespace
