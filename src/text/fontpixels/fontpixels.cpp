#include "text/fontpixels/fontpixels.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "core/errors.h"
#include "core/jstrm.h"
#include "graphics/dibx_memory.h"
#include "text/packfonts.h"

namespace orvi {

std::unique_ptr<TFontPixelManager> FontPixelMan;

namespace {

// The faces that KeepDefaultFonts keeps, compared exactly.
constexpr const char* kDefaultFaces[] = {"ＭＳ Ｐゴシック", "ＭＳ Ｐ明朝", "ＭＳ ゴシック",
                                         "ＭＳ 明朝"};

// The cell height whose measures an installed face's text metrics hold.
constexpr std::int32_t kListedCellHeight = 16;

// The largest glyph bitmap made from an outline, as for the pixel fonts: a taller or wider box
// is no bitmap, so that a rasteriser's answer never sizes a surface without bound.
constexpr std::uint32_t kMaxGlyphBox = kPixelFontMaxBox;

// The catalogue read once: the enumeration and the record look-ups of the constructor each ask
// for every face.
class TCatalogSnapshot : public platform::TFontCatalog {
 public:
  explicit TCatalogSnapshot(const platform::TFontCatalog& catalog)
      : m_faces(catalog.Faces()), m_japanese(catalog.JapaneseSystem()) {}
  std::vector<platform::TFontFace> Faces() const override { return m_faces; }
  bool JapaneseSystem() const override { return m_japanese; }

