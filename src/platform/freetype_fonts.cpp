/*
 * Lists the installed scalable fonts through fontconfig and renders, measures and paints their
 * characters with FreeType. TImpl builds the families, the name map and the catalogue in its
 * constructor; a rasteriser request then goes from a listed name through Resolve, which picks a
 * file and opens its face, to LoadGlyph and Render. The last rendering is kept, so asking for a
 * size and then for the bits renders once. Captions use a face of their own, matched by
 * fontconfig. Faces, glyph slots and the kept rendering are shared without a lock, so calls must
 * not overlap.
 */
#include "platform/freetype_fonts.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_BITMAP_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H

#include <cstdlib>
#include <cstring>
#include <map>
#include <utility>
#include <vector>

#include "platform/charset.h"
#include "platform/sjis_unicode.h"

namespace orvi::platform {
namespace {

// The face names that games and their data name, served by the IPA faces of the same design.
// A row whose family is not installed is not listed, so the renderer's fallbacks apply to it.
struct TFaceAlias {
  const char* Name;    // the name scripts use (CP932)
  const char* Family;  // the fontconfig family that serves it
};
constexpr TFaceAlias kFaceAliases[] = {
    {"ＭＳ ゴシック", "IPAGothic"},     // fixed-pitch gothic: the renderer's default face
    {"ＭＳ Ｐゴシック", "IPAPGothic"},  // proportional gothic
    {"ＭＳ 明朝", "IPAMincho"},         // fixed-pitch mincho
    {"ＭＳ Ｐ明朝", "IPAPMincho"},      // proportional mincho
};

constexpr std::int32_t kMaxCellHeight = 1024;
// Synthetic bold widens the ink and the advance by one pixel (26.6), synthetic italic leans the
// outline by a fifth of its height (16.16 fixed point).
constexpr FT_Pos kBoldStrength = 64;
constexpr FT_Fixed kItalicShear = 0x3333;

// One font file, or one face inside a collection file. The defaults stand for what fontconfig does
// not tell, since a failed property lookup leaves its output as it was.
struct TFaceFile {
  std::string Path;
  int Index = 0;
  int Weight = FC_WEIGHT_REGULAR;
  int Slant = FC_SLANT_ROMAN;
  int Width = FC_WIDTH_NORMAL;
  bool FixedPitch = false;
  bool Japanese = false;

