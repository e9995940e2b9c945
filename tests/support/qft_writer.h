#pragma once

// Writes pixel-font files of generated faces for the suites and the fuzz seeds, free of any
// font renderer: the index is compressed by zlib's own compress2, and every damaged form the
// reader must refuse or survive is one switch.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace orvi::test {

struct TQftGlyph {
  std::uint16_t Code = 0;
  std::uint16_t Width = 0;   // black box width
  std::uint16_t Height = 0;  // black box height
  std::int16_t OriginX = 0;
  std::int16_t OriginY = 0;
  std::int16_t CellIncX = 0;
  std::int16_t CellIncY = 0;
  // Width x Height coverage bytes, the top row first (the writer stores the bottom row first and
  // pads each row to a multiple of 4 bytes with zeros).
  std::vector<std::uint8_t> Pixels;
};

struct TQftFace {
  std::string Face;  // system text (CP932); at most 64 bytes (64: no zero byte follows it)
  std::int32_t Size = 16;
  std::uint8_t Flags = 0;  // bit 0 bold, bit 1 italic; the other bits are written as given
  std::uint8_t Listed = 1;
  std::int32_t Ascent = 0;
  std::int32_t StrikeoutSize = 0;
  std::int32_t StrikeoutPosition = 0;
  std::int32_t UnderscoreSize = 0;
  std::vector<TQftGlyph> Glyphs;  // in index order; the bitmaps follow in the same order
};

enum class TQftDamage {
  None,
  BadSignature,       // "OrviPixelFonT"
  IndexSizeMinusOne,  // C = -1
  IndexPastEnd,       // C one byte more than the file holds after the header
  TruncatedIndex,     // the zlib stream cut to half its length (C says so)
  CountMinusOne,      // N = -1
  Count70000,         // N = 70000
  OffsetPastEnd,      // the first glyph's bitmap offset beyond the end of the file
  NextOffsetBelow,    // the third glyph's offset one below the second's (three glyphs or more)
  HugeBox,            // the first glyph's box 60000 x 60000
  CutAfterHeader,     // the file ends after the 322 bytes of signature and header
};

// The file's bytes.
std::vector<std::uint8_t> BuildQft(const TQftFace& face, TQftDamage damage = TQftDamage::None);

// A face of `count` glyphs with codes from `firstCode` on (skipping nothing) and varied boxes,
// origins, advances and coverage: every glyph differs from its neighbours.
TQftFace GeneratedQftFace(const std::string& faceName, std::int32_t size, int count,
                          std::uint16_t firstCode, unsigned seed);

// One glyph of a `w` x `h` box at origin (`ox`, `oy`) advancing `advance`, its coverage at each
// box pixel given by `coverage`(x, y).
TQftGlyph QftGlyph(std::uint16_t code, std::uint16_t w, std::uint16_t h, std::int16_t ox,
                   std::int16_t oy, std::int16_t advance,
                   const std::function<std::uint8_t(int, int)>& coverage);

// Three 20-pixel glyphs whose ink shows the drawing's edge cases: a ring "０" (0x824F) with
// soft rims, a bar "１" (0x8250) starting two pixels left of the pen, and a small dot "．"
// (0x8144) well inside its cell.
std::vector<TQftGlyph> RingBarDotGlyphs();

}  // namespace orvi::test