 private:
  std::vector<platform::TFontFace> m_faces;
  bool m_japanese;
};

std::string FaceNameOf(const TLogFont& font) {
  return std::string(font.lfFaceName, strnlen(font.lfFaceName, sizeof font.lfFaceName));
}

std::int32_t Positive(std::int32_t v) {
  return v > 0 ? v : 0;
}

}  // namespace

// ---- TFontPixel

TFontPixel::TFontPixel() : Surface(std::make_unique<TDIBX>()) {}

TFontPixel::~TFontPixel() = default;

std::int32_t TFontPixel::GetWidth() const {
  return Surface ? Surface->GetWidth() : 0;
}

std::int32_t TFontPixel::GetHeight() const {
  return Surface ? Surface->GetHeight() : 0;
}

// ---- TFontPixelManager

TFontPixelManager::TFontPixelManager(const platform::TFontCatalog& catalog,
                                     platform::TFontRasterizer& rasterizer)
    : m_rasterizer(rasterizer) {
  const TCatalogSnapshot snapshot(catalog);
  std::vector<std::string> names;
  EnumFontNames(snapshot, names, {.Sorted = true, .WithVertical = true, .FixedPitchOnly = false});
  for (const std::string& listed : names) {
    const TLogFont logFont = FindFontLogFont(snapshot, listed);
    const std::string name = FaceNameOf(logFont);
    // Two listed names cut to one record name would be one face twice; the first serves.
    if (name.empty() || m_installed.Find(name) != nullptr) continue;
    TInstalledFont& font = m_installed.AddNamed(name);
    font.LogFont = logFont;
    TTextMetric& tm = font.TextMetric;
    tm.tmHeight = kListedCellHeight;
    // The text metric's pitch bit reads the other way round from the logical font's.
    tm.tmPitchAndFamily = (logFont.lfPitchAndFamily & FIXED_PITCH) != 0 ? 0 : TMPF_FIXED_PITCH;
    tm.tmCharSet = logFont.lfCharSet;
    tm.tmWeight = logFont.lfWeight;
    if (const auto selection = m_rasterizer.SelectFont(name, kListedCellHeight, 0)) {
      tm.tmAscent = selection->Ascent;
      tm.tmDescent = kListedCellHeight - selection->Ascent;
    }
  }
}

TFontPixelManager::~TFontPixelManager() = default;

void TFontPixelManager::SetAntiAliasLevel(std::int32_t level) {
  // Save records and scripts give any number; the level indexes the level tables.
  m_antiAliasLevel = std::clamp(level, 0, kMaxAntiAliasLevel);
}

TInstalledFont* TFontPixelManager::FindInstalledFont(const std::string& face) const {
  return m_installed.Find(face);
}

std::uint8_t TFontPixelManager::GetFontCharset(const std::string& face) const {
  const TInstalledFont* font = FindInstalledFont(face);
  return font != nullptr ? font->LogFont.lfCharSet : 1;
}

void TFontPixelManager::GetFontList(std::vector<std::string>& list, bool fixedOnly) const {
  for (int i = 0; i < m_installed.Count(); ++i) {
    const TInstalledFont& font = m_installed.Items(i);
    if (fixedOnly && (font.TextMetric.tmPitchAndFamily & TMPF_FIXED_PITCH) != 0) continue;
    list.push_back(font.Name());
  }
  if (!PixelFontMan) return;
  for (int i = 0; i < PixelFontMan->SectionCount(); ++i) {
    const TPixelFontSection* section = PixelFontMan->GetSection(i);
    if (section->Listed() == 0) continue;
    const std::string face = section->FaceName();
    const bool held = std::any_of(list.begin(), list.end(), [&](const std::string& name) {
      return AnsiSameText(name, face);
    });
    if (!held) list.push_back(face);
  }
}

std::vector<std::string> TFontPixelManager::GetFontList(bool fixedOnly) const {
  std::vector<std::string> list;
  GetFontList(list, fixedOnly);
  return list;
}

void TFontPixelManager::KeepDefaultFonts() {
  for (int i = m_installed.Count() - 1; i >= 0; --i) {
    const std::string& name = m_installed.Items(i).Name();
    const bool kept = std::any_of(std::begin(kDefaultFaces), std::end(kDefaultFaces),
                                  [&](const char* face) { return name == face; });
    if (!kept) m_installed.Delete(i);
  }
}

const TInstalledFont& TFontPixelManager::OutlineFace(const std::string& face) const {
  if (const TInstalledFont* font = FindInstalledFont(face)) return *font;
  if (const TInstalledFont* font = FindInstalledFont(kDefaultGlyphFace)) return *font;
  throw EOrviError(kNoDefaultFont);
}

TFontPixelRef TFontPixelManager::GetGlyph(std::uint16_t code, const std::string& face,
                                          std::uint8_t flags, std::int32_t size) {
  const std::int32_t level = m_antiAliasLevel;
  std::unique_ptr<std::vector<TFontPixelRef>>& bucket = m_buckets[code & 0xFF];
  if (bucket) {
    for (const TFontPixelRef& record : *bucket) {
      if (record->Code != code || record->Face != face || record->Size != size ||
          record->Flags != flags || record->Level != level) {
        continue;
      }
      const auto at = std::find(m_recency.begin(), m_recency.end(), record);
      m_recency.splice(m_recency.begin(), m_recency, at);
      return record;
    }
  } else {
    bucket = std::make_unique<std::vector<TFontPixelRef>>();
  }

  auto record = std::make_shared<TFontPixel>();
  record->Code = code;
  record->Face = face;
  record->Size = size;
  record->Flags = flags;
  record->Level = level;
  bucket->push_back(record);
  m_recency.push_front(record);
  if (m_recency.size() > kGlyphCacheSize) {
    // The cache lets go of the least recently used record; whoever holds it keeps it.
    const TFontPixelRef oldest = m_recency.back();
    m_recency.pop_back();
    std::vector<TFontPixelRef>& its = *m_buckets[oldest->Code & 0xFF];
    its.erase(std::find(its.begin(), its.end(), oldest));
  }

  if (FindInstalledFont(face) == nullptr && PixelFontMan) {
    platform::TGlyphMetrics metrics;
    TPixelFontMetrics faceMetrics;
    if (PixelFontMan->GetGlyph(face, size, flags, code, *record->Surface, metrics, &faceMetrics)) {
      record->Left = Positive(metrics.GlyphOriginX);
      record->Top = Positive(faceMetrics.Ascent - metrics.GlyphOriginY);
      record->ExtraAdvance =
          Positive(metrics.CellIncX - record->Surface->GetWidth() - record->Left);
      SetBands(*record, faceMetrics.Ascent, faceMetrics.UnderscoreSize,
               faceMetrics.StrikeoutPosition, faceMetrics.StrikeoutSize);
      return record;
    }
  }
  RenderOutline(*record);
  return record;
}

TCharMetrics TFontPixelManager::GetCharMetrics(std::uint16_t code, const std::string& face,
                                               std::uint8_t flags, std::int32_t size) {
  TCharMetrics m;
  m.Height = size;
  if (FindInstalledFont(face) == nullptr && PixelFontMan) {
    platform::TGlyphMetrics metrics;
    if (PixelFontMan->GetGlyphMetrics(face, size, flags, code, metrics)) {
      // The origin as stored: measuring lets a glyph start left of the pen.
      m.Width = static_cast<std::int32_t>(metrics.BlackBoxX);
      m.Left = metrics.GlyphOriginX;
      m.ExtraAdvance = Positive(metrics.CellIncX - (m.Width + m.Left));
      return m;
    }
  }
  const TInstalledFont& font = OutlineFace(face);
  TOutline outline;
  if (!PrepareOutline(code, font, flags, size, outline)) {
    m.Width = kFailedGlyphWidth;
    return m;
  }
  if (outline.Size == 0) {
    m.ExtraAdvance = m_rasterizer.TextWidth(code);
    return m;
  }
  const std::int64_t width = outline.Metrics.BlackBoxX;
  m.Width = static_cast<std::int32_t>(std::min<std::int64_t>(width, INT32_MAX));
  m.Left = Positive(outline.Metrics.GlyphOriginX);
  const std::int64_t rest = std::int64_t{outline.Metrics.CellIncX} - width - m.Left;
  m.ExtraAdvance = rest > 0 ? static_cast<std::int32_t>(rest) : 0;
  return m;
}

std::optional<platform::TAbcWidths> TFontPixelManager::GetCharAbcWidths(std::uint16_t code,
                                                                        const std::string& face,
                                                                        std::uint8_t flags,
                                                                        std::int32_t size) {
  const std::string asked = FindInstalledFont(face) != nullptr ? face : kDefaultGlyphFace;
  return m_rasterizer.CharAbcWidths(asked, size, flags, code);
}

void TFontPixelManager::RenderOutline(TFontPixel& record) {
  const TInstalledFont& font = OutlineFace(record.Face);
  TOutline outline;
  if (!PrepareOutline(record.Code, font, record.Flags, record.Size, outline)) return;
  if (outline.Size == 0) {
    record.ExtraAdvance = m_rasterizer.TextWidth(record.Code);
    return;
  }
  // The level may have dropped to 0 while the size was asked for; the data is asked in the format
  // the size was given for.
  const std::int32_t level = m_antiAliasLevel;
  std::vector<std::uint8_t> buffer(static_cast<std::size_t>(outline.Size));
  platform::TGlyphMetrics metrics;
  const std::int32_t got =
      m_rasterizer.GlyphOutline(record.Code, GlyphFormatTable[level], metrics, buffer.data(),
                                static_cast<std::uint32_t>(buffer.size()));
  if (got == platform::GDI_ERROR) return;
  ConvertGlyph(record, metrics, buffer, level);
}

bool TFontPixelManager::PrepareOutline(std::uint16_t code, const TInstalledFont& font,
                                       std::uint8_t flags, std::int32_t height, TOutline& outline) {
  // A font is made only when face, height or style change between two requests.
  if (font.Name() != m_selectedFace || height != m_selectedHeight || flags != m_selectedFlags) {
    const auto selection = m_rasterizer.SelectFont(font.Name(), height, flags);
    // A font that cannot be made leaves the last selection's key, so the next request tries
    // again.
    if (!selection) return false;
    m_selection = *selection;
    m_selectedFace = font.Name();
    m_selectedHeight = height;
    m_selectedFlags = flags;
  }
  std::int32_t size = m_rasterizer.GlyphOutline(code, GlyphFormatTable[m_antiAliasLevel],
                                                outline.Metrics, nullptr, 0);
  if (size == platform::GDI_ERROR) {
    // A refused format falls back to one bit a pixel; the level stays 0 until a caller sets it.
    m_antiAliasLevel = 0;
    size = m_rasterizer.GlyphOutline(code, platform::GGO_BITMAP, outline.Metrics, nullptr, 0);
    if (size == platform::GDI_ERROR) return false;
  }
  outline.Size = size < 0 ? 0 : size;
  return true;
}

void TFontPixelManager::SetBands(TFontPixel& record, std::int32_t ascent,
                                 std::int32_t underlineSize, std::int32_t strikePosition,
                                 std::int32_t strikeSize) const {
  if ((record.Flags & kGlyphUnderline) != 0) record.UnderlineSize = underlineSize;
  if ((record.Flags & kGlyphStrikeOut) != 0) {
    record.StrikePosition = ascent - strikePosition;
    record.StrikeSize = strikeSize;
  }
}

void TFontPixelManager::ConvertGlyph(TFontPixel& record, const platform::TGlyphMetrics& metrics,
                                     const std::vector<std::uint8_t>& buffer, std::int32_t level) {
  const std::uint32_t w = metrics.BlackBoxX;
  std::uint32_t h = metrics.BlackBoxY;
  const std::uint64_t grayStride = (std::uint64_t{w} + 3) & ~std::uint64_t{3};
  const std::uint64_t stride = level == 0 ? (std::uint64_t{w} + 31) / 32 * 4 : grayStride;
  // Some fonts give more rows than the black box says. A box of width 0 has no rows to count
  // (and no bitmap).
  if (grayStride != 0 && h * grayStride < buffer.size()) {
    h = static_cast<std::uint32_t>(
        std::min<std::uint64_t>(buffer.size() / grayStride, kMaxGlyphBox + 1));
  }

  record.Left = Positive(metrics.GlyphOriginX);
  record.Top = Positive(m_selection.Ascent - metrics.GlyphOriginY);
  const std::int64_t rest = std::int64_t{metrics.CellIncX} - w - record.Left;
  record.ExtraAdvance = rest > 0 ? static_cast<std::int32_t>(rest) : 0;
  SetBands(record, m_selection.Ascent, m_selection.UnderlineSize, m_selection.StrikeoutPosition,
           m_selection.StrikeoutSize);

  if (w == 0 || h == 0 || w > kMaxGlyphBox || h > kMaxGlyphBox) {
    record.Surface->SetSize(0, 0, 8);
    return;
  }
  TDIBX& surface = *record.Surface;
  surface.SetSize(static_cast<std::int32_t>(w), static_cast<std::int32_t>(h), 8);
  surface.Fill(0);
  // Every row is read from inside the buffer, whatever the rasteriser said its size was; what a
  // short buffer lacks stays 0.
  for (std::uint32_t y = 0; y < h; ++y) {
    const std::uint64_t start = y * stride;
    if (start >= buffer.size()) break;
    const std::uint64_t have = std::min<std::uint64_t>(stride, buffer.size() - start);
    const std::uint8_t* src = buffer.data() + start;
    std::uint8_t* dst = surface.Lock(0, static_cast<std::int32_t>(y));
    if (level == 0) {
      for (std::uint32_t x = 0; x < w && x / 8 < have; ++x) {
        dst[x] = (src[x / 8] & (0x80u >> (x % 8))) != 0 ? 255 : 0;
      }
    } else {
      for (std::uint32_t x = 0; x < w && x < have; ++x) dst[x] = GrayLevel(level, src[x]);
    }
  }
}

}  // namespace orvi
