/*
 * Builds the expected picture of the demo's message text so that frames can be compared with it
 * pixel by pixel. Text runs are split into CP932 codes, broken into rows by a small class table,
 * given cells on a page, and drawn glyph by glyph through FreeType into an RGB frame. The layout
 * half works on character indices alone and needs no font; the drawing half takes the finished
 * page and a font file. The class table and the opened faces are built on first use and then
 * shared by later calls. A depth conversion for colours and a count of inked cells complete it.
 */
#include "app/demo_text_oracle.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <optional>

#include "demo/demo_game.h"
#include "graphics/dib.h"
#include "support/cp932_oracle.h"

namespace orvi::test {

namespace {

// CP932 text as character codes, a double-byte character's lead byte high.
std::vector<std::uint16_t> Codes(const std::string& text) {
  std::vector<std::uint16_t> codes;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto b = static_cast<unsigned char>(text[i]);
    // Bytes 0xA1 to 0xDF lie between the two lead ranges, so half-width katakana stay single
    // codes.
    const bool lead = (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
    if (lead && i + 1 < text.size()) {
      // The increment consumes the trail byte, which may itself look like a letter: 81 42 gives
      // the one code 0x8142, never a separate 'B'. A lead byte at the very end of the text has no
      // trail and is kept as a single code.
      codes.push_back(static_cast<std::uint16_t>(b << 8 | static_cast<unsigned char>(text[++i])));
    } else {
      codes.push_back(b);
    }
  }
  return codes;
}

// Inverse of Codes for one character: 0x8175 gives the bytes 81 75 and 0x41 gives the one byte 41.
std::string CodeText(std::uint16_t code) {
  return code > 255 ? std::string{static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)}
                    : std::string(1, static_cast<char>(code));
}

// The line-breaking classes of JIS X 4051 that forbid a break before or after a character, with
// their members as the standard lists them. Members that CP932 cannot hold are left out when
// the table is converted. The classes that the standard also keeps from a line's start
// (hyphens, middle dots, iteration marks, the prolonged sound mark, small kana) are not here:
// the player's rule lets them start a line, and no row of the demo starts with one.
struct TJisClassRow {
  std::int32_t Class;
  const char8_t* Members;  // UTF-8, one character after another
};
const TJisClassRow kJisClasses[] = {
    {1, u8"‘“（〔［｛〈《「『【｟〘〖〝([{"},  // opening brackets
    {2, u8"’”）〕］｝〉》」』】｠〙〗〟)]}"},  // closing brackets
    {4, u8"？！‼⁇⁈⁉?!"},                       // dividing punctuation
    {6, u8"。．"},                             // full stops
    {7, u8"、，"},                             // commas
};

// The UTF-8 characters of a text.
std::vector<std::string> Utf8Chars(const std::string& text) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < text.size();) {
    const auto b = static_cast<unsigned char>(text[i]);
    // The first byte gives the length: E3 is below F0, so three bytes. This relies on well-formed
    // UTF-8 that starts on a character boundary. The length is at least 1, so the loop advances.
    const std::size_t n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    out.push_back(text.substr(i, n));
    i += n;
  }
  return out;
}

const std::map<std::uint16_t, std::int32_t>& JisTable() {
  // Built by the first caller and kept until the program ends, so the returned reference stays
  // valid.
  static const std::map<std::uint16_t, std::int32_t> table = [] {
    std::map<std::uint16_t, std::int32_t> t;
    for (const TJisClassRow& row : kJisClasses) {
      for (const std::string& c : Utf8Chars(reinterpret_cast<const char*>(row.Members))) {
        const std::optional<std::string> sjis = Utf8ToCp932(c);
        // A member that does not convert is skipped without an error. If none converts, the table
        // stays empty, which JisTableReady reports.
        if (!sjis) continue;
        const std::vector<std::uint16_t> codes = Codes(*sjis);
        if (codes.size() == 1) t[codes[0]] = row.Class;
      }
    }
    return t;
  }();
  return table;
}

