#pragma once

// Line layout of a message document: the line-breaking rules (characters that may not begin or
// end a line, runs that never split), the free span beside floated pictures, and the helpers
// TZuWord::Layout builds its pages of rows with. Rows and pages arrange themselves (TWdRow,
// TWdPage in glyphs.h); the layout itself is a member of the document (zuword.h).

#include <cstdint>
#include <string_view>
#include <vector>

#include "core/rects.h"
#include "text/zuwords/glyphs.h"

namespace orvi {

// Characters that may not begin a line: 14 characters in 22 bytes (the half-width ｣ ､ ｡ are one
// byte each; ")", "!" and "?" are ASCII).
inline constexpr std::string_view NoLineStartChars = "。、｣」』)）､｡!?！？】";
// Characters that may not end a line: 8 characters in 12 bytes (｢ is one byte; "(", "[" and "<"
// are ASCII).
inline constexpr std::string_view NoLineEndChars = "｢「『（([<【";

// The free horizontal span of one layout run: the wrap width less the bands that floated
// pictures take at a given y.
class TWdClipList {
 public:
  explicit TWdClipList(std::int32_t width) : Width(width) {}

  std::int32_t Width;
  // Bands taken by floated pictures, in page coordinates.
  std::vector<TRect> Rects;
  // One per band: 0 left, 1 right.
  std::vector<std::uint8_t> Sides;

  struct TSpan {
    std::int32_t Left = 0;
    std::int32_t Right = 0;
    bool operator==(const TSpan&) const = default;
  };
  // 0..width narrowed by every band with top <= y < bottom: a left band raises the left edge to
  // its right edge, a right band lowers the right edge to its left edge.
  TSpan GetFreeSpan(std::int32_t y) const;
  void AddBand(const TRect& band, std::uint8_t side);
  // Forgets every band; a new page starts with the whole width.
  void ClearBands();
};

// Whether the text of `glyph` (one character) is one of `set`'s characters, matched only at
// character boundaries, so that a trail byte never matches an ASCII character. A glyph without a
// code (its text one zero byte) is in no set.
bool IsInCharSet(const TWdGlyph& glyph, std::string_view set);

// May a line break fall between `previous` (null: none, answering as a glyph without a code)
// and `glyph`? Never inside a NOBR range, a ruby group, a word of printable single-byte
// characters or before a space that follows a non-space; else only when `glyph` may begin a line.
bool CanBreakBefore(const TWdGlyph& glyph, const TWdGlyph* previous);
// Whether `glyph` may end a line.
bool IsLineEndAllowed(const TWdGlyph& glyph);

struct TUnbreakableRun {
  std::int32_t Width = 0;
  std::int32_t Count = 0;
  bool operator==(const TUnbreakableRun&) const = default;
};
// The run that starts at glyph `index` of the glyph's document and may not be broken: the glyph,
// every following glyph no break may fall before (a line break ends it), and, when the glyph
// stands alone and may not end a line, the next glyph with its own run glued on. The run never
// reaches past glyph `last` (below 0 or past the end: the document's last glyph), so a layout of
// a range never takes glyphs from outside it.
TUnbreakableRun MeasureUnbreakable(const TWdGlyph& glyph, std::int32_t index,
                                   std::int32_t last = -1);

// Whether `glyph` is a picture that floats to a side (vertical align LEFT or RIGHT).
bool IsFloatedPicture(const TWdGlyph& glyph);

// The last glyph index a layout of first..`last` reaches: `last` is a character position, and
// the range ends at the counted glyph at that position together with the uncounted glyphs (a
// variable's value) that follow it; below 0 or past the end, the document's last glyph.
std::int32_t LayoutRangeEnd(const TZuWord& document, std::int32_t last);

}  // namespace orvi