  // Demi-bold already counts as bold, so such a file serves a bold request without synthetic
  // widening.
  bool Bold() const { return Weight >= FC_WEIGHT_DEMIBOLD; }
  bool Italic() const { return Slant != FC_SLANT_ROMAN; }
};

struct TFamily {
  std::string Name;                   // CP932, as listed
  std::vector<std::string> Families;  // every fontconfig family name of it, UTF-8
  std::vector<TFaceFile> Files;
};

// The file of a family that serves a style, and what has to be made up for it.
struct TStyledFile {
  const TFaceFile* File = nullptr;
  bool SynthBold = false;
  bool SynthItalic = false;
};

TStyledFile ChooseFile(const TFamily& family, bool bold, bool italic) {
  TStyledFile best;
  int bestScore = -1;
  int bestDistance = 0;
  for (const TFaceFile& f : family.Files) {
    // A heavier or leaning file never serves a plainer request.
    if ((f.Bold() && !bold) || (f.Italic() && !italic)) continue;
    // One point for each style bit that matches. For a bold italic request, a regular file scores
    // 0 and a bold one 1, so the bold file is taken and only the slant is made up.
    const int score = (f.Bold() == bold) + (f.Italic() == italic);
    const int target = f.Bold() ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR;
    // Of the files of a style, the one nearest its plain weight and width (not the light or
    // condensed cut).
    const int distance = std::abs(f.Weight - target) + std::abs(f.Width - FC_WIDTH_NORMAL);
    // Style outranks distance, and on a full tie the earlier file stays.
    if (score > bestScore || (score == bestScore && distance < bestDistance)) {
      best.File = &f;
      bestScore = score;
      bestDistance = distance;
    }
  }
  // Every file was heavier or more slanted than asked, as in a family with only a bold cut and a
  // plain request. The first file then serves it as it is; File stays null only for a family
  // without files.
  if (best.File == nullptr && !family.Files.empty()) best.File = &family.Files.front();
  if (best.File != nullptr) {
    best.SynthBold = bold && !best.File->Bold();
    best.SynthItalic = italic && !best.File->Italic();
  }
  return best;
}

// Scales a font-unit value to the pixel size, halves away from zero.
std::int32_t ScaleUnits(std::int64_t units, std::int32_t size, std::int64_t unitsPerEm) {
  if (unitsPerEm <= 0) return 0;
  // The product is made in 64 bits so that it cannot overflow. With 1000 units to the em and size
  // 25, 860 units (21.5 pixels) give 22 and -860 give -22.
  const std::int64_t v = units * size;
  return static_cast<std::int32_t>(v >= 0 ? (v + unitsPerEm / 2) / unitsPerEm
                                          : -((-v + unitsPerEm / 2) / unitsPerEm));
}

// Rounds 26.6 fixed point to whole pixels, halves upwards: 96 (1.5) gives 2 and -96 gives -1,
// unlike ScaleUnits.
std::int32_t RoundPixels(FT_Pos v) {
  return static_cast<std::int32_t>((v + 32) >> 6);
}

// Decodes UTF-8 to code points; a malformed byte becomes U+FFFD.
std::u32string DecodeUtf8(std::string_view s) {
  std::u32string out;
  for (std::size_t i = 0; i < s.size();) {
    const auto b = static_cast<unsigned char>(s[i]);
    std::size_t n = b < 0x80             ? 1
                    : (b & 0xE0) == 0xC0 ? 2
                    : (b & 0xF0) == 0xE0 ? 3
                    : (b & 0xF8) == 0xF0 ? 4
                                         : 0;
    char32_t cp = n == 1 ? b : n == 2 ? (b & 0x1F) : n == 3 ? (b & 0x0F) : (b & 0x07);
    // The length is tested before the following bytes are read, so a sequence cut off by the end
    // of the text is malformed and not read past.
    bool ok = n != 0 && i + n <= s.size();
    for (std::size_t k = 1; ok && k < n; ++k) {
      const auto c = static_cast<unsigned char>(s[i + k]);
      if ((c & 0xC0) != 0x80) ok = false;
      cp = cp << 6 | (c & 0x3F);
    }
    if (!ok) {
      out.push_back(U'\uFFFD');
      // Only the bad lead byte is skipped, and what follows is decoded afresh: the bytes E3 41
      // give U+FFFD and then 'A'.
      ++i;
      continue;
    }
    out.push_back(cp);
    i += n;
  }
  return out;
}

// The font one request renders with.
struct TResolved {
  // Borrowed from TImpl::OpenFaces, which keeps one handle for each file and index until the end.
  // That is why comparing the pointer is enough to tell whether two requests use the same face.
  FT_Face Face = nullptr;
  std::int32_t Size = 0;
  bool SynthBold = false;
  bool SynthItalic = false;

  bool operator==(const TResolved&) const = default;
};

// The last rendering, kept because the renderer asks for a glyph's size and then its bits.
struct TRendered {
  TResolved Font;
  std::uint16_t Code = 0;
  std::uint32_t Format = 0;
  // GDI_ERROR for a failure, 0 for a glyph without ink, else the size of Bytes. Failures are kept
  // like any other result and not tried again for the same request.
  std::int32_t Result = GDI_ERROR;
  TGlyphMetrics Metrics;
  std::vector<std::uint8_t> Bytes;
};

class TFontConfigCatalog : public TFontCatalog {
 public:
  std::vector<TFontFace> Faces() const override { return m_faces; }
  bool JapaneseSystem() const override { return m_japanese; }

  std::vector<TFontFace> m_faces;
  bool m_japanese = true;
};

}  // namespace

bool SystemLocaleIsJapanese() {
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* v = std::getenv(name);
    // An empty variable counts as unset; the first one with a value decides alone.
    // LC_ALL=en_US.UTF-8 therefore gives false even when LANG is ja_JP.UTF-8.
    if (v == nullptr || *v == '\0') continue;
    return std::strncmp(v, "ja", 2) == 0;
  }
  return false;
}

// One object serves both interfaces, so glyphs and captions share the FreeType library and the
// open faces.
struct TFreeTypeFonts::TImpl : public TFontRasterizer, public TCaptionPainter {
  FT_Library Library = nullptr;
  FcConfig* Config = nullptr;
  TFontConfigCatalog Catalog;
  // Listed name (CP932) to family; an alias names the family it stands for.
  std::map<std::string, const TFamily*> ByName;
  // Held by pointer so that the addresses stored in ByName stay valid while this vector grows.
  std::vector<std::unique_ptr<TFamily>> Families;
  // Owns the opened faces by path and index; the index matters because one collection file can
  // hold several faces.
  std::map<std::pair<std::string, int>, FT_Face> OpenFaces;