// One FreeType face, opened once for the test's life.
struct TFace {
  FT_Library Library = nullptr;
  FT_Face Face = nullptr;
  explicit TFace(const std::string& file) {
    if (FT_Init_FreeType(&Library) != 0) return;
    // After a failure Face is null, and FaceOf hands that null on to its caller.
    if (FT_New_Face(Library, file.c_str(), 0, &Face) != 0) Face = nullptr;
  }
  ~TFace() {
    // The face goes before its library, because FT_Done_FreeType also destroys the faces that the
    // library still owns.
    if (Face != nullptr) FT_Done_Face(Face);
    if (Library != nullptr) FT_Done_FreeType(Library);
  }
};

FT_Face FaceOf(const std::string& file) {
  static std::map<std::string, std::unique_ptr<TFace>> faces;
  // A file that could not be opened is cached too, so it is not tried again and gives null each
  // time. Callers share one face per file, and with it the pixel size and the glyph slot.
  std::unique_ptr<TFace>& face = faces[file];
  if (!face) face = std::make_unique<TFace>(file);
  return face->Face;
}

// Gives 0 when the code does not convert or converts to more than one code point.
char32_t UnicodeOf(std::uint16_t code) {
  const std::optional<std::u32string> u = Cp932ToUtf32(CodeText(code));
  return u && u->size() == 1 ? (*u)[0] : 0;
}

std::int32_t RoundPixels(FT_Pos v) {
  // FreeType positions are in 1/64 pixel. Adding 32 rounds halves up: 96 (1.5 pixels) gives 128 >>
  // 6 = 2.
  return static_cast<std::int32_t>((v + 32) >> 6);
}

bool Bit(const FT_Bitmap& bm, unsigned x, unsigned y) {
  // A 1-bit bitmap packs eight pixels into a byte, the leftmost in the highest bit: x = 10 is byte
  // 1, mask 0x20. Rows are `pitch` bytes apart, which can be more than the width needs, and the
  // cast keeps the product signed.
  const std::uint8_t* row = bm.buffer + static_cast<std::ptrdiff_t>(y) * bm.pitch;
  return (row[x >> 3] & (0x80 >> (x & 7))) != 0;
}

}  // namespace

std::vector<std::vector<TOracleChar>> DemoMessagePages() {
  std::vector<std::vector<TOracleChar>> pages;
  for (const demo::TTextPage& page : demo::kTextPages) {
    std::vector<TOracleChar> chars;
    for (std::size_t r = 0; r < page.Count; ++r) {
      const demo::TTextRun& run = page.Runs[r];
      // The index of the run's first character on this page names the run. Three characters with
      // ruby after five plain ones all get 5, and two neighbouring runs stay distinct even with
      // equal ruby text.
      const std::int32_t first = static_cast<std::int32_t>(chars.size());
      for (const std::uint16_t code : Codes(run.Text)) {
        TOracleChar c;
        c.Code = code;
        c.Ruby = run.Ruby;
        c.RubyRun = c.Ruby.empty() ? -1 : first;
        chars.push_back(c);
      }
    }
    pages.push_back(std::move(chars));
  }
  return pages;
}

bool JisTableReady() {
  return JisTable().size() > 20;
}

std::int32_t JisClass(std::uint16_t code) {
  // Only single-byte letters are class 27; a full-width letter has a two-byte code and falls
  // through to the table.
  if ((code >= 'A' && code <= 'Z') || (code >= 'a' && code <= 'z')) return 27;
  const auto& table = JisTable();
  const auto it = table.find(code);
  return it == table.end() ? 0 : it->second;
}

std::vector<std::vector<std::int32_t>> BreakRows(const std::vector<TOracleChar>& chars,
                                                 std::int32_t wrapWidth, std::int32_t size) {
  const auto n = static_cast<std::int32_t>(chars.size());
  // At least one character fits, however narrow the width, so BreakRows always advances. A width
  // of 100 at size 24 fits 4. `size` must not be 0.
  const std::int32_t fit = std::max(1, wrapWidth / size);
  // May a row end after character b - 1 and the next start with b?
  const auto breakable = [&](std::int32_t b) {
    // Reads both neighbours of the break, so b must lie from 1 to n - 1. The caller asks only
    // while more characters remain than fit.
    const std::int32_t before = JisClass(chars[b - 1].Code), after = JisClass(chars[b].Code);
    if (after == 2 || after == 4 || after == 6 || after == 7) return false;
    if (before == 1) return false;
    if (before == 27 && after == 27) return false;
    return chars[b].RubyRun < 0 || chars[b].RubyRun != chars[b - 1].RubyRun;
  };
  std::vector<std::vector<std::int32_t>> rows;
  for (std::int32_t i = 0; i < n;) {
    std::int32_t end = n;
    if (n - i > fit) {
      // Start from the fullest row and step back to the nearest allowed break. With a fit of 4 and
      // a full stop at index 4, a break at 4 is refused; one at 3 moves the character before the
      // stop down with it. If no break is allowed, the row keeps a single character.
      end = i + fit;
      while (end > i + 1 && !breakable(end)) --end;
    }
    std::vector<std::int32_t> row;
    for (std::int32_t k = i; k < end; ++k) row.push_back(k);
    rows.push_back(std::move(row));
    i = end;
  }
  return rows;
}

