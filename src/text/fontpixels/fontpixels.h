#pragma once

// The glyph renderer: every character the player shows on a surface becomes an 8-bit coverage
// bitmap here, rasterised from an installed face at one of four anti-alias levels, or taken from
// a game's pixel-font file when the face is not installed, and the most recently used 256 glyphs
// are kept. It also answers the face questions of the rest of the system: the character set of an
// installed face, the face list offered to scripts, and character metrics for measuring.
//
// One manager exists, FontPixelMan, made by the host before the main window and freed at exit;
// all its work runs on the main thread.

#include <array>
#include <cstdint>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/fontnames.h"
#include "core/hash.h"
#include "platform/font_rasterizer.h"
#include "platform/fonts.h"
#include "platform/glyphmetrics.h"
#include "text/fontlist_link.h"

namespace orvi {

class TCustomDIBX;
class TDIBX;
struct TRect;

// The message when neither the face asked for nor the default face can serve a glyph.
inline constexpr const char* kNoDefaultFont = "標準フォントがインストールされていません";
// The face every glyph falls back to.
inline constexpr const char* kDefaultGlyphFace = "ＭＳ ゴシック";

// The glyph cache's size, and the number of its buckets (by the low byte of the code).
inline constexpr std::size_t kGlyphCacheSize = 256;
inline constexpr std::size_t kGlyphBuckets = 256;

// The width a glyph measures when its outline cannot be had at all.
inline constexpr std::int32_t kFailedGlyphWidth = 16;

// The anti-alias levels: 0 one bit a pixel, 1..3 grey in 5, 17 and 65 steps.
inline constexpr std::int32_t kMaxAntiAliasLevel = 3;

// The outline format asked of the rasteriser at each level.
extern const std::array<std::uint32_t, kMaxAntiAliasLevel + 1> GlyphFormatTable;
// The coverage of each raw value at levels 1, 2 and 3 (the level's raw values are 0..4, 0..16
// and 0..64; a raw value past them is full coverage).
using TGrayLevelRow = std::array<std::uint8_t, 65>;
extern const std::array<TGrayLevelRow, kMaxAntiAliasLevel + 1> GrayLevelTable;
// The coverage of raw value `raw` at `level` (0..3); level 0 is 255 for any set bit.
std::uint8_t GrayLevel(std::int32_t level, std::uint32_t raw);

// The text metrics of a face as the font enumeration reports them (the fields and sizes of the
// Windows TEXTMETRIC of narrow characters).
struct TTextMetric {
  std::int32_t tmHeight = 0;
  std::int32_t tmAscent = 0;
  std::int32_t tmDescent = 0;
  std::int32_t tmInternalLeading = 0;
  std::int32_t tmExternalLeading = 0;
  std::int32_t tmAveCharWidth = 0;
  std::int32_t tmMaxCharWidth = 0;
  std::int32_t tmWeight = 0;
  std::int32_t tmOverhang = 0;
  std::int32_t tmDigitizedAspectX = 0;
  std::int32_t tmDigitizedAspectY = 0;
  char tmFirstChar = 0;
  char tmLastChar = 0;
  char tmDefaultChar = 0;
  char tmBreakChar = 0;
  std::uint8_t tmItalic = 0;
  std::uint8_t tmUnderlined = 0;
  std::uint8_t tmStruckOut = 0;
  // Bit 0 set for a variable-pitch face, clear for a fixed-pitch one.
  std::uint8_t tmPitchAndFamily = 0;
  std::uint8_t tmCharSet = 0;
};

// Bit 0 of tmPitchAndFamily: the face is of variable pitch (a clear bit is a fixed pitch).
inline constexpr std::uint8_t TMPF_FIXED_PITCH = 1;

// One installed face, named by its face name.
class TInstalledFont : public THashCollectionItem {
 public:
  TLogFont LogFont;
  TTextMetric TextMetric;

