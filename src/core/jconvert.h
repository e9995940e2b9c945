#pragma once

// Width and code conversions of Shift-JIS text: half-width to full-width and back, JIS X 0208
// row and cell to Shift-JIS, and EUC-JP to Shift-JIS.
//
// Each routine is a pure function on bytes and never reads past the end of its input, however
// broken the input is; none of them raises.

#include <string>
#include <string_view>

namespace orvi {

// Replaces each single-byte character by its full-width form: ASCII 0x20..0x7E and the
// half-width katakana and signs 0xA1..0xDF. A half-width base of the rows ｶ..ｺ, ｻ..ｿ, ﾀ..ﾄ and
// ﾊ..ﾎ directly followed by ﾞ becomes one voiced character (ｶﾞ → ガ), ﾊ..ﾎ followed by ﾟ one
// semi-voiced character (ﾊﾟ → パ); after any other base the sign stays a separate ゛ or ゜, so ｳﾞ
// gives ウ゛. Bytes with no full-width form (controls, 0x7F, 0x80, 0xA0, 0xFD..0xFF) are dropped.
// Double-byte characters are copied as they are; a lead byte at the very end, which has no trail
// byte, is copied on its own.
std::string HanToZen(std::string_view s);

// The reverse: each double-byte character that has a half-width form becomes it (ガ → ｶﾞ, パ →
// ﾊﾟ, and “ as well as ” → "); every other double-byte character (kanji, hiragana, ヴ, ＼, ...)
// is dropped, and so is a lead byte at the very end that has no trail byte. Single bytes are
// copied as they are.
std::string ZenToHan(std::string_view s);

// The Shift-JIS code of the JIS X 0208 character at `row` and `cell` (each 0x21..0x7E), always
// two bytes. Values outside that range go through the same arithmetic, wrapped to bytes; the
// result then means nothing but is still two bytes.
std::string JisToSjis(unsigned char row, unsigned char cell);

// EUC-JP to Shift-JIS: 0x00 becomes a space; 0x01..0x80 and 0xFF are copied; 0x8E copies the byte
// after it (a half-width katakana); any other byte and the byte after it are a two-byte character
// converted with JisToSjis after clearing both top bits. Three-byte JIS X 0212 sequences (0x8F)
// are not known and are read as a two-byte character followed by whatever comes next. A 0x8E or a
// two-byte lead at the very end, with nothing after it, is dropped.
std::string EucToSjis(std::string_view s);

}  // namespace orvi
