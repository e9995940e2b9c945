#pragma once

// FreeType's own 8-bit render of one character, the outside oracle for the glyph renderer and
// everything that draws through it. The test links FreeType itself.

#include <ft2build.h>
#include <gtest/gtest.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <cstdint>
#include <vector>

namespace orvi::test {

struct TOracleGlyph {
  int Width = 0, Height = 0, Left = 0, Top = 0, Advance = 0, Ascent = 0;
  std::vector<std::uint8_t> Coverage;  // top row first
};

// `unicode` in the font file at `size` pixels, placed as a Windows font places it: the top
// measured from the OS/2 table's ascent, scaled to the size.
inline TOracleGlyph FreeTypeRender(const char* file, char32_t unicode, int size) {
  TOracleGlyph g;
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  EXPECT_EQ(FT_Init_FreeType(&library), 0);
  EXPECT_EQ(FT_New_Face(library, file, 0, &face), 0);
  if (face == nullptr) {
    if (library != nullptr) FT_Done_FreeType(library);
    return g;
  }
  EXPECT_EQ(FT_Set_Pixel_Sizes(face, 0, size), 0);
  EXPECT_EQ(FT_Load_Glyph(face, FT_Get_Char_Index(face, unicode),
                          FT_LOAD_NO_BITMAP | FT_LOAD_TARGET_NORMAL),
            0);
  EXPECT_EQ(FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL), 0);
  const FT_Bitmap& bm = face->glyph->bitmap;
  const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
  EXPECT_NE(os2, nullptr);
  if (os2 != nullptr) {
    g.Ascent = static_cast<int>((std::int64_t{os2->usWinAscent} * size + face->units_per_EM / 2) /
                                face->units_per_EM);
  }
  g.Width = static_cast<int>(bm.width);
  g.Height = static_cast<int>(bm.rows);
  g.Left = face->glyph->bitmap_left;
  g.Top = g.Ascent - face->glyph->bitmap_top;
  g.Advance = static_cast<int>((face->glyph->advance.x + 32) >> 6);
  for (unsigned y = 0; y < bm.rows; ++y) {
    for (unsigned x = 0; x < bm.width; ++x) g.Coverage.push_back(bm.buffer[y * bm.pitch + x]);
  }
  FT_Done_Face(face);
  FT_Done_FreeType(library);
  return g;
}

}  // namespace orvi::test
