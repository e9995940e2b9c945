/*
 * Lays out lines of text in one shared style and keeps each line as a drawn picture, a colour
 * surface with an 8-bit mask, for reuse between draws. The list holds the style and target; each
 * line refers back to it. Data runs from SetText through Measure, which sets sizes and advances,
 * to Draw, which calls Render when the line is dirty or its bit depth differs from the target's.
 * After a style change, Measure renews the layout and InvalidateAll makes the pictures follow.
 */
#include "text/zuwords/labels.h"

#include <algorithm>
#include <limits>

#include "core/jstrm.h"
#include "core/records.h"
#include "core/rects.h"
#include "core/streams.h"
#include "graphics/dibx_memory.h"
#include "text/fontpixels/fontpixels.h"

namespace orvi {

namespace {

// The first record version that stores the anti-alias level as it is.
constexpr std::int32_t kLevelAsStoredVersion = 109;
// Records later than this one carry the shadow settings.
constexpr std::int32_t kLastVersionWithoutShadow = 121;

// Clamps instead of wrapping: 3,000,000,000 becomes 2,147,483,647, so an oversized sum keeps its
// sign and still fails the bounds test below.
std::int32_t Saturate(std::int64_t v) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(
      v, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

// Both sides are checked before the area, and the product is taken in 64 bits because two allowed
// sides may multiply past int32.
bool WithinSurfaceBounds(std::int32_t width, std::int32_t height) {
  return width > 0 && height > 0 && width <= kMaxLabelSide && height <= kMaxLabelSide &&
         std::int64_t{width} * height <= kMaxLabelPixels;
}

}  // namespace

// ---- TZuTagValList

std::int32_t& TZuTagValList::Cell(std::int32_t key) {
  // A linear search; a new key gets a cell of 0, which callers read as not yet filled. Use the
  // returned reference before the next call, since adding a key may move the cells.
  const auto it = std::find(m_keys.begin(), m_keys.end(), key);
  if (it != m_keys.end()) return m_cells[static_cast<std::size_t>(it - m_keys.begin())];
  m_keys.push_back(key);
  m_cells.push_back(0);
  return m_cells.back();
}

// ---- TZuLabelDIB

TZuLabelDIB::TZuLabelDIB(TZuLabelList& list)
    : ColorSurface(std::make_unique<TDIBX>()), MaskSurface(std::make_unique<TDIBX>()), List(list) {}

TZuLabelDIB::~TZuLabelDIB() = default;

// Unchanged text keeps its picture. New text only marks the line: Width and Advances still
// describe the old text until the list's Measure runs.
void TZuLabelDIB::SetText(const std::string& text) {
  if (text == Text) return;
  Text = text;
  Dirty = 1;
}

void TZuLabelDIB::Render() {
  TCustomDIBX* target = List.Target;
  if (target == nullptr || !FontPixelMan) return;
  const std::int32_t bits = target->GetBitCount();
  // An empty line, or one too large to hold, draws nothing and stays dirty; what a longer text
  // held is given back, as sizing the surfaces to an empty line would.
  if (!WithinSurfaceBounds(Width, Height)) {
    // A line with no room stays dirty and comes back here on every Draw, so the surfaces are
    // resized only if they still hold something.
    if (ColorSurface->GetWidth() != 0 || ColorSurface->GetHeight() != 0) {
      ColorSurface->SetSize(0, 0, bits);
      MaskSurface->SetSize(0, 0, 8);
    }
    return;
  }
  // The mask is always resized along with the colour surface, so testing the colour surface covers
  // both.
  if (ColorSurface->GetWidth() != Width || ColorSurface->GetHeight() != Height ||
      ColorSurface->GetBitCount() != bits) {
    ColorSurface->SetSize(Width, Height, bits);
    MaskSurface->SetSize(Width, Height, 8);
  }
  if (ColorSurface->GetWidth() == 0 || ColorSurface->GetHeight() == 0) return;
  // Reused surfaces still hold the previous text; clearing the mask is enough to hide it, as only
  // masked pixels are drawn.
  MaskSurface->Fill(0);
  FontPixelMan->SetAntiAliasLevel(List.AntiAliasLevel);

  const std::uint32_t textPixel = target->ColorToPixel(List.Color);
  const std::uint32_t borderPixel = target->ColorToPixel(List.BorderColor);
  const std::uint32_t shadowPixel = target->ColorToPixel(List.ShadowColor);
  const std::vector<std::uint16_t> codes = CharCodes(Text);
  std::int64_t x = 0;
  for (std::size_t i = 0; i < codes.size(); ++i) {
    // Text changed since the last Measure can have more codes than advances; the extra ones get a
    // width of 0 rather than a read past the end.
    const std::int32_t advance = i < Advances.size() ? Advances[i] : 0;
    // The record stays held while it draws, whatever the renderer's cache evicts meanwhile.
    const TFontPixelRef glyph =
        FontPixelMan->GetGlyph(codes[i], List.Face, List.Flags, List.FontSize);
    const TRect cell = Rect(Saturate(x), 0, Saturate(x + advance), List.FontSize);
    TRect covered;
    glyph->Draw(*ColorSurface, *MaskSurface, covered, shadowPixel, borderPixel, textPixel,
                i + 1 == codes.size(), i == 0, List.ShadowOffset, List.BorderWidth, cell);
    x += advance;
  }
  Dirty = 0;
}

void TZuLabelDIB::Draw(std::int32_t x, std::int32_t y) {
  TCustomDIBX* target = List.Target;
  if (target == nullptr) return;
  if (Dirty != 0 || ColorSurface->GetBitCount() != target->GetBitCount()) Render();
  // Still dirty means Render had nothing it could draw, so the surfaces must not be used.
  if (Dirty != 0) return;
  const TRect source = ColorSurface->GetBoundsRect();
  // Text colour is taken from the list here, so a new Color shows on plain text without a new
  // Render. Bordered or shadowed text has its colours fixed in the surface.
  if (List.BorderWidth == 0 && List.ShadowOffset == 0) {
    // The plain text is one colour: the mask alone carries it.
    target->DrawColorMasked(x, y, *MaskSurface, source, false, false,
                            target->ColorToPixel(List.Color), List.Alpha);
  } else if (List.Alpha < 255) {
    target->DrawAlphaMasked(x, y, *ColorSurface, source, false, false, *MaskSurface, List.Alpha);
  } else {
    target->DrawMasked(x, y, *ColorSurface, source, false, false, *MaskSurface);
  }
}

// ---- TZuLabelList

TZuLabelList::TZuLabelList() = default;

TZuLabelList::~TZuLabelList() = default;

// Destroys the lines, so pointers obtained from AddLine or Items end here.
void TZuLabelList::Clear() {
  m_lines.clear();
}

TZuLabelDIB* TZuLabelList::Items(std::int32_t i) const {
  if (i < 0 || i >= Count()) return nullptr;
  return m_lines[static_cast<std::size_t>(i)].get();
}

// The list keeps ownership. Each line is a separate allocation, so the pointer stays valid as more
// lines are added.
TZuLabelDIB* TZuLabelList::AddLine() {
  m_lines.push_back(std::make_unique<TZuLabelDIB>(*this));
  return m_lines.back().get();
}

std::int32_t TZuLabelList::MaxWidth() const {
  std::int32_t widest = 0;
  for (const auto& line : m_lines) widest = std::max(widest, line->Width);
  return widest;
}

void TZuLabelList::Measure() {
  // Computed in 64 bits: the settings may be any int32 values.
  const std::int64_t extra = 2 * std::int64_t{BorderWidth} + ShadowOffset;
  // With FontSize 12, BorderWidth 1 and ShadowOffset 2, extra is 4 and each line is 16 high.
  const std::int32_t height = Saturate(std::int64_t{FontSize} + extra);
  // Shared by all lines of this pass, so a repeated character can reuse its advance; it is dropped
  // afterwards because advances depend on the current style.
  TZuTagValList cache;
  for (const auto& line : m_lines) {
    line->Height = height;
    const std::vector<std::uint16_t> codes = CharCodes(line->Text);
    line->Advances.assign(codes.size(), 0);
    std::int64_t width = 0;
    for (std::size_t i = 0; i < codes.size(); ++i) {
      std::int32_t& cell = cache.Cell(codes[i]);
      if ((cell == 0 || i + 1 == codes.size()) && FontPixelMan) {
        const TCharMetrics m = FontPixelMan->GetCharMetrics(codes[i], Face, Flags, FontSize);
        cell = Saturate(std::int64_t{m.Width} + m.Left + m.ExtraAdvance + extra);
      }
      line->Advances[i] = cell;
      width += cell;
    }
    line->Width = Saturate(width);
  }
}

void TZuLabelList::InvalidateAll() {
  for (const auto& line : m_lines) line->Dirty = 1;
}

// Marking the lines dirty makes the next Draw render them again before the freed surface is used.
void TZuLabelList::ReleaseSurfaces() {
  for (const auto& line : m_lines) {
    line->ColorSurface->FreeDeviceResources();
    line->Dirty = 1;
  }
}

// The field order must match LoadFromStream. The shadow fields are always written, so the record
// has to be loaded with a version above 121.
void TZuLabelList::SaveToStream(TStream& stream) const {
  WriteStreamInt(stream, AntiAliasLevel);
  WriteStreamInt(stream, BorderWidth);
  WriteStreamInt(stream, Alpha);
  WriteStreamInt(stream, FontSize);
  WriteStreamString(stream, Face);
  WriteStreamInt(stream, Color);
  WriteStreamInt(stream, BorderColor);
  WriteStreamByte(stream, Flags);
  stream.WriteBuffer(Reserved.data(), static_cast<std::int64_t>(Reserved.size()));
  WriteStreamInt(stream, ShadowOffset);
  WriteStreamInt(stream, ShadowColor);
}

void TZuLabelList::LoadFromStream(TStream& stream, std::int32_t version) {
  // Read whole before anything changes, so that a short record leaves the list as it was.
  std::int32_t level = ReadStreamInt(stream);
  // Older levels fold into two: in version 108, a stored 2 becomes 3 and a stored 1 becomes 0.
  if (version < kLevelAsStoredVersion) level = level > 1 ? 3 : 0;
  const std::int32_t borderWidth = ReadStreamInt(stream);
  const std::int32_t alpha = ReadStreamInt(stream);
  const std::int32_t fontSize = ReadStreamInt(stream);
  std::string face = ReadStreamString(stream);
  const std::int32_t color = ReadStreamInt(stream);
  const std::int32_t borderColor = ReadStreamInt(stream);
  const std::uint8_t flags = ReadStreamByte(stream);
  std::array<std::uint8_t, kLabelReservedSize> reserved{};
  stream.ReadBuffer(reserved.data(), static_cast<std::int64_t>(reserved.size()));
  std::int32_t shadowOffset = ShadowOffset;
  std::int32_t shadowColor = ShadowColor;
  // Version 121 ends before these fields; reading them would eat into whatever follows, so the
  // list's current shadow settings stay.
  if (version > kLastVersionWithoutShadow) {
    shadowOffset = ReadStreamInt(stream);
    shadowColor = ReadStreamInt(stream);
  }
  AntiAliasLevel = level;
  BorderWidth = borderWidth;
  Alpha = alpha;
  FontSize = fontSize;
  Face = std::move(face);
  Color = color;
  BorderColor = borderColor;
  Flags = flags;
  Reserved = reserved;
  ShadowOffset = shadowOffset;
  ShadowColor = shadowColor;
}

}  // namespace orvi