TOraclePage PlacePage(const std::vector<TOracleChar>& chars, std::int32_t wrapWidth,
                      std::int32_t size, std::int32_t lineSpace) {
  TOraclePage page;
  page.Rows = BreakRows(chars, wrapWidth, size);
  const std::int32_t rubySize = std::max(1, size / 2);
  std::int32_t top = 0;
  // Sized beforehand because the cells are filled by character index, which DrawPage later uses to
  // reveal them in order.
  page.Chars.resize(chars.size());
  for (std::size_t r = 0; r < page.Rows.size(); ++r) {
    const std::vector<std::int32_t>& row = page.Rows[r];
    const bool ruby =
        std::any_of(row.begin(), row.end(), [&](std::int32_t i) { return !chars[i].Ruby.empty(); });
    const std::int32_t height = size + (ruby ? rubySize : 0);
    for (std::size_t k = 0; k < row.size(); ++k) {
      TPlacedChar& p = page.Chars[row[k]];
      p.Char = chars[row[k]];
      p.Row = static_cast<std::int32_t>(r);
      p.X = static_cast<std::int32_t>(k) * size;
      p.Width = size;
      p.Height = size + (p.Char.Ruby.empty() ? 0 : rubySize);
      // Aligns bottoms. At size 20 in a row with ruby the height is 30: a plain character is 20
      // high and starts at top + 10, one with ruby is 30 high and starts at top.
      p.Y = top + height - p.Height;
      p.DrawsRuby = !p.Char.Ruby.empty() && p.Char.RubyRun == row[k];
      if (p.DrawsRuby) {
        // Adds up the run's cells on this row only: three characters at size 20 give 60, the width
        // DrawPage spreads the ruby over.
        for (std::size_t j = k; j < row.size() && chars[row[j]].RubyRun == row[k]; ++j)
          p.RubyRunWidth += size;
      }
    }
    page.RowTops.push_back(top);
    page.RowHeights.push_back(height);
    top += height + lineSpace;
  }
  return page;
}

