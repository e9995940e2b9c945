#pragma once

// The demo's message text as an oracle places and draws it, apart from the player's layout and
// glyph code: every character as wide as the font size, rows broken at the wrap width by the
// line-breaking classes of JIS X 4051 (a table of its own, in UTF-8, turned into CP932 by
// iconv), rows stacked by their height and the line spacing, the ruby's characters at
// (2k - 1) x u, and each glyph FreeType's own 1-bit render (FT_LOAD_TARGET_MONO with
// FT_RENDER_MODE_MONO) of IPAGothic at that size, its top the OS/2 ascent less FreeType's
// bitmap_top and its left the centring shift from FreeType's advance and bearing.

#include <cstdint>
#include <string>
#include <vector>

#include "app/demo_oracle.h"

namespace orvi::test {

// One character of the message: its CP932 code and the ruby over the run it belongs to.
struct TOracleChar {
  std::uint16_t Code = 0;
  std::string Ruby;  // CP932; "" for none
  // The ruby run this character belongs to (the index of its first character), -1 for none.
  std::int32_t RubyRun = -1;
};

// A character placed on its page: its cell in the page (x, y, width, height) and its row.
struct TPlacedChar {
  TOracleChar Char;
  std::int32_t Row = 0;
  std::int32_t X = 0, Y = 0, Width = 0, Height = 0;
  // Whether this character draws its ruby run's characters (the run's first).
  bool DrawsRuby = false;
  std::int32_t RubyRunWidth = 0;
};

struct TOraclePage {
  std::vector<TPlacedChar> Chars;
  // The characters of each row, as indices into Chars.
  std::vector<std::vector<std::int32_t>> Rows;
  std::vector<std::int32_t> RowTops, RowHeights;
};

// The message's pages as the demo writes them.
std::vector<std::vector<TOracleChar>> DemoMessagePages();

// The JIS X 4051 class of a CP932 character as the oracle's table gives it: 1 opening
// brackets, 2 closing brackets, 4 dividing punctuation, 6 full stops, 7 commas, 27 Latin
// letters, 0 for every other class (ideographs, kana). Empty when iconv cannot convert the table.
std::int32_t JisClass(std::uint16_t code);
// Whether the table could be built (iconv knows CP932).
bool JisTableReady();

// The rows of one page's characters at `wrapWidth`, each `size` wide: the most characters that
// fit, less those that move down because the next row may not start with its first character
// (classes 2, 4, 6, 7), the row may not end with its last (class 1), or the break would split a
// Latin word or a ruby run.
std::vector<std::vector<std::int32_t>> BreakRows(const std::vector<TOracleChar>& chars,
                                                 std::int32_t wrapWidth, std::int32_t size);

// The page laid out: rows from BreakRows, each row as tall as the size plus half of it when a
// character of the row has ruby, rows stacked with `lineSpace` below each; each character at its
// index in the row times the size, standing on the row's bottom.
TOraclePage PlacePage(const std::vector<TOracleChar>& chars, std::int32_t wrapWidth,
                      std::int32_t size, std::int32_t lineSpace);

// One glyph of FreeType's 1-bit render, placed in a cell of width `cellWidth` as the font layer
// places it: `Left` and `Top` from the cell's top-left to the bitmap, `Bits` one byte a pixel
// (0 or 1), top row first. An empty glyph when the character has no ink.
struct TMonoGlyph {
  std::int32_t Left = 0, Top = 0, Width = 0, Height = 0;
  std::vector<std::uint8_t> Bits;
};
TMonoGlyph RenderMono(const std::string& fontFile, std::uint16_t code, std::int32_t size,
                      std::int32_t cellWidth);

// Draws each placed character of `page` (and its ruby) into `frame` with the page's top-left at
// (left, top): every set bit of a glyph becomes `color` (0x00BBGGRR), clipped to the page's
// display area (width x height at left, top). Only the characters whose index in `page.Chars` is
// below `shown` are drawn.
void DrawPage(TRgbFrame& frame, const TOraclePage& page, const std::string& fontFile,
              std::int32_t size, std::int32_t left, std::int32_t top, std::int32_t width,
              std::int32_t height, std::uint32_t color, std::size_t shown = SIZE_MAX);

// What a text pixel of `color` (0x00BBGGRR) shows at `bits` bits, as 0x00BBGGRR of its 8-bit
// channels: the colour through full coverage at full alpha, which weighs it by 255 / 256 in the
// display's own channels (white shows as 254 at 32 bits), the low bits then filled as the
// picture's are.
std::uint32_t TextColorAtDepth(std::uint32_t color, std::int32_t bits);

// The number of the page's characters whose cell (at left, top) holds a pixel that differs from
// `background`: the characters shown.
std::int32_t CountInkedCells(const TRgbFrame& frame, const TRgbFrame& background,
                             const TOraclePage& page, std::int32_t left, std::int32_t top);

}  // namespace orvi::test