  std::optional<TResolved> Selected;

  std::optional<TRendered> Last;

  FT_Face CaptionFace = nullptr;
  bool CaptionLooked = false;

  explicit TImpl(const TFontLayerOptions& options) {
    Catalog.m_japanese = options.JapaneseSystem;
    // Without the library Config stays null as well: no face is listed, no name resolves and no
    // caption font is found.
    if (FT_Init_FreeType(&Library) != 0) {
      Library = nullptr;
      return;
    }
    if (options.ConfigFile.empty()) {
      Config = FcInitLoadConfigAndFonts();
    } else {
      Config = FcConfigCreate();
      if (Config != nullptr &&
          (!FcConfigParseAndLoad(
               Config, reinterpret_cast<const FcChar8*>(options.ConfigFile.c_str()), FcTrue) ||
           !FcConfigBuildFonts(Config))) {
        // Config must become null here, or ListFaces would use the destroyed configuration and the
        // destructor would free it again.
        FcConfigDestroy(Config);
        Config = nullptr;
      }
    }
    if (Config != nullptr) ListFaces();
  }

  ~TImpl() override {
    // Faces go before the library: FT_Done_FreeType frees the faces that are still open, and
    // closing one after that would touch freed memory.
    for (auto& [key, face] : OpenFaces) FT_Done_Face(face);
    if (Config != nullptr) FcConfigDestroy(Config);
    if (Library != nullptr) FT_Done_FreeType(Library);
  }

  void ListFaces() {
    // Asks for scalable fonts only, because LoadGlyph works on outlines.
    FcPattern* pattern = FcPatternBuild(nullptr, FC_SCALABLE, FcTypeBool, FcTrue, nullptr);
    FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, FC_FAMILYLANG, FC_SPACING, FC_LANG, FC_FILE,
                                            FC_INDEX, FC_WEIGHT, FC_SLANT, FC_WIDTH, nullptr);
    FcFontSet* set = FcFontList(Config, pattern, objects);
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    if (set == nullptr) return;

    // Grouped by the family's first name, and in the order of those names, so that the list
    // does not depend on the order of fontconfig's cache.
    std::map<std::string, std::unique_ptr<TFamily>> groups;
    for (int i = 0; i < set->nfont; ++i) {
      FcPattern* p = set->fonts[i];
      std::vector<std::string> names;
      std::string japaneseName;
      FcChar8* s = nullptr;
      // The k-th family name and the k-th family language belong together. The first name marked
      // "ja" becomes the listed one; without it the family's first name is used.
      for (int k = 0; FcPatternGetString(p, FC_FAMILY, k, &s) == FcResultMatch; ++k) {
        names.emplace_back(reinterpret_cast<const char*>(s));
        FcChar8* lang = nullptr;
        if (japaneseName.empty() &&
            FcPatternGetString(p, FC_FAMILYLANG, k, &lang) == FcResultMatch &&
            std::strncmp(reinterpret_cast<const char*>(lang), "ja", 2) == 0) {
          japaneseName = names.back();
        }
      }
      FcChar8* file = nullptr;
      if (names.empty() || FcPatternGetString(p, FC_FILE, 0, &file) != FcResultMatch) continue;
      TFaceFile f;
      f.Path = reinterpret_cast<const char*>(file);
      FcPatternGetInteger(p, FC_INDEX, 0, &f.Index);
      FcPatternGetInteger(p, FC_WEIGHT, 0, &f.Weight);
      FcPatternGetInteger(p, FC_SLANT, 0, &f.Slant);
      FcPatternGetInteger(p, FC_WIDTH, 0, &f.Width);
      int spacing = FC_PROPORTIONAL;
      FcPatternGetInteger(p, FC_SPACING, 0, &spacing);
      f.FixedPitch = spacing == FC_DUAL || spacing == FC_MONO || spacing == FC_CHARCELL;
      FcLangSet* langs = nullptr;
      // A match that differs only in territory counts as Japanese too.
      f.Japanese =
          FcPatternGetLangSet(p, FC_LANG, 0, &langs) == FcResultMatch &&
          FcLangSetHasLang(langs, reinterpret_cast<const FcChar8*>("ja")) != FcLangDifferentLang;

      // The first file seen of a family fixes its names; later files with the same first name only
      // add to Files.
      std::unique_ptr<TFamily>& family = groups[names.front()];
      if (!family) {
        family = std::make_unique<TFamily>();
        family->Families = names;
        const std::string utf8 = japaneseName.empty() ? names.front() : japaneseName;
        // Converting there and back shows whether CP932 can hold the name. When the two differ,
        // Name stays empty.
        const std::string cp932 = Utf8ToCp932(utf8);
        // A name the system's text cannot hold is not listed.
        if (Cp932ToUtf8(cp932) == utf8) family->Name = cp932;
      }
      family->Files.push_back(std::move(f));
    }
    FcFontSetDestroy(set);