  const char* ClassName() const override { return "TInstalledFont"; }
};

// The style bits of a glyph request.
inline constexpr std::uint8_t kGlyphBold = 1;
inline constexpr std::uint8_t kGlyphItalic = 2;
inline constexpr std::uint8_t kGlyphUnderline = 4;
inline constexpr std::uint8_t kGlyphStrikeOut = 8;

// One rendered glyph. The cache holds it by shared ownership, and so may anyone who keeps it past
// the next glyph request (a laid-out label, a message's characters): eviction only drops the
// cache's reference.
class TFontPixel {
 public:
  TFontPixel();
  ~TFontPixel();
  TFontPixel(const TFontPixel&) = delete;
  TFontPixel& operator=(const TFontPixel&) = delete;

  // The coverage bitmap, 8 bits a pixel, 0..255; empty when the character has no ink or its
  // rendering failed. Never null.
  std::unique_ptr<TDIBX> Surface;
  std::uint16_t Code = 0;  // Shift-JIS, lead byte high
  std::string Face;        // the face asked for
  std::int32_t Size = 0;   // the cell height asked for, in pixels
  std::uint8_t Flags = 0;  // kGlyphBold, kGlyphItalic, kGlyphUnderline, kGlyphStrikeOut
  std::int32_t Level = 0;  // the anti-alias level in force when the record was made
  // From the cell's left edge and top to the bitmap, never below 0.
  std::int32_t Left = 0;
  std::int32_t Top = 0;
  std::int32_t UnderlineSize = 0;   // 0 without kGlyphUnderline
  std::int32_t StrikePosition = 0;  // from the cell's top; only with kGlyphStrikeOut
  std::int32_t StrikeSize = 0;      // 0 without kGlyphStrikeOut
  // The rest of the advance after the bitmap (never below 0); for a character without ink its
  // whole width as text. The advance in a line is width + Left + ExtraAdvance.
  std::int32_t ExtraAdvance = 0;

  // The bitmap's size; 0 without one.
  std::int32_t GetWidth() const;
  std::int32_t GetHeight() const;

  // Draws the glyph into `colour` and its 8-bit `mask` in the cell `cell` and gives the rectangle
  // it covers (0, 0, 0, 0 without a bitmap, when nothing is drawn). The glyph is centred in the
  // cell by its ABC widths (of the default face when its own face is not installed), then drawn
  // plain (borderWidth and shadowOffset 0) or with a border of borderWidth pixels and a shadow
  // shadowOffset pixels down and right, with its underline and strike-out bands. shortenRight
  // takes the shadow offset off the right end of the text's bands (the last glyph of a run),
  // shiftShadowLeft off the left end of the shadow's bands (the first glyph). The colours are
  // pixel values of `colour`. The border's pixel work is held to kMaxGlyphBorder pixels; negative
  // widths and offsets count as 0. Never raises; see text/fontpixels/fontpixels_draw.h for the
  // pixel operations and their depths.
  void Draw(TCustomDIBX& colour, TCustomDIBX& mask, TRect& covered, std::uint32_t shadowColour,
            std::uint32_t borderColour, std::uint32_t textColour, bool shortenRight,
            bool shiftShadowLeft, std::int32_t shadowOffset, std::int32_t borderWidth,
            const TRect& cell);
};

using TFontPixelRef = std::shared_ptr<TFontPixel>;

// A character's measures without its bitmap.
struct TCharMetrics {
  std::int32_t Height = 0;
  std::int32_t Width = 0;
  std::int32_t Left = 0;  // may be negative for a pixel-font glyph
  std::int32_t ExtraAdvance = 0;

  bool operator==(const TCharMetrics&) const = default;
};

class TFontPixelManager : public TFontListLink {
 public:
  // Lists the installed faces of `catalog` (sorted, vertical faces included, any pitch). The
  // rasteriser is borrowed and must outlive the manager; the catalogue is read only here.
  TFontPixelManager(const platform::TFontCatalog& catalog, platform::TFontRasterizer& rasterizer);
  ~TFontPixelManager() override;
  TFontPixelManager(const TFontPixelManager&) = delete;
  TFontPixelManager& operator=(const TFontPixelManager&) = delete;