TMonoGlyph RenderMono(const std::string& fontFile, std::uint16_t code, std::int32_t size,
                      std::int32_t cellWidth) {
  TMonoGlyph g;
  FT_Face face = FaceOf(fontFile);
  // The size is set on every call, since the shared face may still hold the ruby's size from the
  // call before. Any failure returns the empty glyph, which draws nothing.
  if (face == nullptr || FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(size)) != 0) return g;
  const FT_UInt index = FT_Get_Char_Index(face, UnicodeOf(code));
  // The bearing and advance of the smooth render, which measure the character for the centring.
  std::int32_t a = 0, b = 0, c = 0;
  if (FT_Load_Glyph(face, index, FT_LOAD_NO_BITMAP | FT_LOAD_TARGET_NORMAL) != 0 ||
      FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) != 0) {
    return g;
  }
  // The smooth metrics must be read now: the 1-bit load below overwrites the same glyph slot.
  const std::int32_t smoothAdvance = RoundPixels(face->glyph->advance.x);
  if (face->glyph->bitmap.width > 0 && face->glyph->bitmap.rows > 0) {
    a = face->glyph->bitmap_left;
    b = static_cast<std::int32_t>(face->glyph->bitmap.width);
  }
  // What remains of the advance to the right of the ink; negative when the ink reaches past it.
  c = smoothAdvance - a - b;
  // The 1-bit glyph itself.
  if (FT_Load_Glyph(face, index, FT_LOAD_NO_BITMAP | FT_LOAD_TARGET_MONO) != 0 ||
      FT_Render_Glyph(face->glyph, FT_RENDER_MODE_MONO) != 0) {
    return g;
  }
  const FT_Bitmap& bm = face->glyph->bitmap;
  bool ink = false;
  for (unsigned y = 0; y < bm.rows && !ink; ++y) {
    for (unsigned x = 0; x < bm.width && !ink; ++x) ink = Bit(bm, x, y);
  }
  if (!ink) return g;
  const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
  const std::int64_t upem = face->units_per_EM;
  // Scales the ascent from font units to pixels, rounding to nearest: 900 of 1000 units at size 24
  // is (21600 + 500) / 1000 = 22. A font without an OS/2 table counts as 0.
  const std::int32_t ascent =
      os2 == nullptr
          ? 0
          : static_cast<std::int32_t>((std::int64_t{os2->usWinAscent} * size + upem / 2) / upem);
  g.Width = static_cast<std::int32_t>(bm.width);
  g.Height = static_cast<std::int32_t>(bm.rows);
  const std::int32_t left = std::max(0, face->glyph->bitmap_left);
  g.Top = std::max(0, ascent - face->glyph->bitmap_top);
  const std::int32_t advance = RoundPixels(face->glyph->advance.x);
  const std::int32_t extra = std::max(0, advance - g.Width - left);
  // The centring shift: the room left in the cell, shared by where the ink's middle lies in the
  // character's advance.
  const std::int32_t avail = std::min(cellWidth, size) - g.Width;
  std::int32_t shift = 0;
  // Size 24, ink 10 wide, bearing 1, advance 12: avail is 14 and left + extra is 2, so the glyph
  // is shifted. With a = 1, b = 10, c = 1 the shift is (1 + 5) * 14 / 12 = 7, less the bearing 6,
  // and Left becomes 7.
  if (left + extra < avail) {
    // Also takes the case where a, b and c are all 0, which would otherwise divide by zero.
    if (a + c == 0) {
      shift = avail / 2;
    } else {
      shift = static_cast<std::int32_t>(std::nearbyint(static_cast<double>((a + b / 2) * avail) /
                                                       static_cast<double>(a + b + c)));
    }
    shift = std::max(0, shift - left);
  }
  g.Left = left + shift;
  for (unsigned y = 0; y < bm.rows; ++y) {
    // Unpacked without row padding, so DrawGlyph can index by gy * Width + gx.
    for (unsigned x = 0; x < bm.width; ++x) g.Bits.push_back(Bit(bm, x, y) ? 1 : 0);
  }
  return g;
}

namespace {

void DrawGlyph(TRgbFrame& frame, const TMonoGlyph& g, std::int32_t x, std::int32_t y,
               std::int32_t clipLeft, std::int32_t clipTop, std::int32_t clipRight,
               std::int32_t clipBottom, std::uint32_t color) {
  for (std::int32_t gy = 0; gy < g.Height; ++gy) {
    for (std::int32_t gx = 0; gx < g.Width; ++gx) {
      if (g.Bits[static_cast<std::size_t>(gy) * g.Width + gx] == 0) continue;
      const std::int32_t px = x + gx, py = y + gy;
      if (px < clipLeft || px >= clipRight || py < clipTop || py >= clipBottom) continue;
      // The clip rectangle may reach beyond the frame, so this separate test keeps the write
      // inside the buffer.
      if (px < 0 || py < 0 || px >= frame.Width || py >= frame.Height) continue;
      std::uint8_t* p = &frame.Rgb[(static_cast<std::size_t>(py) * frame.Width + px) * 3];
      // The colour's lowest byte is red, and the frame stores red first.
      p[0] = static_cast<std::uint8_t>(color);
      p[1] = static_cast<std::uint8_t>(color >> 8);
      p[2] = static_cast<std::uint8_t>(color >> 16);
    }
  }
}

}  // namespace