    for (auto& [key, family] : groups) {
      // Unlisted families are kept as well, since the aliases below search the fontconfig names
      // and can still reach them.
      Families.push_back(std::move(family));
      const TFamily& f = *Families.back();
      // Vertical faces cannot be drawn as their names promise: none is listed.
      if (f.Name.empty() || f.Name[0] == '@') continue;
      AddFace(f.Name, f);
    }
    for (const TFaceAlias& alias : kFaceAliases) {
      for (const auto& family : Families) {
        bool match = false;
        for (const std::string& n : family->Families) match = match || n == alias.Family;
        if (!match) continue;
        AddFace(alias.Name, *family);
        break;
      }
    }
  }

  void AddFace(const std::string& name, const TFamily& family) {
    if (!ByName.emplace(name, &family).second) return;  // the first face of a name serves it
    // File is not null here, because ListFaces makes a family only together with its first file.
    // Pitch and character set are taken from the file that serves the plain style.
    const TStyledFile regular = ChooseFile(family, false, false);
    TFontFace face;
    face.Name = name;
    face.TrueType = true;
    face.FixedPitch = regular.File->FixedPitch;
    face.CharSet = regular.File->Japanese ? 128 : 0;
    Catalog.m_faces.push_back(face);
  }

  // Returns the one shared handle of a face, opening it on first use. The map owns it, so callers
  // must not close it; a failed open is not remembered and is tried again next time.
  FT_Face OpenFace(const std::string& path, int index) {
    const auto key = std::make_pair(path, index);
    if (auto it = OpenFaces.find(key); it != OpenFaces.end()) return it->second;
    FT_Face face = nullptr;
    if (Library == nullptr || FT_New_Face(Library, path.c_str(), index, &face) != 0) return nullptr;
    if (!FT_IS_SCALABLE(face)) {
      FT_Done_Face(face);
      return nullptr;
    }
    OpenFaces.emplace(key, face);
    return face;
  }

  std::optional<TResolved> Resolve(const std::string& name, std::int32_t cellHeight,
                                   std::uint8_t flags) {
    // Widened before the sign is turned, because the lowest 32-bit value has no positive
    // counterpart. Heights of 16 and -16 both give 16.
    std::int64_t size = cellHeight;
    if (size < 0) size = -size;
    if (size == 0 || size > kMaxCellHeight) return std::nullopt;
    const auto it = ByName.find(name);
    if (it == ByName.end()) return std::nullopt;
    const TStyledFile styled =
        ChooseFile(*it->second, (flags & FONT_BOLD) != 0, (flags & FONT_ITALIC) != 0);
    if (styled.File == nullptr) return std::nullopt;
    FT_Face face = OpenFace(styled.File->Path, styled.File->Index);
    if (face == nullptr) return std::nullopt;
    return TResolved{face, static_cast<std::int32_t>(size), styled.SynthBold, styled.SynthItalic};
  }

  // Loads the glyph of `code` at the font's size, with the made-up styles applied to its outline;
  // false when it cannot be loaded. `advance` is the advance in 26.6 pixels.
  bool LoadGlyph(const TResolved& font, char32_t unicode, bool mono, FT_Pos& advance) {
    // Set before each load, since requests of other sizes and the captions may have used the same
    // face in between.
    if (FT_Set_Pixel_Sizes(font.Face, 0, static_cast<FT_UInt>(font.Size)) != 0) return false;
    // A code that is no character, or that the face lacks, draws the face's missing-glyph shape.
    const FT_UInt index = unicode == 0 ? 0 : FT_Get_Char_Index(font.Face, unicode);
    // Embedded bitmaps are refused so that the slot holds an outline, which the slant below needs.
    // The target picks the hinting that suits one-bit or grey rendering.
    const FT_Int32 load = FT_LOAD_NO_BITMAP | (mono ? FT_LOAD_TARGET_MONO : FT_LOAD_TARGET_NORMAL);
    if (FT_Load_Glyph(font.Face, index, load) != 0) return false;
    FT_GlyphSlot slot = font.Face->glyph;
    if (slot->format != FT_GLYPH_FORMAT_OUTLINE) return false;
    advance = slot->advance.x;
    // Bold is made on the bitmap (see Render), where it widens the ink by exactly one pixel.
    if (font.SynthBold) advance += kBoldStrength;
    if (font.SynthItalic) {
      // Moves each point sideways by a fifth of its height: one 20 pixels above the baseline goes
      // 4 pixels to the right, one below it goes left. The advance is not changed.
      FT_Matrix shear{0x10000, kItalicShear, 0, 0x10000};
      FT_Outline_Transform(&slot->outline, &shear);
    }
    return true;
  }

  void Render(const TResolved& font, std::uint16_t code, std::uint32_t format, TRendered& out) {
    out.Font = font;
    out.Code = code;
    out.Format = format;
    // Starts out as a failure, so every early return that does not set Result leaves GDI_ERROR.
    out.Result = GDI_ERROR;
    out.Metrics = {};
    out.Bytes.clear();
    // The highest grey value of the format: coverage is scaled to 0..levels below.
    int levels = 0;
    switch (format) {
      case GGO_BITMAP:
        levels = 1;
        break;
      case GGO_GRAY2_BITMAP:
        levels = 4;
        break;
      case GGO_GRAY4_BITMAP:
        levels = 16;
        break;
      case GGO_GRAY8_BITMAP:
        levels = 64;
        break;
      default:
        return;
    }
    const bool mono = format == GGO_BITMAP;
    FT_Pos advance = 0;
    if (!LoadGlyph(font, SjisToUnicode(code), mono, advance)) return;
    FT_GlyphSlot slot = font.Face->glyph;
    if (FT_Render_Glyph(slot, mono ? FT_RENDER_MODE_MONO : FT_RENDER_MODE_NORMAL) != 0) return;
    // Set before the ink test, so that a space, which ends with Result 0, still reports its
    // advance.
    out.Metrics.CellIncX = static_cast<std::int16_t>(RoundPixels(advance));
    TBitmap owned(Library);
    const FT_Bitmap* source = &slot->bitmap;
    if (font.SynthBold && slot->bitmap.width != 0 && slot->bitmap.rows != 0) {
      // The widening is done on a copy, as the slot's bitmap belongs to FreeType. The origin is
      // still read from the slot, so only the width differs from the plain glyph.
      if (FT_Bitmap_Copy(Library, &slot->bitmap, &owned.Bitmap) != 0 ||
          FT_Bitmap_Embolden(Library, &owned.Bitmap, kBoldStrength, 0) != 0) {
        return;
      }
      source = &owned.Bitmap;
    }
    const FT_Bitmap& bm = *source;
    if (bm.width == 0 || bm.rows == 0 || bm.buffer == nullptr || !HasInk(bm)) {
      out.Result = 0;
      return;
    }
    // The row copy below depends on the pixel layout, so a bitmap in another mode than the one
    // asked for is an error.
    if (mono != (bm.pixel_mode == FT_PIXEL_MODE_MONO)) return;
    if (!mono && (bm.pixel_mode != FT_PIXEL_MODE_GRAY || bm.num_grays != 256)) return;
    const std::uint32_t w = bm.width;
    const std::uint32_t h = bm.rows;
    // One-bit rows are padded to 32 bits and grey rows to 4 bytes: a width of 33 takes 8 bytes in
    // one bit, a width of 13 takes 16 in grey.
    const std::uint64_t rowBytes = mono ? (w + 31) / 32 * 4 : (std::uint64_t{w} + 3) & ~3ull;
    const std::uint64_t size = rowBytes * h;
    // The size is answered as a signed 32-bit number, where a larger one would turn negative.
    if (size > 0x7FFFFFFF) return;
    out.Metrics.BlackBoxX = w;
    out.Metrics.BlackBoxY = h;
    out.Metrics.GlyphOriginX = slot->bitmap_left;
    out.Metrics.GlyphOriginY = slot->bitmap_top;
    out.Bytes.assign(size, 0);
    const int pitch = bm.pitch;
    // With a negative pitch the buffer starts at the bottom row. For 3 rows and a pitch of -4 the
    // top row is at offset 8, and the loop then goes on to 4 and 0.
    const std::uint8_t* top = pitch >= 0 ? bm.buffer : bm.buffer + std::int64_t{h - 1} * -pitch;
    for (std::uint32_t y = 0; y < h; ++y) {
      const std::uint8_t* src = top + std::int64_t{y} * pitch;
      std::uint8_t* dst = out.Bytes.data() + y * rowBytes;
      if (mono) {
        const std::uint32_t n = (w + 7) / 8;
        std::memcpy(dst, src, n);
        // Clears the bits beyond the width. For a width of 10 the last byte keeps its top two bits
        // (mask 0xC0).
        if (w % 8 != 0) dst[n - 1] &= static_cast<std::uint8_t>(0xFF00u >> (w % 8));
      } else {
        for (std::uint32_t x = 0; x < w; ++x) {
          // Scales 0..255 to 0..levels with rounding: with 4 levels, 128 gives (512 + 127) / 255 =
          // 2 and 255 gives 4.
          dst[x] = static_cast<std::uint8_t>((src[x] * levels + 127) / 255);
        }
      }
    }
    out.Result = static_cast<std::int32_t>(size);
  }

  // A bitmap of our own, freed with it.
  struct TBitmap {
    explicit TBitmap(FT_Library library) : Library(library) { FT_Bitmap_Init(&Bitmap); }
    ~TBitmap() { FT_Bitmap_Done(Library, &Bitmap); }
    TBitmap(const TBitmap&) = delete;
    TBitmap& operator=(const TBitmap&) = delete;
    FT_Library Library;
    FT_Bitmap Bitmap;
  };

  // False when no pixel is covered: a blank glyph (a space) is a glyph without ink.
  static bool HasInk(const FT_Bitmap& bm) {
    // Only bytes that hold pixels are read, not the padding bytes after them: a one-bit row of
    // width 10 has 2.
    const std::size_t rowBytes =
        bm.pixel_mode == FT_PIXEL_MODE_MONO ? (bm.width + 7) / 8 : bm.width;
    const int pitch = bm.pitch;
    const std::uint8_t* top =
        pitch >= 0 ? bm.buffer : bm.buffer + std::int64_t{bm.rows - 1} * -pitch;
    for (std::uint32_t y = 0; y < bm.rows; ++y) {
      const std::uint8_t* row = top + std::int64_t{y} * pitch;
      for (std::size_t x = 0; x < rowBytes; ++x) {
        if (row[x] != 0) return true;
      }
    }
    return false;
  }

  // Answers from the kept rendering when font, code and format are all the same, else renders over
  // it. The reference is good only until the next call with another request.
  const TRendered& Rendered(const TResolved& font, std::uint16_t code, std::uint32_t format) {
    if (!Last || !(Last->Font == font) || Last->Code != code || Last->Format != format) {
      if (!Last) Last.emplace();
      Render(font, code, format, *Last);
    }
    return *Last;
  }

  // TFontRasterizer

  std::optional<TFontSelection> SelectFont(const std::string& face, std::int32_t cellHeight,
                                           std::uint8_t flags) override {
    const std::optional<TResolved> font = Resolve(face, cellHeight, flags);
    if (!font) return std::nullopt;
    FT_Face f = font->Face;
    const std::int64_t upem = f->units_per_EM;
    const std::int32_t size = font->Size;
    TFontSelection sel;
    const TT_OS2* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(f, FT_SFNT_OS2));
    // FreeType marks a missing OS/2 table with version 0xFFFF, so a non-null pointer alone is not
    // enough.
    if (os2 != nullptr && os2->version != 0xFFFF) {
      sel.Ascent = ScaleUnits(os2->usWinAscent, size, upem);
      sel.StrikeoutPosition = ScaleUnits(os2->yStrikeoutPosition, size, upem);
      sel.StrikeoutSize = ScaleUnits(os2->yStrikeoutSize, size, upem);
    } else {
      sel.Ascent = ScaleUnits(f->ascender, size, upem);
      // Without the table, the band sits at a quarter of the em, as thick as the underline.
      sel.StrikeoutPosition = ScaleUnits(upem / 4, size, upem);
      sel.StrikeoutSize = ScaleUnits(f->underline_thickness, size, upem);
    }
    sel.UnderlineSize = ScaleUnits(f->underline_thickness, size, upem);
    // Thin bands round to nothing at small sizes: 50 of 1000 units at size 8 give 0. One pixel is
    // the least, so the band stays visible.
    if (sel.UnderlineSize < 1) sel.UnderlineSize = 1;
    if (sel.StrikeoutPosition < 1) sel.StrikeoutPosition = 1;
    if (sel.StrikeoutSize < 1) sel.StrikeoutSize = 1;
    Selected = font;
    return sel;
  }

  std::int32_t GlyphOutline(std::uint16_t code, std::uint32_t format, TGlyphMetrics& metrics,
                            std::uint8_t* buffer, std::uint32_t bufferSize) override {
    if (!Selected) return GDI_ERROR;
    const TRendered& r = Rendered(*Selected, code, format);
    if (r.Result == GDI_ERROR) return GDI_ERROR;
    // Filled in before the buffer is looked at, so a size query gets the metrics too. After a
    // failed rendering they are left as they were.
    metrics = r.Metrics;
    if (buffer != nullptr && r.Result > 0) {
      if (bufferSize < static_cast<std::uint32_t>(r.Result)) return GDI_ERROR;
      std::memcpy(buffer, r.Bytes.data(), r.Bytes.size());
    }
    return r.Result;
  }

  std::int32_t TextWidth(std::uint16_t code) override {
    if (!Selected) return 0;
    FT_Pos advance = 0;
    // Needs the advance only, so nothing is rendered. The load overwrites the face's glyph slot,
    // but the kept rendering has its own copy of the bytes.
    if (!LoadGlyph(*Selected, SjisToUnicode(code), false, advance)) return 0;
    return RoundPixels(advance);
  }

  std::optional<TAbcWidths> CharAbcWidths(const std::string& face, std::int32_t cellHeight,
                                          std::uint8_t flags, std::uint16_t code) override {
    const std::optional<TResolved> font = Resolve(face, cellHeight, flags);
    if (!font) return std::nullopt;
    // Goes through the same one-entry store as GlyphOutline, so it may replace the glyph kept
    // there; Selected is not touched.
    const TRendered& r = Rendered(*font, code, GGO_GRAY8_BITMAP);
    if (r.Result == GDI_ERROR) return std::nullopt;
    TAbcWidths abc;
    if (r.Result > 0) {
      abc.A = r.Metrics.GlyphOriginX;
      abc.B = r.Metrics.BlackBoxX;
    }
    // An advance of 16 with A = 1 and B = 13 leaves C = 2. Without ink A and B are 0 and C is the
    // whole advance.
    abc.C = r.Metrics.CellIncX - abc.A - static_cast<std::int32_t>(abc.B);
    return abc;
  }

  // TCaptionPainter

  // The desktop's sans-serif face for Japanese text: here a match is what is wanted, whatever
  // it answers.
  FT_Face CaptionFont() {
    if (CaptionLooked) return CaptionFace;
    // Set before the search, so that a failed one is remembered too and not repeated for each
    // caption.
    CaptionLooked = true;
    if (Config == nullptr) return nullptr;
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("sans-serif:lang=ja"));
    if (pattern == nullptr) return nullptr;
    // Both substitutions have to come before FcFontMatch, which expects a pattern completed by
    // them.
    FcConfigSubstitute(Config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(Config, pattern, &result);
    FcPatternDestroy(pattern);
    if (match == nullptr) return nullptr;
    FcChar8* file = nullptr;
    int index = 0;
    if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
      FcPatternGetInteger(match, FC_INDEX, 0, &index);
      // The file name belongs to `match`, so the face is opened before the pattern is destroyed.
      // OpenFaces owns this face as well, and the destructor closes it there.
      CaptionFace = OpenFace(reinterpret_cast<const char*>(file), index);
    }
    FcPatternDestroy(match);
    return CaptionFace;
  }

  static std::u32string CaptionCodes(std::string_view text, TCaptionText coding) {
    // CP932 text becomes UTF-8 first, so both codings end in the same decoder.
    return DecodeUtf8(coding == TCaptionText::Cp932 ? Cp932ToUtf8(text) : std::string(text));
  }

  TCaptionExtent MeasureCaption(std::string_view text, TCaptionText coding,
                                std::int32_t pixelSize) override {
    TCaptionExtent extent;
    FT_Face face = CaptionFont();
    if (face == nullptr || pixelSize < 1 || pixelSize > kMaxCellHeight) return extent;
    if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixelSize)) != 0) return extent;
    extent.Ascent = RoundPixels(face->size->metrics.ascender);
    // FreeType gives the descender as a negative number, so subtracting it adds: 14 and -4 make a
    // height of 18.
    extent.Height = extent.Ascent - RoundPixels(face->size->metrics.descender);
    FT_Pos width = 0;
    for (char32_t c : CaptionCodes(text, coding)) {
      if (FT_Load_Char(face, c, FT_LOAD_NO_BITMAP | FT_LOAD_TARGET_NORMAL) == 0) {
        // Summed in 26.6 and rounded once at the end, so rounding errors do not add up over a long
        // caption. A character that fails to load adds nothing, just as DrawCaption skips it.
        width += face->glyph->advance.x;
      }
    }
    extent.Width = RoundPixels(width);
    return extent;
  }

  void DrawCaption(std::uint32_t* pixels, std::int32_t width, std::int32_t height,
                   std::int32_t stride, std::int32_t x, std::int32_t y, std::uint32_t colour,
                   std::string_view text, TCaptionText coding, std::int32_t pixelSize) override {
    FT_Face face = CaptionFont();
    if (pixels == nullptr || width <= 0 || height <= 0 || stride < width || face == nullptr ||
        pixelSize < 1 || pixelSize > kMaxCellHeight) {
      return;
    }
    if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixelSize)) != 0) return;
    // `y` is the top of the text line; glyphs are placed from the baseline, one ascent below it.
    const std::int64_t baseline = std::int64_t{y} + RoundPixels(face->size->metrics.ascender);
    FT_Pos pen = std::int64_t{x} * 64;
    for (char32_t c : CaptionCodes(text, coding)) {
      if (FT_Load_Char(face, c, FT_LOAD_NO_BITMAP | FT_LOAD_TARGET_NORMAL | FT_LOAD_RENDER) != 0) {
        continue;
      }
      const FT_GlyphSlot slot = face->glyph;
      const FT_Bitmap& bm = slot->bitmap;
      if (bm.pixel_mode == FT_PIXEL_MODE_GRAY && bm.buffer != nullptr) {
        const std::int64_t left = RoundPixels(pen) + slot->bitmap_left;
        const std::int64_t top = baseline - slot->bitmap_top;
        const int pitch = bm.pitch;
        const std::uint8_t* first =
            pitch >= 0 ? bm.buffer : bm.buffer + std::int64_t{bm.rows - 1} * -pitch;
        for (std::uint32_t row = 0; row < bm.rows; ++row) {
          const std::int64_t py = top + row;
          // Rows and pixels outside the target are skipped one by one, so a caption may start or
          // end beyond its edges.
          if (py < 0 || py >= height) continue;
          const std::uint8_t* src = first + std::int64_t{row} * pitch;
          // The stride counts pixels, not bytes, as it steps a pointer to 32-bit values.
          std::uint32_t* dst = pixels + py * stride;
          for (std::uint32_t col = 0; col < bm.width; ++col) {
            const std::int64_t px = left + col;
            const std::uint32_t g = src[col];
            if (px < 0 || px >= width || g == 0) continue;
            std::uint32_t& p = dst[px];
            std::uint32_t blended = p & 0xFF000000u;
            for (int shift = 0; shift < 24; shift += 8) {
              const std::uint32_t d = p >> shift & 0xFF;
              const std::uint32_t s = colour >> shift & 0xFF;
              // Mixes each of the three low bytes by coverage, rounded: 255 over 0 at coverage 128
              // gives 128, and at 255 the colour replaces the old value. The target's top byte is
              // kept and that of `colour` is ignored.
              blended |= ((s * g + d * (255 - g) + 127) / 255) << shift;
            }
            p = blended;
          }
        }
      }
      // Also done for a glyph that drew nothing, so spaces keep their width.
      pen += slot->advance.x;
    }
  }
};

TFreeTypeFonts::TFreeTypeFonts(const TFontLayerOptions& options)
    : m_impl(std::make_unique<TImpl>(options)) {}

// Defined here because deleting TImpl needs its full definition.
TFreeTypeFonts::~TFreeTypeFonts() = default;

const TFontCatalog& TFreeTypeFonts::Catalog() const {
  return m_impl->Catalog;
}

// This and Captions give out the same object; both references end with the TFreeTypeFonts that
// owns it.
TFontRasterizer& TFreeTypeFonts::Rasterizer() {
  return *m_impl;
}

TCaptionPainter& TFreeTypeFonts::Captions() {
  return *m_impl;
}

}  // namespace orvi::platform