  // The level the next glyphs are made at; a value outside 0..3 is held to the nearest end, as
  // it comes from save records and scripts and indexes the level tables.
  void SetAntiAliasLevel(std::int32_t level);
  std::int32_t AntiAliasLevel() const { return m_antiAliasLevel; }

  // The cached or newly rendered glyph; never null. A face that is not installed is served by a
  // pixel font of that face, else by the default face; raises kNoDefaultFont when the default
  // face is not installed either. The record is cached before it is rendered, so one whose
  // rendering raised stays cached without bitmap.
  TFontPixelRef GetGlyph(std::uint16_t code, const std::string& face, std::uint8_t flags,
                         std::int32_t size);
  // Measures a character without caching it; raises as GetGlyph does.
  TCharMetrics GetCharMetrics(std::uint16_t code, const std::string& face, std::uint8_t flags,
                              std::int32_t size);
  // The ABC widths of `code` in (face, size, flags) as the centring of a drawn glyph asks for
  // them: a face that is not installed (a pixel face) answers for the default face, so that the
  // shift does not hang on which fonts the machine has. Nothing when the font cannot be selected.
  std::optional<platform::TAbcWidths> GetCharAbcWidths(std::uint16_t code, const std::string& face,
                                                       std::uint8_t flags, std::int32_t size);
  // The ascent of the font selected last.
  std::int32_t GetAscent() const { return m_selection.Ascent; }

  // The installed face of that name (letter case aside), or null.
  TInstalledFont* FindInstalledFont(const std::string& face) const;
  // The face's character set; 1 (the default set) for a face that is not installed.
  std::uint8_t GetFontCharset(const std::string& face) const;
  // The installed faces in list order (with `fixedOnly` the fixed-pitch ones), then the face of
  // every listed pixel-font section in registration order that the list does not hold yet (letter
  // case aside), of any pitch.
  void GetFontList(std::vector<std::string>& list, bool fixedOnly) const;
  std::vector<std::string> GetFontList(bool fixedOnly) const override;
  // Drops every installed face but the four default ones.
  void KeepDefaultFonts();

  // The installed faces, in list order.
  const THashCollectionOf<TInstalledFont>& InstalledFonts() const { return m_installed; }
  // The cached records, most recently used first.
  const std::list<TFontPixelRef>& RecencyList() const { return m_recency; }

 private:
  struct TOutline {
    std::int32_t Size = 0;
    platform::TGlyphMetrics Metrics;
  };

  // The installed entry that serves `face` from outlines: the face itself, else the default one.
  const TInstalledFont& OutlineFace(const std::string& face) const;
  bool PrepareOutline(std::uint16_t code, const TInstalledFont& font, std::uint8_t flags,
                      std::int32_t height, TOutline& outline);
  void ConvertGlyph(TFontPixel& record, const platform::TGlyphMetrics& metrics,
                    const std::vector<std::uint8_t>& buffer, std::int32_t level);
  void RenderOutline(TFontPixel& record);
  void SetBands(TFontPixel& record, std::int32_t ascent, std::int32_t underlineSize,
                std::int32_t strikePosition, std::int32_t strikeSize) const;

  // Each a list of the cached records whose code has that low byte, made on first use.
  std::array<std::unique_ptr<std::vector<TFontPixelRef>>, kGlyphBuckets> m_buckets;
  std::list<TFontPixelRef> m_recency;
  platform::TFontRasterizer& m_rasterizer;
  std::int32_t m_antiAliasLevel = kMaxAntiAliasLevel;
  // The font selected last, and its measures.
  std::string m_selectedFace;
  std::int32_t m_selectedHeight = 0;
  std::uint8_t m_selectedFlags = 0;
  platform::TFontSelection m_selection;
  THashCollectionOf<TInstalledFont> m_installed;
};

// The player's one manager: made by the host before the main window and before PixelFontMan,
// freed in the same order at exit, never by a static initialiser; null before and after.
extern std::unique_ptr<TFontPixelManager> FontPixelMan;

}  // namespace orvi