void DrawPage(TRgbFrame& frame, const TOraclePage& page, const std::string& fontFile,
              std::int32_t size, std::int32_t left, std::int32_t top, std::int32_t width,
              std::int32_t height, std::uint32_t color, std::size_t shown) {
  const std::int32_t rubySize = std::max(1, size / 2);
  for (std::size_t i = 0; i < page.Chars.size() && i < shown; ++i) {
    const TPlacedChar& p = page.Chars[i];
    // The cell's top includes the ruby strip, so the character itself starts below it.
    const std::int32_t r = p.Char.Ruby.empty() ? 0 : rubySize;
    const TMonoGlyph glyph = RenderMono(fontFile, p.Char.Code, size, p.Width);
    DrawGlyph(frame, glyph, left + p.X + glyph.Left, top + p.Y + r + glyph.Top, left, top,
              left + width, top + height, color);
    if (!p.DrawsRuby) continue;
    // The ruby's k-th of n characters centred at (2k - 1) x u, u a sixth of the run's width
    // for three characters; half-width ones by a quarter of their size instead of a half.
    const std::vector<std::uint16_t> ruby = Codes(p.Char.Ruby);
    // A run 60 wide with three ruby characters gives u = 10 and centres at 10, 30 and 50. With a
    // ruby size of 10, double-byte ones start at 5, 25 and 45. DrawsRuby implies a ruby text that
    // is not empty, so the divisor is not 0.
    const double u = static_cast<double>(p.RubyRunWidth) / static_cast<double>(ruby.size()) / 2;
    for (std::size_t k = 1; k <= ruby.size(); ++k) {
      const std::uint16_t c = ruby[k - 1];
      const std::int32_t x = static_cast<std::int32_t>(std::nearbyint((2.0 * k - 1) * u)) + p.X -
                             (c > 255 ? rubySize / 2 : rubySize / 4);
      const TMonoGlyph g = RenderMono(fontFile, c, rubySize, rubySize);
      DrawGlyph(frame, g, left + x + g.Left, top + p.Y + g.Top, left, top, left + width,
                top + height, color);
    }
  }
}

std::uint32_t TextColorAtDepth(std::uint32_t color, std::int32_t bits) {
  TDIB format;
  // The one-pixel bitmap serves only to convert colours to and from this depth.
  format.SetSize(1, 1, bits);
  const std::uint32_t pixel = format.RGB8ToPixel(color & 0xFF, (color >> 8) & 0xFF, color >> 16);
  std::uint32_t masks[3] = {0xFF0000, 0xFF00, 0xFF};
  if (bits == 16) {
    masks[0] = 0xF800, masks[1] = 0x07E0, masks[2] = 0x001F;
  } else if (bits == 15) {
    masks[0] = 0x7C00, masks[1] = 0x03E0, masks[2] = 0x001F;
  }
  // Full coverage at full alpha weighs the colour by 255 and the old pixel by 0, in 1/256.
  std::uint32_t blended = 0;
  // Each channel is weighed in place, and the mask drops the bits that fall below it. At 16 bits a
  // full red of 31 becomes 255 * 31 >> 8 = 30. The largest product, 255 * 0xFF0000, still fits in
  // 32 bits.
  for (const std::uint32_t m : masks) blended |= ((255 * (pixel & m)) >> 8) & m;
  const TColorEntry c = format.PixelToRGB8(blended, TLowBits::Fill);
  return std::uint32_t{c.R} | std::uint32_t{c.G} << 8 | std::uint32_t{c.B} << 16;
}

std::int32_t CountInkedCells(const TRgbFrame& frame, const TRgbFrame& background,
                             const TOraclePage& page, std::int32_t left, std::int32_t top) {
  std::int32_t count = 0;
  for (const TPlacedChar& p : page.Chars) {
    // One differing pixel is enough and ends the scan of the cell. Both frames are read at the
    // same offset, so they must have the same size and depth treatment.
    bool inked = false;
    for (std::int32_t y = top + p.Y; y < top + p.Y + p.Height && !inked; ++y) {
      for (std::int32_t x = left + p.X; x < left + p.X + p.Width && !inked; ++x) {
        if (x < 0 || y < 0 || x >= frame.Width || y >= frame.Height) continue;
        const std::size_t at = (static_cast<std::size_t>(y) * frame.Width + x) * 3;
        inked = frame.Rgb[at] != background.Rgb[at] ||
                frame.Rgb[at + 1] != background.Rgb[at + 1] ||
                frame.Rgb[at + 2] != background.Rgb[at + 2];
      }
    }
    count += inked ? 1 : 0;
  }
  return count;
}

}  // namespace orvi::test
